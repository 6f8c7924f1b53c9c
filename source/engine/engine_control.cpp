//------------------------------------------------------------------------
// Parameter mapping, smoothing and the structural-change fade: the control
// side of the engine, and renderSample, the whole per-sample step.
//------------------------------------------------------------------------
#include "../plugparamtable.h"
#include "../plugprocessor.h"
#include "engine_constants.h"
#include "engine_fade.h"
#include "engine_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace NQ
{

namespace
{
// Normalized values reach the mapping as the host or a saved state gave them;
// the engine's delays assume [0, 1], and a NaN means the parameter's start value.
double engineNorm (double x, int index)
{
	if (std::isnan (x))
		return kParamTable[index + 1].startNorm;
	return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}
} // namespace

void PlugProcessor::mapParameters (bool initial)
{
	mapTargets (initial);
	updateCoefficients (effectiveDecayMs (rvbTimeMs), 1.0 - hfDamp, initial);
}

void PlugProcessor::mapTargets (bool initial)
{
	++mappingRuns;
	double x[kNumEngineParams];
	bool anyMoved = false;
	for (int i = 0; i < kNumEngineParams; ++i)
	{
		x[i] = engineNorm (plugState.normValue[i], i);
		anyMoved |= std::bit_cast<uint64_t> (x[i]) != std::bit_cast<uint64_t> (mappedNorm[i]);
	}
	// The same values again (hosts resend automation every block) leave every
	// target, detector and coefficient as it is, so an idle engine stays idle.
	if (!anyMoved && !initial)
		return;
	controlsSettled = smoothersSettled = coefficientsCurrent = false;

	// Each target depends on its own normalized value alone; one whose value
	// has not changed since the last mapping keeps what the formula gave it.
	auto changed = [this, &x] (int i)
	{
		const bool differs = std::bit_cast<uint64_t> (x[i]) != std::bit_cast<uint64_t> (mappedNorm[i]);
		mappedNorm[i] = x[i];
		return differs;
	};
	// Level: -36 to +12 dB; the factor is the double just above 2.4.
	if (changed (0))
		levelTarget = mathExp10 (2.4000000000000004 * x[0] - 1.8);
	mixTarget = x[1];
	mappedNorm[1] = x[1];
	// Predelay: 0, then 1 to 250 ms (250^x).
	if (changed (2))
		predelayMs = x[2] == 0.0 ? 0.0 : mathExp10 (2.3979400086720375 * x[2]);
	// Rvb Time: 600 to 8000 ms.
	if (changed (3))
		rvbTimeMs = rvbTimeMsFor (x[3]);
	// Size: 1000 to 20000 m3 (1000 * 20^x).
	if (changed (4))
		sizeM3 = 1000.0 * mathExp10 (1.3010299956639813 * x[4]);
	// Diffusion: 0, then 0.1 to 1.
	if (changed (5))
		diffusionTarget = x[5] == 0.0 ? 0.0 : 0.1 * mathExp10 (x[5]);
	hfDamp = 0.94 * x[6];
	mappedNorm[6] = x[6];
	// LPCut: 500 to 16000 Hz (500 * 32^x).
	if (changed (7))
		lpCutHz = 500.0 * mathExp10 (1.505149978319906 * x[7]);
	tailRvbTimeMs.store (rvbTimeMs, std::memory_order_relaxed);

	// Predelay and Size change delay lengths: those go behind the fade.
	if (predelayMs != lastPredelayMs)
	{
		lastPredelayMs = predelayMs;
		structuralChangePending = true;
	}
	if (sizeM3 != lastSizeM3)
	{
		lastSizeM3 = sizeM3;
		structuralChangePending = true;
	}

	if (initial)
	{
		// Right after activation every ring is empty, so there is nothing for a
		// fade to protect: the delays go in at once (the update forces them) and
		// the reverb sounds from the first sample. No glide either.
		structuralChangePending = false;
		fadeGain = fadeLevel;
		levelSmoothed = levelTarget;
		mixSmoothed = mixTarget;
		diffusionSmoothed = diffusionTarget;
	}
}

void PlugProcessor::renderSample (double inL, double inR, double& outL, double& outR)
{
	// A non-finite input would poison every ring and filter until the next
	// activation; it enters as silence instead.
	if (!std::isfinite (inL))
		inL = 0.0;
	if (!std::isfinite (inR))
		inR = 0.0;
	// The constant offset keeps the recirculating state out of the subnormal range.
	const double l = inL + 1e-18;
	const double r = inR + 1e-18;

	// Once the glides have come to rest and no fade runs, the control step would
	// recompute exactly the values it already holds; it waits for the next mapping.
	if (!controlsSettled)
		stepControls ();

	double yL, yR;
	processReverbSample (l, r, yL, yR);

	if (++writePos == delayLength)
		writePos = 0;

	outL = levelSmoothed * yL;
	outR = levelSmoothed * yR;
}

void PlugProcessor::stepControls ()
{
	// One-pole glides of Mix, Diffusion and Level. A smoother that has reached
	// the value it maps to itself stays there until its target changes.
	if (!smoothersSettled)
	{
		const double mixBefore = mixSmoothed, diffusionBefore = diffusionSmoothed,
		             levelBefore = levelSmoothed;
		mixSmoothed = mixTarget * smootherFeed + smootherPole * mixSmoothed;
		diffusionSmoothed = diffusionTarget * smootherFeed + smootherPole * diffusionSmoothed;
		levelSmoothed = levelTarget * smootherFeed + smootherPole * levelSmoothed;
		smoothersSettled =
		    mixSmoothed == mixBefore && diffusionSmoothed == diffusionBefore && levelSmoothed == levelBefore;
		if (!smoothersSettled)
			coefficientsCurrent = false;
	}

	// With no input of the update changed since its last run, it would give
	// every coefficient the value it already has.
	const double decayMs = effectiveDecayMs (rvbTimeMs);
	const double hfRatio = 1.0 - hfDamp;
	if (!coefficientsCurrent)
	{
		updateCoefficients (decayMs, hfRatio, false);
		coefficientsCurrent = true;
	}

	// At the end of a hold the new delays go in, before this sample's path.
	if (stepFade ())
		updateCoefficients (decayMs, hfRatio, false);

	controlsSettled = smoothersSettled && coefficientsCurrent && !structuralChangePending && !fadeInActive;
}

} // namespace NQ
