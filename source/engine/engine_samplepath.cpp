//------------------------------------------------------------------------
// Sample path: mono sum through the fade, input low-pass, predelay, the
// early and late stages, mid/side high-passes and the wet/dry mix.
//------------------------------------------------------------------------
#include "../plugprocessor.h"

namespace NQ
{

void PlugProcessor::processReverbSample (double l, double r, double& outL, double& outR)
{
	// The fade gates only the wet input; the dry term below never sees it.
	const double s = (l + r) * fadeGain;

	// Input low-pass at LPCut, gain 0.05 at 0 Hz.
	const double y = (s + inputLpPrevIn) * inputLpGain + inputLpPole * inputLpOut;
	inputLpPrevIn = s;
	inputLpOut = y;

	// Predelay: write first, so a predelay of 0 returns this very sample.
	predelayLine[writePos] = y;
	int32 i = writePos - predelaySamples;
	if (i < 0)
		i += delayLength;
	double e = predelayLine[i];

	processEarlyDiffusion (e);
	double wL, wR;
	processLateNetwork (e, wL, wR);

	// The common part of the wet channels loses what lies below 20 Hz, their
	// difference what lies below 60 Hz.
	const double M = wL + wR;
	const double S = wL - wR;
	const double Mh = (M - midHpPrevIn) * midHpGain + midHpPole * midHpOut;
	midHpPrevIn = M;
	midHpOut = Mh;
	const double Sh = (S - sideHpPrevIn) * sideHpGain + sideHpPole * sideHpOut;
	sideHpPrevIn = S;
	sideHpOut = Sh;
	const double oL = (Sh + Mh) * 0.5;
	const double oR = (Mh - Sh) * 0.5;

	outL = oL * mixSmoothed + l * dryGain;
	outR = mixSmoothed * oR + r * dryGain;
}

} // namespace NQ
