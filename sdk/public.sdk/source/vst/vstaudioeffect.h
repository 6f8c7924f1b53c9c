//------------------------------------------------------------------------
// AudioEffect: the audio processor base on top of the SDK's Component.
// Written for this project; the SDK copy it builds against has Component,
// busses and parameters, but no audio-processor base class.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vstcomponent.h"

namespace Steinberg
{
namespace Vst
{

class AudioEffect : public Component, public IAudioProcessor, public IProcessContextRequirements
{
public:
	AudioEffect ();

	/** Adds an audio input bus and returns it (owned by the bus list). */
	AudioBus* addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
	                         int32 flags = BusInfo::kDefaultActive);
	/** Adds an audio output bus and returns it (owned by the bus list). */
	AudioBus* addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
	                          int32 flags = BusInfo::kDefaultActive);
	/** Bus at index of the given list, or null. */
	AudioBus* getAudioInput (int32 index);
	AudioBus* getAudioOutput (int32 index);

	//---IAudioProcessor-------------------------------------------------
	tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
	                                       SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
	tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 index,
	                                      SpeakerArrangement& arr) SMTG_OVERRIDE;
	tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
	uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE { return 0; }
	tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
	tresult PLUGIN_API setProcessing (TBool /*state*/) SMTG_OVERRIDE { return kNotImplemented; }
	tresult PLUGIN_API process (ProcessData& /*data*/) SMTG_OVERRIDE { return kNotImplemented; }
	uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE { return kNoTail; }

	//---IProcessContextRequirements--------------------------------------
	uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE { return processContextRequirements; }

	OBJ_METHODS (AudioEffect, Component)
	DEFINE_INTERFACES
	DEF_INTERFACE (IAudioProcessor)
	DEF_INTERFACE (IProcessContextRequirements)
	END_DEFINE_INTERFACES (Component)
	REFCOUNT_METHODS (Component)

protected:
	ProcessSetup processSetup;
	uint32 processContextRequirements{0};
};

} // namespace Vst
} // namespace Steinberg
