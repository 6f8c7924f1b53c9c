/*
 * Holds the audio busses and the processing setup that a derived processor works from. Each added
 * bus goes to the end of its direction's list, and that position is the index used by the lookups
 * and arrangement calls. The host's setup replaces the constructor's defaults, after its sample
 * size has passed canProcessSampleSize.
 */
#include "public.sdk/source/vst/vstaudioeffect.h"

namespace Steinberg
{
namespace Vst
{

AudioEffect::AudioEffect ()
{
	// Real-time, 32-bit, 1024 frames, 44.1 kHz until the host says otherwise.
	processSetup.processMode = kRealtime;
	processSetup.symbolicSampleSize = kSample32;
	processSetup.maxSamplesPerBlock = 1024;
	processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
	auto* bus = new AudioBus (name, busType, flags, arr);
	// With false the pointer adopts the reference that new created; taking another would keep the
	// bus alive after the list drops it.
	audioInputs.push_back (IPtr<Vst::Bus> (bus, false));
	return bus;
}

AudioBus* AudioEffect::addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType,
                                       int32 flags)
{
	auto* bus = new AudioBus (name, busType, flags, arr);
	audioOutputs.push_back (IPtr<Vst::Bus> (bus, false));
	return bus;
}

static AudioBus* audioBusAt (BusList& list, int32 index)
{
	if (index < 0 || index >= static_cast<int32> (list.size ()))
		return nullptr;
	// FCast gives null for an entry that is not an AudioBus, so even a valid index can yield null.
	return FCast<AudioBus> (list.at (static_cast<size_t> (index)).get ());
}

AudioBus* AudioEffect::getAudioInput (int32 index)
{
	return audioBusAt (audioInputs, index);
}
AudioBus* AudioEffect::getAudioOutput (int32 index)
{
	return audioBusAt (audioOutputs, index);
}

tresult PLUGIN_API AudioEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
	if (numIns < 0 || numOuts < 0)
		return kInvalidArgument;
	if (numIns > static_cast<int32> (audioInputs.size ()) ||
	    numOuts > static_cast<int32> (audioOutputs.size ()))
		return kResultFalse;
	// A null array is accepted with a count of zero. The checks all precede the first
	// setArrangement, so a refused call changes no bus.
	if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
		return kInvalidArgument;

	// With two input busses and numIns 1, only bus 0 changes.
	for (int32 i = 0; i < numIns; ++i)
		if (auto* bus = getAudioInput (i))
			bus->setArrangement (inputs[i]);
	for (int32 i = 0; i < numOuts; ++i)
		if (auto* bus = getAudioOutput (i))
			bus->setArrangement (outputs[i]);
	return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr)
{
	BusList* list = getBusList (kAudio, dir);
	if (!list || index < 0 || index >= static_cast<int32> (list->size ()))
		return kInvalidArgument;
	if (auto* bus = FCast<AudioBus> (list->at (static_cast<size_t> (index)).get ()))
	{
		arr = bus->getArrangement ();
		return kResultTrue;
	}
	return kResultFalse;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
	return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing (ProcessSetup& setup)
{
	// This call is virtual: an override that accepts kSample64 also lets that size be stored
	// below.
	if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
	{
		// Keep the previous sample size, take the rest.
		processSetup.processMode = setup.processMode;
		processSetup.maxSamplesPerBlock = setup.maxSamplesPerBlock;
		processSetup.sampleRate = setup.sampleRate;
		// The refusal still leaves the new mode, block size and rate in effect.
		return kResultFalse;
	}
	processSetup = setup;
	return kResultOk;
}

} // namespace Vst
} // namespace Steinberg
