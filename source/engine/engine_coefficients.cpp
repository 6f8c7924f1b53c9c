//------------------------------------------------------------------------
// Coefficient update: from the mapped and smoothed controls to every
// coefficient the stages use. It runs every sample, but each group of
// outputs is recomputed only when the inputs it depends on have changed;
// the values are exactly those a full recomputation gives.
//------------------------------------------------------------------------
#include "../plugprocessor.h"
#include "engine_constants.h"

#include <cmath>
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
		const double a = (1.0 - std::sin (w)) / std::cos (w);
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

	// Early allpasses: each recirculation falls by 60 dB in 150 ms x Diffusion.
	// A Diffusion of exactly 0 makes q infinite and both gains 0.
	if (diffusionSmoothed != cachedDiffusion)
	{
		const double q = (1.0 / 150.0) / diffusionSmoothed;
		double g1 = std::pow (10.0, earlyApTime1 * -3.0 * q);
		if (!(g1 <= 0.85))
			g1 = 0.85;
		double g2 = std::pow (10.0, earlyApTime2 * -3.0 * q);
		if (!(g2 <= 0.85))
			g2 = 0.85;
		earlyApGain1 = g1;
		earlyApGain2 = g2;
		lateGroupBGain = 1.3 - diffusionSmoothed * 0.3;
		cachedDiffusion = diffusionSmoothed;
	}

	// Late delays scale with the room's linear size, the cube root of its volume.
	bool lateChanged = false;
	if (sizeM3 != cachedSizeM3)
	{
		const double sizeScale = std::pow (sizeM3 * 10.0, 0.3333333333333333) * 0.1;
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
		// A line of D ms must lose 60 dB over T ms: gain g = 10^(-3 D / T) at 0 Hz,
		// and g^(1/rho) at Nyquist (60 dB over rho T), from a one-pole
		// y = b v + a y1 with b = g (1 - a).
		double c[kNumLateLines];
		for (int k = 0; k < kNumLateLines; ++k)
		{
			const double g = std::pow (10.0, lateDelayMs[k] * -3.0 * (1.0 / T));
			const double p = 1.0 - T / (T * rho);
			lateDampA[k] = 1.0 - 2.0 / (1.0 + std::pow (g, p));
			lateDampB[k] = g * (1.0 - lateDampA[k]);
			c[k] = 1.0 - lateDampB[k];
		}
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
