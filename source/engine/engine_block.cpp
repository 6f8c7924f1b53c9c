//------------------------------------------------------------------------
// The engine over a host block: a control pass steps the smoothers, the
// fade and the coefficient update for every sample of a run and records
// what varies per sample; the audio pass, built for the widest instruction
// set the processor has, then runs the signal path over the whole run.
//------------------------------------------------------------------------
#include "../plugprocessor.h"
#include "engine_fade.h"

#include <bit>
#include <cstdint>

namespace NQ
{

bool engineIsaSupported (EngineIsa isa)
{
#if defined(__x86_64__) || defined(_M_X64)
	// The checks include the operating system's saving of the wide registers.
	__builtin_cpu_init ();
	switch (isa)
	{
		case EngineIsa::scalar:
		case EngineIsa::sse2:
			return true;
		case EngineIsa::avx2:
			return __builtin_cpu_supports ("avx2");
		case EngineIsa::avx512:
			return __builtin_cpu_supports ("avx512f");
		default:
			return false;
	}
#else
	return isa == EngineIsa::scalar;
#endif
}

EngineIsa widestEngineIsa ()
{
	for (auto isa : {EngineIsa::avx512, EngineIsa::avx2, EngineIsa::sse2})
		if (engineIsaSupported (isa))
			return isa;
	return EngineIsa::scalar;
}

RunKernels runKernelsFor (EngineIsa isa)
{
	switch (isa)
	{
		case EngineIsa::sse2:
			return runKernelsSse2 ();
		case EngineIsa::avx2:
			return runKernelsAvx2 ();
		case EngineIsa::avx512:
			return runKernelsAvx512 ();
		default:
			return runKernelsScalar ();
	}
}

bool PlugProcessor::useEngineIsa (EngineIsa isa)
{
	if (!engineIsaSupported (isa))
		return false;
	engineIsa = isa;
	runKernels = runKernelsFor (isa);
	return true;
}

PlugProcessor::int32 PlugProcessor::runLength (int32 wanted) const
{
	int32 run = wanted < kMaxRunFrames ? wanted : kMaxRunFrames;
	if (delayLength - writePos < run)
		run = delayLength - writePos; // the writes stay in one piece
	// No longer than any delay d, so a run reads only what was written before it;
	// ending where a read would wrap keeps each read in one piece, and no longer
	// than delayLength - d keeps the wrapped reads clear of the run's writes.
	auto limit = [this, &run] (int32 d)
	{
		if (d < run)
			run = d;
		if (writePos < d)
		{
			if (d - writePos < run)
				run = d - writePos;
			if (delayLength - d < run)
				run = delayLength - d;
		}
	};
	limit (earlyApDelay1);
	limit (earlyApDelay2);
	for (int32 d : lateDelay)
		limit (d);
	// One sample reads before it writes, whatever the delays.
	return run < 1 ? 1 : run;
}

void PlugProcessor::recordControls (int32 k)
{
	runControls.fadeGain[k] = fadeGain;
	runControls.mix[k] = mixSmoothed;
	runControls.dryGain[k] = dryGain;
	runControls.level[k] = levelSmoothed;
	runControls.groupAGain[k] = diffusionSmoothed;
	runControls.groupBGain[k] = lateGroupBGain;
	runControls.earlyApGain1[k] = earlyApGain1;
	runControls.earlyApGain2[k] = earlyApGain2;
}

PlugProcessor::int32 PlugProcessor::stepGlidesOnly (int32 from, int32 to)
{
	GlideJob job{};
	job.mixTo = mixTarget;
	job.diffusionTo = diffusionTarget;
	job.levelTo = levelTarget;
	job.feed = smootherFeed;
	job.pole = smootherPole;
	job.fade = fadeLevel; // what the fade step gives while no fade runs
	job.time1 = earlyApTime1;
	job.time2 = earlyApTime2;
	job.mix = mixSmoothed;
	job.diffusion = diffusionSmoothed;
	job.level = levelSmoothed;
	job.cachedDiffusion = cachedDiffusion;
	job.gain1 = earlyApGain1;
	job.gain2 = earlyApGain2;
	job.from = from;
	job.to = to;
	job.controls = &runControls;
	const int32 k = runKernels.glide (job);
	mixSmoothed = job.mix;
	diffusionSmoothed = job.diffusion;
	levelSmoothed = job.level;
	cachedDiffusion = job.cachedDiffusion;
	earlyApGain1 = job.gain1;
	earlyApGain2 = job.gain2;
	if (k > from)
	{
		dryGain = runControls.dryGain[k - 1];
		lateGroupBGain = runControls.groupBGain[k - 1];
	}
	smoothersSettled = job.settled;
	fadeGain = job.fade;
	controlsSettled = job.settled;
	return k;
}

void PlugProcessor::stepGlide ()
{
	// stepControls while the smoothers move, after a first step of the run:
	// the targets and the fade's flags are those that step saw, so of the
	// coefficient update only what follows the smoothers has anything to do
	// (a hold's end, which installs delays, starts a run of its own).
	const double mixBefore = mixSmoothed, diffusionBefore = diffusionSmoothed, levelBefore = levelSmoothed;
	mixSmoothed = mixTarget * smootherFeed + smootherPole * mixSmoothed;
	diffusionSmoothed = diffusionTarget * smootherFeed + smootherPole * diffusionSmoothed;
	levelSmoothed = levelTarget * smootherFeed + smootherPole * levelSmoothed;
	smoothersSettled =
	    mixSmoothed == mixBefore && diffusionSmoothed == diffusionBefore && levelSmoothed == levelBefore;
	if (!smoothersSettled)
	{
		dryGain = 1.0 - mixSmoothed;
		if (diffusionSmoothed != cachedDiffusion)
		{
			earlyGainsDeferred = true;
			lateGroupBGain = 1.3 - diffusionSmoothed * 0.3;
			cachedDiffusion = diffusionSmoothed;
		}
	}
	stepFade ();
	controlsSettled = smoothersSettled && !structuralChangePending && !fadeInActive;
}

bool PlugProcessor::recordsHoldCurrentControls () const
{
	auto same = [] (double a, double b)
	{ return std::bit_cast<uint64_t> (a) == std::bit_cast<uint64_t> (b); };
	return same (runControls.fadeGain[0], fadeGain) && same (runControls.mix[0], mixSmoothed) &&
	       same (runControls.dryGain[0], dryGain) && same (runControls.level[0], levelSmoothed) &&
	       same (runControls.groupAGain[0], diffusionSmoothed) &&
	       same (runControls.groupBGain[0], lateGroupBGain) &&
	       same (runControls.earlyApGain1[0], earlyApGain1) &&
	       same (runControls.earlyApGain2[0], earlyApGain2);
}

void PlugProcessor::fillControls (int32 from, int32 to)
{
	for (int32 k = from; k < to; ++k)
	{
		runControls.mix[k] = mixSmoothed;
		runControls.dryGain[k] = dryGain;
		runControls.level[k] = levelSmoothed;
		runControls.groupAGain[k] = diffusionSmoothed;
		runControls.groupBGain[k] = lateGroupBGain;
		runControls.earlyApGain1[k] = earlyApGain1;
		runControls.earlyApGain2[k] = earlyApGain2;
	}
}

PlugProcessor::int32 PlugProcessor::stepFadeOnly (int32 from, int32 to)
{
	// stepFade's arithmetic with its state in locals; the run ends before the
	// step that would end the hold.
	double level = fadeLevel;
	int32 hold = holdCounter;
	const bool pending = structuralChangePending;
	bool fadingIn = fadeInActive;
	int32 k = from;
	for (; k < to; ++k)
	{
		if (pending)
		{
			if (hold == 1 && !(level - fadeOutStep > 0.0))
				break;
			level = level - fadeOutStep;
			fadingIn = false;
			if (!(level > 0.0))
			{
				level = 0.0;
				hold = hold - 1;
			}
		}
		else if (fadingIn)
		{
			level = level + fadeInStep;
			if (level > 1.0)
			{
				level = 1.0;
				fadingIn = false;
			}
		}
		else
			break; // faded in: settled
		runControls.fadeGain[k] = level;
	}
	fadeLevel = level;
	fadeGain = level;
	holdCounter = hold;
	fadeInActive = fadingIn;
	controlsSettled = !pending && !fadingIn;
	return k;
}

bool PlugProcessor::nextStepInstallsDelays () const
{
	// The fade step's own arithmetic: the last sample of the hold.
	return structuralChangePending && holdCounter == 1 && !(fadeLevel - fadeOutStep > 0.0);
}

PlugProcessor::PlugProcessor::int32 PlugProcessor::controlPass (int32 wanted)
{
	if (controlsSettled)
	{
		// Nothing varies: the records hold the settled values for any run.
		if (!runControlsSteady)
		{
			for (int32 k = 0; k < kMaxRunFrames; ++k)
				runControls.fadeGain[k] = fadeGain;
			fillControls (0, kMaxRunFrames);
			runControlsSteady = true;
		}
		return runLength (wanted);
	}
	const bool wasSteady = runControlsSteady;
	runControlsSteady = false;

	int32 run, k, recorded;
	int32 fadeOnlyFrom; // from here on the glides and coefficients rest
	auto onlyGlidesMove = [this]
	{ return !smoothersSettled && coefficientsCurrent && !structuralChangePending && !fadeInActive; };
	if (onlyGlidesMove ())
	{
		// Only the smoothers move, already from the first sample: of its step,
		// too, only what follows them has anything to do.
		run = runLength (wanted);
		fadeOnlyFrom = run;
		k = recorded = stepGlidesOnly (0, run);
	}
	else
	{
		// The first sample's step may install new delays; they then hold for the run.
		stepControls ();
		if (controlsSettled && wasSteady && recordsHoldCurrentControls ())
		{
			// A mapping that moved none of the recorded values (Rvb Time, HFDamp, LPCut).
			runControlsSteady = true;
			return runLength (wanted);
		}
		recordControls (0);
		run = runLength (wanted);
		fadeOnlyFrom = run;
		k = recorded = 1;
		if (onlyGlidesMove ())
			k = recorded = stepGlidesOnly (k, run);
	}
	for (; k < run && !controlsSettled; ++k)
	{
		// A run has one set of delays: an install starts the next run.
		if (nextStepInstallsDelays ())
			break;
		if (smoothersSettled && coefficientsCurrent)
		{
			// Only the fade moves from here on; the other records are filled once below.
			fadeOnlyFrom = k;
			k = stepFadeOnly (k, run);
			break;
		}
		stepGlide ();
		recordControls (k);
		recorded = k + 1;
	}
	if (earlyGainsDeferred)
	{
		// A glide while a fade runs: stepGlide left the early gains of frames 1 on
		// (frame 0's came from the first step's own update) to one pass over the
		// run, in whole registers (the lanes past the records compute values
		// nobody reads).
		const int32 n = recorded - 1;
		runKernels.earlyGains (runControls.groupAGain + 1, n + (-n & (kRunGainsPad - 1)), earlyApTime1,
		                       earlyApTime2, runControls.earlyApGain1 + 1, runControls.earlyApGain2 + 1);
		earlyApGain1 = runControls.earlyApGain1[recorded - 1];
		earlyApGain2 = runControls.earlyApGain2[recorded - 1];
		earlyGainsDeferred = false;
	}
	const int32 end = (k < run && !controlsSettled) ? k : run;
	if (fadeOnlyFrom < end)
		fillControls (fadeOnlyFrom, end);
	if (k < end)
	{
		// Settled before the run's end: the rest of it holds the settled values,
		// and settled in the first step, every record holds them throughout.
		const int32 to = k == 1 ? kMaxRunFrames : end;
		for (int32 j = k; j < to; ++j)
			runControls.fadeGain[j] = fadeGain;
		fillControls (fadeOnlyFrom < k ? end : k, to);
		runControlsSteady = k == 1;
	}
	return end;
}

template <typename Sample>
void PlugProcessor::renderBlock (const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                                 int32 frames)
{
	RunJob job{};
	job.delayLength = delayLength;
	job.predelayLine = predelayLine;
	job.earlyApIn1 = earlyApIn1;
	job.earlyApOut1 = earlyApOut1;
	job.earlyApIn2 = earlyApIn2;
	job.earlyApOut2 = earlyApOut2;
	job.lateLine = lateLine;
	job.earlyApDelay1 = earlyApDelay1;
	job.earlyApDelay2 = earlyApDelay2;
	job.lateDelay = lateDelay;
	job.lateDampA = lateDampA;
	job.lateDampB = lateDampB;
	job.lateInjectWeight = lateInjectWeight;
	job.midHpGain = midHpGain;
	job.midHpPole = midHpPole;
	job.sideHpGain = sideHpGain;
	job.sideHpPole = sideHpPole;
	job.inputLpPrevIn = &inputLpPrevIn;
	job.inputLpOut = &inputLpOut;
	job.lateDampState = lateDampState;
	job.midHpPrevIn = &midHpPrevIn;
	job.midHpOut = &midHpOut;
	job.sideHpPrevIn = &sideHpPrevIn;
	job.sideHpOut = &sideHpOut;
	job.controls = &runControls;
	job.scratch = &runScratch;

	for (int32 done = 0; done < frames;)
	{
		const int32 run = controlPass (frames - done);
		// Targets change only between blocks, so these hold for the whole run.
		job.frames = run;
		job.writePos = writePos;
		job.predelaySamples = predelaySamples;
		job.inputLpGain = inputLpGain;
		job.inputLpPole = inputLpPole;
		if constexpr (sizeof (Sample) == 8)
			runKernels.run64 (job, inL + done, inR + done, outL + done, outR + done);
		else
			runKernels.run32 (job, inL + done, inR + done, outL + done, outR + done);
		writePos += run;
		if (writePos == delayLength)
			writePos = 0;
		done += run;
	}
}

template void PlugProcessor::renderBlock<double> (const double*, const double*, double*, double*, int32);
template void PlugProcessor::renderBlock<float> (const float*, const float*, float*, float*, int32);

} // namespace NQ
