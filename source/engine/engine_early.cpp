//------------------------------------------------------------------------
// Early diffusion: two allpasses in series, y[n] = x[n-D] + g (y[n-D] - x[n]),
// i.e. (-g + z^-D) / (1 - g z^-D): flat in magnitude, smearing the onset.
//------------------------------------------------------------------------
#include "../plugprocessor.h"

namespace NQ
{

void PlugProcessor::processEarlyDiffusion (double& sample)
{
	const int32 n = writePos;
	const double x = sample;

	int32 r1 = n - earlyApDelay1;
	if (r1 < 0)
		r1 += delayLength;
	const double a1 = earlyApIn1[r1];
	const double b1 = earlyApOut1[r1];
	const double y1 = (b1 - x) * earlyApGain1 + a1;

	int32 r2 = n - earlyApDelay2;
	if (r2 < 0)
		r2 += delayLength;
	const double a2 = earlyApIn2[r2];
	const double b2 = earlyApOut2[r2];
	const double y2 = (b2 - y1) * earlyApGain2 + a2;

	earlyApIn1[n] = x;
	earlyApOut1[n] = y1;
	earlyApIn2[n] = y1;
	earlyApOut2[n] = y2;
	sample = y2;
}

} // namespace NQ
