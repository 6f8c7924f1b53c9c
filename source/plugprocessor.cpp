#include "plugprocessor.h"
#include "engine/denormals.h"
#include "engine/engine_constants.h"
#include "plugids.h"
#include "plugparamtable.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace NQ
{

using namespace Steinberg;
using namespace Steinberg::Vst;

PlugProcessor::PlugProcessor ()
{
	setControllerClass (kPlugControllerUID);
	plugState = PlugState::startValues ();
	publishedBox.write (plugState);
	// The tail a host asks for before the first activation is that of the stored Rvb Time.
	tailRvbTimeMs.store (rvbTimeMsFor (plugState.normValue[kRvbTimeId - 1]), std::memory_order_relaxed);
}

PlugProcessor::~PlugProcessor ()
{
	// A host may destroy us without deactivating first.
	releaseDelayLines ();
}

FUnknown* PlugProcessor::createInstance (void*)
{
	auto* p = new (std::nothrow) PlugProcessor;
	return p ? static_cast<IAudioProcessor*> (p) : nullptr;
}

tresult PLUGIN_API PlugProcessor::initialize (FUnknown* context)
{
	if (AudioEffect::initialize (context) != kResultOk)
		return kResultFalse;
	addAudioInput (STR16 ("AudioInput"), SpeakerArr::kStereo);
	addAudioOutput (STR16 ("AudioOutput"), SpeakerArr::kStereo);
	sampleRate = 44100.0;
	writePos = 0;
	delayLength = 0;
	return kResultOk;
}

tresult PLUGIN_API PlugProcessor::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                      SpeakerArrangement* outputs, int32 numOuts)
{
	// Negative counts are refused before any arrangement is read.
	if (numIns < 0 || numOuts < 0)
		return kInvalidArgument;
	if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
		return kInvalidArgument;
	// Any two-speaker arrangement; one bus per side, so only the first counts.
	if (numIns != 0 && std::popcount (static_cast<uint64_t> (inputs[0])) != 2)
		return kResultFalse;
	if (numOuts != 0 && std::popcount (static_cast<uint64_t> (outputs[0])) != 2)
		return kResultFalse;
	return AudioEffect::setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API PlugProcessor::canProcessSampleSize (int32 symbolicSampleSize)
{
	return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API PlugProcessor::getTailSamples ()
{
	// The reverb time plus half a second.
	const double samples = (tailRvbTimeMs.load (std::memory_order_relaxed) * 0.001 + 0.5) * sampleRate;
	if (!(samples > 0.0))
		return 0;
	if (samples >= 4294967295.0)
		return 0xFFFFFFFFu;
	return static_cast<uint32> (samples);
}

tresult PLUGIN_API PlugProcessor::setupProcessing (ProcessSetup& setup)
{
	sampleRate = setup.sampleRate;
	return AudioEffect::setupProcessing (setup);
}

tresult PLUGIN_API PlugProcessor::setActive (TBool state)
{
	// A restore that the audio thread has not picked up yet is adopted here;
	// the host never activates or deactivates while processing.
	const uint64_t restores = restoreBox.writes ();
	if (restores != appliedRestores.load (std::memory_order_acquire))
	{
		plugState = pendingRestore;
		appliedRestores.store (restores, std::memory_order_release);
	}

	tresult result = kResultOk;
	if (state)
	{
		if (!prepareEngine ())
		{
			// No half-set engine: without memory the processor stays inactive.
			releaseDelayLines ();
			engineActive = false;
			beforeFirstBlock = false;
			AudioEffect::setActive (false);
			return kOutOfMemory;
		}
	}
	else
	{
		releaseDelayLines ();
	}
	engineActive = state;
	beforeFirstBlock = state;
	publishedBox.write (plugState);
	result = AudioEffect::setActive (state);
	return result;
}

tresult PLUGIN_API PlugProcessor::setState (IBStream* stream)
{
	if (!engineActive)
	{
		const tresult r = readState (stream, plugState);
		mapParameters (false);
		publishedBox.write (plugState);
		return r;
	}
	// Processing may be running: post the record to the audio thread, which
	// adopts and maps it before its next block.
	PlugState restored;
	const tresult r = readState (stream, restored);
	if (r == kResultOk)
	{
		pendingRestore = restored;
		restoreBox.write (restored);
	}
	return r;
}

tresult PLUGIN_API PlugProcessor::getState (IBStream* stream)
{
	if (!engineActive)
		return writeState (stream, plugState);
	const uint64_t restores = restoreBox.writes ();
	if (restores != appliedRestores.load (std::memory_order_acquire))
		return writeState (stream, pendingRestore);
	return writeState (stream, publishedBox.read ());
}

bool PlugProcessor::adoptRestoredState ()
{
	const uint64_t restores = restoreBox.writes ();
	if (restores == appliedRestores.load (std::memory_order_relaxed))
		return false;
	PlugState restored;
	if (!restoreBox.tryRead (restored))
		return false; // being written right now; the next block takes it
	plugState = restored;
	// Before the first block nothing has sounded: the restore is the start.
	mapParameters (beforeFirstBlock);
	publishedBox.write (plugState);
	appliedRestores.store (restores, std::memory_order_release);
	return true;
}

bool PlugProcessor::setStartValues (IParameterChanges* changes)
{
	if (!beforeFirstBlock)
		return false;
	adoptRestoredState ();
	const int32 count = changes ? changes->getParameterCount () : 0;
	for (int32 i = 0; i < count; ++i)
		storeLastPoint (changes->getParameterData (i));
	mapParameters (true);
	publishedBox.write (plugState);
	return true;
}

bool PlugProcessor::storeLastPoint (IParamValueQueue* queue)
{
	if (!queue)
		return false;
	const int32 points = queue->getPointCount ();
	const ParamID id = queue->getParameterId ();
	if (id >= kNumParams || points <= 0)
		return false;
	int32 offset = 0;
	ParamValue value = 0.0;
	// Each parameter takes the last point of its queue for the whole block.
	if (queue->getPoint (points - 1, offset, value) != kResultOk)
		return false;
	if (id == kBypassId)
		plugState.bypass = value > 0.5;
	else
		plugState.normValue[id - 1] = value;
	return true;
}

void PlugProcessor::intakeParameterChanges (IParameterChanges* changes)
{
	const int32 count = changes->getParameterCount ();
	bool mapped = false;
	for (int32 i = 0; i < count; ++i)
	{
		IParamValueQueue* queue = changes->getParameterData (i);
		if (!queue)
			continue;
		storeLastPoint (queue);
		// The mapping runs once per queue. Its coefficient update is a function of
		// the targets alone (delay lengths included: while no change is pending
		// they already match), so one update after the last queue leaves every
		// coefficient as one update per queue would.
		mapTargets (false);
		mapped = true;
	}
	if (mapped)
		updateCoefficients (effectiveDecayMs (rvbTimeMs), 1.0 - hfDamp, false);
}

tresult PLUGIN_API PlugProcessor::process (ProcessData& data)
{
	bool stateChanged = adoptRestoredState ();
	beforeFirstBlock = false;
	if (data.inputParameterChanges && data.inputParameterChanges->getParameterCount () > 0)
	{
		intakeParameterChanges (data.inputParameterChanges);
		stateChanged = true;
	}
	if (stateChanged)
		publishedBox.write (plugState);

	if (data.numInputs == 0 || data.numOutputs == 0)
		return kResultOk;
	if (data.numSamples <= 0 || !data.inputs || !data.outputs)
		return kResultOk;

	if (plugState.bypass)
	{
		copyBypassed (data);
		return kResultOk;
	}

	AudioBusBuffers& in = data.inputs[0];
	AudioBusBuffers& out = data.outputs[0];
	if (data.symbolicSampleSize != kSample32)
		processSamples<Sample64> (in, out, data.numSamples);
	else
		processSamples<Sample32> (in, out, data.numSamples);
	return kResultOk;
}

void PlugProcessor::copyBypassed (ProcessData& data)
{
	AudioBusBuffers& in = data.inputs[0];
	AudioBusBuffers& out = data.outputs[0];
	// The block's own sample size decides the width of a sample.
	const bool wide = data.symbolicSampleSize == kSample64;
	void** inPtrs = wide ? reinterpret_cast<void**> (in.channelBuffers64)
	                     : reinterpret_cast<void**> (in.channelBuffers32);
	void** outPtrs = wide ? reinterpret_cast<void**> (out.channelBuffers64)
	                      : reinterpret_cast<void**> (out.channelBuffers32);
	out.silenceFlags = 0;
	if (!inPtrs || !outPtrs)
		return;
	const size_t bytes = static_cast<size_t> (data.numSamples) * (wide ? 8u : 4u);
	const int32 channels = in.numChannels < out.numChannels ? in.numChannels : out.numChannels;
	for (int32 c = 0; c < channels && c < 64; ++c)
	{
		if (!inPtrs[c] || !outPtrs[c])
			continue;
		const uint64 bit = uint64 (1) << c;
		if (in.silenceFlags & bit)
		{
			// Silent as the host says, whatever its buffer holds: zeros, in place too.
			std::memset (outPtrs[c], 0, bytes);
			out.silenceFlags |= bit;
		}
		else if (inPtrs[c] != outPtrs[c])
			std::memmove (outPtrs[c], inPtrs[c], bytes);
	}
}

namespace
{
template <typename Sample> Sample** channelsOf (AudioBusBuffers& bus);
template <> Sample64** channelsOf<Sample64> (AudioBusBuffers& bus)
{
	return bus.channelBuffers64;
}
template <> Sample32** channelsOf<Sample32> (AudioBusBuffers& bus)
{
	return bus.channelBuffers32;
}

/** Whether a channel is digital silence: zeros of either sign, or values the
    engine takes as silence (not numbers, infinities). */
template <typename Sample> bool isSilent (const Sample* x, int32 n)
{
	// Sound mostly shows in its first sample.
	if (n > 0 && std::fabs (x[0]) > Sample (0) && std::fabs (x[0]) <= std::numeric_limits<Sample>::max ())
		return false;
	// Silence is almost always +0.0 throughout: all bits clear, which an OR
	// over the raw words tells in registers.
	// Eight words side by side keep several registers busy at once.
	using Bits = std::conditional_t<sizeof (Sample) == 8, uint64_t, uint32_t>;
	constexpr int32 kSide = 8;
	Bits lanes[kSide] = {};
	int32 k = 0;
	for (; k + kSide <= n; k += kSide)
		for (int32 j = 0; j < kSide; ++j)
		{
			Bits b;
			std::memcpy (&b, x + k + j, sizeof b);
			lanes[j] |= b;
		}
	Bits any = 0;
	for (; k < n; ++k)
	{
		Bits b;
		std::memcpy (&b, x + k, sizeof b);
		any |= b;
	}
	for (Bits lane : lanes)
		any |= lane;
	if (any == 0)
		return true;
	// Otherwise sound, or -0.0 and values that are no numbers: sample by sample.
	constexpr Sample kLargest = std::numeric_limits<Sample>::max ();
	for (int32 k = 0; k < n; ++k)
	{
		const Sample a = std::fabs (x[k]);
		if (a > Sample (0) && a <= kLargest)
			return false;
	}
	return true;
}
} // namespace

template <typename Sample>
void PlugProcessor::processSamples (AudioBusBuffers& inBus, AudioBusBuffers& outBus, int32 numSamples)
{
	Sample** in = channelsOf<Sample> (inBus);
	Sample** out = channelsOf<Sample> (outBus);
	const int32 numIn = inBus.numChannels, numOut = outBus.numChannels;
	outBus.silenceFlags = 0;
	Sample* outL = (out && numOut > 0) ? out[0] : nullptr;
	Sample* outR = (out && numOut > 1) ? out[1] : nullptr;
	uint64 outFlags = (outL ? 1u : 0u) | (outR ? 2u : 0u);
	if (!outL)
		outL = outR, outR = nullptr;
	if (!outL)
		return; // nowhere to write
	auto putSilence = [&]
	{
		std::fill_n (outL, numSamples, Sample (0));
		if (outR)
			std::fill_n (outR, numSamples, Sample (0));
		outBus.silenceFlags = outFlags;
	};

	if (!delayLinesHeld ())
	{
		// Not prepared (activation failed): silence, and the engine is not touched.
		putSilence ();
		return;
	}

	// A mono input feeds both channels; a channel the host flags as silent is
	// zeros, whatever its buffer holds.
	const Sample* inL = (in && numIn > 0) ? in[0] : nullptr;
	const Sample* inR = (in && numIn > 1) ? in[1] : nullptr;
	uint64 bitL = 1, bitR = 2;
	if (!inL)
		inL = inR, bitL = bitR;
	if (!inR)
		inR = inL, bitR = bitL;
	if (inBus.silenceFlags & bitL)
		inL = nullptr;
	if (inBus.silenceFlags & bitR)
		inR = nullptr;
	const bool silentIn = (!inL || isSilent (inL, numSamples)) && (!inR || isSilent (inR, numSamples));

	// Silent input and a reverb that has died away: nothing to compute.
	const bool controlsAtRest = smoothersSettled && !structuralChangePending && !fadeInActive;
	if (engineIdle)
	{
		if (silentIn && controlsAtRest)
		{
			if (idleCleared < delayLength)
				clearIdleRings (kIdleClearSlotsPerFrame * numSamples);
			putSilence ();
			return;
		}
		wakeFromIdle ();
	}
	else if (silentIn && quietFrames >= delayLength && readyToIdle ())
	{
		enterIdle ();
		clearIdleRings (kIdleClearSlotsPerFrame * numSamples);
		putSilence ();
		return;
	}

	ScopedFlushDenormals flushDenormals;
	const int32 from = writePos;
	if (outR)
	{
		// The normal stereo case, a block at a time. Both inputs of a frame are
		// read before either output is written, so in-place buffers work.
		renderBlockOf (inL, inR, outL, outR, numSamples);
	}
	else
	{
		double yL = 0.0, yR = 0.0;
		for (int32 k = 0; k < numSamples; ++k)
		{
			renderSample (inL ? static_cast<double> (inL[k]) : 0.0, inR ? static_cast<double> (inR[k]) : 0.0,
			              yL, yR);
			outL[k] = static_cast<Sample> (yL);
		}
	}
	// Silence in: count the frames whose writes have died away below the bound.
	if (silentIn && ringWritesBelowIdleBound (from, numSamples))
		quietFrames = numSamples < delayLength - quietFrames ? quietFrames + numSamples : delayLength;
	else
		quietFrames = 0;
}

template <typename Sample>
void PlugProcessor::renderBlockOf (const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                                   int32 frames)
{
	if (inL && inR)
	{
		renderBlock (inL, inR, outL, outR, frames);
		return;
	}
	const Sample* zeros;
	if constexpr (sizeof (Sample) == 8)
		zeros = zeroInput64;
	else
		zeros = zeroInput32;
	for (int32 done = 0; done < frames;)
	{
		const int32 n = frames - done < kZeroFrames ? frames - done : kZeroFrames;
		renderBlock (inL ? inL + done : zeros, inR ? inR + done : zeros, outL + done, outR + done, n);
		done += n;
	}
}

template void PlugProcessor::processSamples<Sample32> (AudioBusBuffers&, AudioBusBuffers&, int32);
template void PlugProcessor::processSamples<Sample64> (AudioBusBuffers&, AudioBusBuffers&, int32);

} // namespace NQ
