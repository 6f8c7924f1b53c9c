//------------------------------------------------------------------------
// Test access to the processor's engine members, and small host helpers.
//------------------------------------------------------------------------
#pragma once

#include "plugprocessor.h"
#include "hostkit/paramchanges.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"

#include <vector>

namespace nqtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct EngineProbe : NQ::PlugProcessor
{
	using PlugProcessor::plugState;
	using PlugProcessor::sampleRate;
	using PlugProcessor::samplesPerMs;
	using PlugProcessor::delayLength;
	using PlugProcessor::earlyApDelay1;
	using PlugProcessor::earlyApDelay2;
	using PlugProcessor::earlyApGain1;
	using PlugProcessor::earlyApGain2;
	using PlugProcessor::holdLength;
	using PlugProcessor::holdCounter;
	using PlugProcessor::fadeOutStep;
	using PlugProcessor::fadeInStep;
	using PlugProcessor::smootherPole;
	using PlugProcessor::smootherFeed;
	using PlugProcessor::midHpPole;
	using PlugProcessor::midHpGain;
	using PlugProcessor::sideHpPole;
	using PlugProcessor::sideHpGain;
	using PlugProcessor::delayMemory;
	using PlugProcessor::predelayLine;
	using PlugProcessor::earlyApIn1;
	using PlugProcessor::earlyApOut1;
	using PlugProcessor::earlyApIn2;
	using PlugProcessor::earlyApOut2;
	using PlugProcessor::lateLine;
	using PlugProcessor::writePos;
	using PlugProcessor::inputLpPrevIn;
	using PlugProcessor::inputLpOut;
	using PlugProcessor::lateDampState;
	using PlugProcessor::midHpPrevIn;
	using PlugProcessor::midHpOut;
	using PlugProcessor::sideHpPrevIn;
	using PlugProcessor::sideHpOut;
	using PlugProcessor::mixTarget;
	using PlugProcessor::predelayMs;
	using PlugProcessor::rvbTimeMs;
	using PlugProcessor::sizeM3;
	using PlugProcessor::diffusionTarget;
	using PlugProcessor::hfDamp;
	using PlugProcessor::lpCutHz;
	using PlugProcessor::levelTarget;
	using PlugProcessor::mixSmoothed;
	using PlugProcessor::diffusionSmoothed;
	using PlugProcessor::levelSmoothed;
	using PlugProcessor::structuralChangePending;
	using PlugProcessor::fadeInActive;
	using PlugProcessor::fadeLevel;
	using PlugProcessor::fadeGain;
	using PlugProcessor::mappingRuns;
	using PlugProcessor::dryGain;
	using PlugProcessor::inputLpPole;
	using PlugProcessor::inputLpGain;
	using PlugProcessor::predelaySamples;
	using PlugProcessor::lateDelay;
	using PlugProcessor::lateDampA;
	using PlugProcessor::lateDampB;
	using PlugProcessor::lateInjectWeight;
	using PlugProcessor::lateGroupBGain;
	using PlugProcessor::mapParameters;
	using PlugProcessor::renderSample;
	using PlugProcessor::updateCoefficients;
	using PlugProcessor::processEarlyDiffusion;
	using PlugProcessor::processLateNetwork;
	using PlugProcessor::kNumRings;
	using PlugProcessor::kNumLateLines;

	double* ring (int i)
	{
		double* rings[] = {predelayLine, earlyApIn1, earlyApOut1, earlyApIn2, earlyApOut2};
		return i < 5 ? rings[i] : lateLine[i - 5];
	}
};

/** A processor owned by the test: initialised, set up and (optionally) active. */
struct ProbeHolder
{
	EngineProbe* p;
	explicit ProbeHolder (double rate = 44100.0, bool activate = true, int32 sampleSize = kSample64)
	: p (new EngineProbe)
	{
		p->initialize (nullptr);
		ProcessSetup setup {kRealtime, sampleSize, 4096, rate};
		p->setupProcessing (setup);
		if (activate)
			p->setActive (true);
	}
	~ProbeHolder ()
	{
		p->setActive (false);
		p->terminate ();
		p->release ();
	}
	EngineProbe* operator->() const { return p; }
	EngineProbe& operator* () const { return *p; }
};

/** Runs one block through process() with separate stereo buffers. */
template <typename Sample>
struct StereoBlock
{
	std::vector<Sample> inL, inR, outL, outR;
	Sample* in[2];
	Sample* out[2];
	AudioBusBuffers inBus {}, outBus {};
	ProcessData data {};

	explicit StereoBlock (int32 frames) : inL (frames), inR (frames), outL (frames), outR (frames)
	{
		in[0] = inL.data ();
		in[1] = inR.data ();
		out[0] = outL.data ();
		out[1] = outR.data ();
		inBus.numChannels = 2;
		outBus.numChannels = 2;
		if constexpr (sizeof (Sample) == 8)
		{
			inBus.channelBuffers64 = in;
			outBus.channelBuffers64 = out;
			data.symbolicSampleSize = kSample64;
		}
		else
		{
			inBus.channelBuffers32 = in;
			outBus.channelBuffers32 = out;
			data.symbolicSampleSize = kSample32;
		}
		data.numInputs = 1;
		data.numOutputs = 1;
		data.inputs = &inBus;
		data.outputs = &outBus;
		data.numSamples = frames;
	}
	tresult run (IAudioProcessor* proc, IParameterChanges* changes = nullptr)
	{
		data.inputParameterChanges = changes;
		return proc->process (data);
	}
};

inline std::vector<uint8_t> saveState (IComponent* c)
{
	MemoryStream stream;
	c->getState (&stream);
	std::vector<uint8_t> bytes (static_cast<size_t> (stream.getSize ()));
	std::copy (stream.getData (), stream.getData () + bytes.size (), bytes.begin ());
	return bytes;
}

inline MemoryStream* streamOf (const std::vector<uint8_t>& bytes)
{
	auto* s = new MemoryStream;
	int32 written = 0;
	s->write (const_cast<uint8_t*> (bytes.data ()), static_cast<int32> (bytes.size ()), &written);
	int64 pos = 0;
	s->seek (0, IBStream::kIBSeekSet, &pos);
	return s;
}

} // namespace nqtest
