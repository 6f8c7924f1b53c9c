//------------------------------------------------------------------------
// One stereo block as a host hands it to process(): owned channel buffers
// for one input and one output bus, and the ProcessData that points at them.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include <vector>

namespace hostkit
{

// The bus structures point into this object's own arrays and vectors, so it must outlive any use
// of data, and the vectors must not be resized.
template <typename Sample> struct StereoBlock
{
	std::vector<Sample> inL, inR, outL, outR;
	Sample* in[2];
	Sample* out[2];
	Steinberg::Vst::AudioBusBuffers inBus{}, outBus{};
	Steinberg::Vst::ProcessData data{};

	// The vectors start zeroed, so the input is silence until the caller fills it.
	explicit StereoBlock (Steinberg::int32 frames) : inL (frames), inR (frames), outL (frames), outR (frames)
	{
		in[0] = inL.data ();
		in[1] = inR.data ();
		out[0] = outL.data ();
		out[1] = outR.data ();
		inBus.numChannels = 2;
		outBus.numChannels = 2;
		// Decided at compile time because only one branch has matching pointer types: double takes
		// the 64-bit buffers, float the 32-bit ones.
		if constexpr (sizeof (Sample) == 8)
		{
			inBus.channelBuffers64 = in;
			outBus.channelBuffers64 = out;
			data.symbolicSampleSize = Steinberg::Vst::kSample64;
		}
		else
		{
			inBus.channelBuffers32 = in;
			outBus.channelBuffers32 = out;
			data.symbolicSampleSize = Steinberg::Vst::kSample32;
		}
		data.numInputs = 1;
		data.numOutputs = 1;
		data.inputs = &inBus;
		data.outputs = &outBus;
		data.numSamples = frames;
	}
	// A copy's pointers would still lead to the buffers of the block it was made from.
	StereoBlock (const StereoBlock&) = delete;
	StereoBlock& operator= (const StereoBlock&) = delete;

	Steinberg::tresult run (Steinberg::Vst::IAudioProcessor* proc,
	                        Steinberg::Vst::IParameterChanges* changes = nullptr)
	{
		// Set on each run, so a call without changes does not reuse the pointer from the run
		// before.
		data.inputParameterChanges = changes;
		return proc->process (data);
	}
};

} // namespace hostkit
