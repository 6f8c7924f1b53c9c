//------------------------------------------------------------------------
// Coefficient update: from the mapped and smoothed controls to every
// coefficient the stages use. It runs every sample, but each group of
// outputs is recomputed only when the inputs it depends on have changed;
// the values are exactly those a full recomputation gives.
//------------------------------------------------------------------------
#include "../plugprocessor.h"
#include "engine_constants.h"
#include "engine_gains.h"
#include "engine_math.h"

#include <limits>

namespace NQ
{

void PlugProcessor::invalidateCoefficientCache ()
{
	const double none = std::numeric_limits<double>::quiet_NaN ();
	cachedLpCutHz = cachedDiffusion = cachedSizeM3 = cachedDecayMs = cachedHfRatio = none;
	installedPredelayMs = installedSizeM3 = none;
	for (double& x : mappedNorm)
		x = none;
}

void PlugProcessor::updateCoefficients (double effectiveDecayMs, double hfDecayRatio, bool force)
{
	const double T = effectiveDecayMs;
	const double rho = hfDecayRatio;
	const bool installDelays = !structuralChangePending || force;

	dryGain = 1.0 - mixSmoothed;

	// Input low-pass: y = g (x + x1) + a y1 is 3 dB down at the cut-off and has
	// unity gain at 0 Hz, scaled here by the wet input level 0.05 (about -26 dB).
	const double cutHz = lpCutHz < lpCutLimitHz ? lpCutHz : lpCutLimitHz;
	if (cutHz != cachedLpCutHz)
	{
		const double w = (2.0 * kPi / sampleRate) * cutHz;
		const double a = firstOrderPole (w);
		inputLpPole = a;
		inputLpGain = (1.0 - a) * 0.5;
		inputLpGain = inputLpGain * 0.05;
		cachedLpCutHz = cutHz;
	}

	if (installDelays && predelayMs != installedPredelayMs)
	{
		predelaySamples = static_cast<int32> (samplesPerMs * predelayMs + 0.5);
		installedPredelayMs = predelayMs;
	}

	// Early allpasses and the late group B weight follow the smoothed Diffusion.
	// (Within a run of the block path, stepGlide leaves the gains of a glide to
	// one wide pass over the run.)
	if (diffusionSmoothed != cachedDiffusion)
	{
		Lane1 g1, g2;
		earlyApGains (Lane1{diffusionSmoothed}, earlyApTime1, earlyApTime2, g1, g2);
		earlyApGain1 = g1.v;
		earlyApGain2 = g2.v;
		lateGroupBGain = 1.3 - diffusionSmoothed * 0.3;
		cachedDiffusion = diffusionSmoothed;
	}

	// Late delays scale with the room's linear size, the cube root of its volume.
	bool lateChanged = false;
	if (sizeM3 != cachedSizeM3)
	{
		const double sizeScale = mathPow (sizeM3 * 10.0, 0.3333333333333333) * 0.1;
		for (int k = 0; k < kNumLateLines; ++k)
			lateDelayMs[k] = kLateBaseDelayMs[k] * sizeScale;
		cachedSizeM3 = sizeM3;
		lateChanged = true;
	}
	// While a structural change fades out and holds, the old lengths stay.
	if (installDelays && sizeM3 != installedSizeM3)
	{
		for (int k = 0; k < kNumLateLines; ++k)
			lateDelay[k] = static_cast<int32> (lateDelayMs[k] * samplesPerMs + 0.5);
		installedSizeM3 = sizeM3;
	}

	if (lateChanged || T != cachedDecayMs || rho != cachedHfRatio)
	{
		// The sixteen damping filters side by side, in the audio pass's lanes.
		runKernels.lateDamping (lateDelayMs, T, rho, lateDampA, lateDampB, kNumLateLines);
		double c[kNumLateLines];
		for (int k = 0; k < kNumLateLines; ++k)
			c[k] = 1.0 - lateDampB[k];
		// Compensation weights: each line's share of the loss, summing to 1.
		double sum = 0.0;
		for (int k = 0; k < kNumLateLines; ++k)
			sum += c[k];
		const double inv = 1.0 / sum;
		for (int k = 0; k < kNumLateLines; ++k)
			lateInjectWeight[k] = c[k] * inv;
		cachedDecayMs = T;
		cachedHfRatio = rho;
	}
}

} // namespace NQ
