#include "plugprocessor.h"
#include "engine/denormals.h"
#include "engine/engine_constants.h"
#include "plugids.h"
#include "plugparamtable.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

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
	ScopedFlushDenormals flushDenormals;
	if (data.symbolicSampleSize != kSample32)
		processSamples<Sample64> (in.channelBuffers64, in.numChannels, out.channelBuffers64, out.numChannels,
		                          data.numSamples);
	else
		processSamples<Sample32> (in.channelBuffers32, in.numChannels, out.channelBuffers32, out.numChannels,
		                          data.numSamples);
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
	if (!inPtrs || !outPtrs)
		return;
	const size_t bytes = static_cast<size_t> (data.numSamples) * (wide ? 8u : 4u);
	const int32 channels = in.numChannels < out.numChannels ? in.numChannels : out.numChannels;
	for (int32 c = 0; c < channels; ++c)
		if (inPtrs[c] && outPtrs[c] && inPtrs[c] != outPtrs[c])
			std::memmove (outPtrs[c], inPtrs[c], bytes);
}

template <typename Sample>
void PlugProcessor::processSamples (Sample** in, int32 numIn, Sample** out, int32 numOut, int32 numSamples)
{
	Sample* outL = (out && numOut > 0) ? out[0] : nullptr;
	Sample* outR = (out && numOut > 1) ? out[1] : nullptr;
	if (!outL)
		outL = outR, outR = nullptr;
	if (!outL)
		return; // nowhere to write

	if (!delayLinesHeld ())
	{
		// Not prepared (activation failed): silence, and the engine is not touched.
		for (int32 k = 0; k < numSamples; ++k)
		{
			outL[k] = 0;
			if (outR)
				outR[k] = 0;
		}
		return;
	}

	const Sample* inL = (in && numIn > 0) ? in[0] : nullptr;
	const Sample* inR = (in && numIn > 1) ? in[1] : nullptr;
	if (!inL)
		inL = inR;
	if (!inR)
		inR = inL; // a mono input feeds both channels

	double l = 0.0, r = 0.0, yL = 0.0, yR = 0.0;
	if (inL && outR)
	{
		// The normal stereo case, a block at a time. Both inputs of a frame are
		// read before either output is written, so in-place buffers work.
		renderBlock (inL, inR, outL, outR, numSamples);
		return;
	}
	for (int32 k = 0; k < numSamples; ++k)
	{
		l = inL ? static_cast<double> (inL[k]) : 0.0;
		r = inR ? static_cast<double> (inR[k]) : 0.0;
		renderSample (l, r, yL, yR);
		outL[k] = static_cast<Sample> (yL);
		if (outR)
			outR[k] = static_cast<Sample> (yR);
	}
}

template void PlugProcessor::processSamples<Sample32> (Sample32**, int32, Sample32**, int32, int32);
template void PlugProcessor::processSamples<Sample64> (Sample64**, int32, Sample64**, int32, int32);

} // namespace NQ
