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
	for (int i = 0; i < kNumLateLines; ++i)
	{
		int32 r = n - lateDelay[i];
		if (r < 0)
			r += delayLength;
		v[i] = lateLine[i][r];
	}

	// Output taps from the raw line outputs, group A weighted by Diffusion.
	double aL = 0.0, aR = 0.0, bL = 0.0, bR = 0.0;
	for (int i = 0; i < 8; ++i)
	{
		aL += kLateTapLeft[i] * v[i];
		aR += kLateTapRight[i] * v[i];
	}
	for (int i = 8; i < kNumLateLines; ++i)
	{
		bL += kLateTapLeft[i] * v[i];
		bR += kLateTapRight[i] * v[i];
	}
	left = lateGroupBGain * bL + diffusionSmoothed * aL;
	right = lateGroupBGain * bR + diffusionSmoothed * aR;

	// Damping: the decay gain at 0 Hz, falling faster towards Nyquist.
	double h[kNumLateLines];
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
	for (int i = 0; i < kNumLateLines; ++i)
		s += lateInjectWeight[i] * h[i];
	const double u = input - 0.25 * s;

	for (int i = 0; i < kNumLateLines; ++i)
		lateLine[i][n] = (h[i] + u) * fadeGain;
}

} // namespace NQ
