//------------------------------------------------------------------------
// Late reverberation: a feedback delay network of sixteen lines, each
// damped by a one-pole at its output, mixed by the Hadamard matrix and
// fed back with the input added to every line.
//------------------------------------------------------------------------
#include "../plugprocessor.h"
#include "engine_constants.h"
#include "hadamard.h"

namespace NQ
{

void PlugProcessor::processLateNetwork (double input, double& left, double& right)
{
	const int32 n = writePos;
	double v[kNumLateLines];
#pragma GCC unroll 16
	for (int i = 0; i < kNumLateLines; ++i)
	{
		int32 r = n - lateDelay[i];
		if (r < 0)
			r += delayLength;
		v[i] = lateLine[i][r];
	}

	// Output taps from the raw line outputs (the signs of kLateTapLeft and
	// kLateTapRight), group A weighted by Diffusion.
	const double aL = 0.0 + v[0] + v[1] + v[2] + v[3] + v[4] - v[5] + v[6] - v[7];
	const double aR = 0.0 + v[0] - v[1] + v[2] - v[3] + v[4] + v[5] + v[6] + v[7];
	const double bL = 0.0 + v[8] - v[9] + v[10] - v[11] + v[12] + v[13] + v[14] + v[15];
	const double bR = 0.0 + v[8] + v[9] + v[10] + v[11] + v[12] - v[13] + v[14] - v[15];
	left = lateGroupBGain * bL + diffusionSmoothed * aL;
	right = lateGroupBGain * bR + diffusionSmoothed * aR;

	// Damping: the decay gain at 0 Hz, falling faster towards Nyquist.
	double h[kNumLateLines];
#pragma GCC unroll 16
	for (int i = 0; i < kNumLateLines; ++i)
	{
		const double y = lateDampB[i] * v[i] + lateDampA[i] * lateDampState[i];
		lateDampState[i] = y;
		h[i] = y;
	}

	hadamard16 (h);

	// Take a quarter of the loss-weighted mean of the mix out of the input
	// that every line receives.
	double s = 0.0;
#pragma GCC unroll 16
	for (int i = 0; i < kNumLateLines; ++i)
		s += lateInjectWeight[i] * h[i];
	const double u = input - 0.25 * s;

#pragma GCC unroll 16
	for (int i = 0; i < kNumLateLines; ++i)
		lateLine[i][n] = (h[i] + u) * fadeGain;
}

} // namespace NQ
