//------------------------------------------------------------------------
// Test access to the processor's engine members, and small host helpers.
//------------------------------------------------------------------------
#pragma once

#include "hostkit/paramchanges.h"
#include "hostkit/stereoblock.h"
#include "plugprocessor.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"

#include <vector>

namespace nqtest
{

using namespace Steinberg;
using namespace Steinberg::Vst;

// The using declarations make inherited members public without copying them, so a test reads and
// changes the live engine state. They need members that are at least protected, and a member
// renamed in the processor must be renamed here too.
struct EngineProbe : NQ::PlugProcessor
{
	using PlugProcessor::delayLength;
	using PlugProcessor::delayMemory;
	using PlugProcessor::diffusionSmoothed;
	using PlugProcessor::diffusionTarget;
	using PlugProcessor::dryGain;
	using PlugProcessor::earlyApDelay1;
	using PlugProcessor::earlyApDelay2;
	using PlugProcessor::earlyApGain1;
	using PlugProcessor::earlyApGain2;
	using PlugProcessor::earlyApIn1;
	using PlugProcessor::earlyApIn2;
	using PlugProcessor::earlyApOut1;
	using PlugProcessor::earlyApOut2;
	using PlugProcessor::engineIdle;
	using PlugProcessor::engineIsa;
	using PlugProcessor::fadeGain;
	using PlugProcessor::fadeInActive;
	using PlugProcessor::fadeInStep;
	using PlugProcessor::fadeLevel;
	using PlugProcessor::fadeOutStep;
	using PlugProcessor::hfDamp;
	using PlugProcessor::holdCounter;
	using PlugProcessor::holdLength;
	using PlugProcessor::inputLpGain;
	using PlugProcessor::inputLpOut;
	using PlugProcessor::inputLpPole;
	using PlugProcessor::inputLpPrevIn;
	using PlugProcessor::kNumLateLines;
	using PlugProcessor::kNumRings;
	using PlugProcessor::lateDampA;
	using PlugProcessor::lateDampB;
	using PlugProcessor::lateDampState;
	using PlugProcessor::lateDelay;
	using PlugProcessor::lateGroupBGain;
	using PlugProcessor::lateInjectWeight;
	using PlugProcessor::lateLine;
	using PlugProcessor::levelSmoothed;
	using PlugProcessor::levelTarget;
	using PlugProcessor::lpCutHz;
	using PlugProcessor::mapParameters;
	using PlugProcessor::mappingRuns;
	using PlugProcessor::midHpGain;
	using PlugProcessor::midHpOut;
	using PlugProcessor::midHpPole;
	using PlugProcessor::midHpPrevIn;
	using PlugProcessor::mixSmoothed;
	using PlugProcessor::mixTarget;
	using PlugProcessor::plugState;
	using PlugProcessor::predelayLine;
	using PlugProcessor::predelayMs;
	using PlugProcessor::predelaySamples;
	using PlugProcessor::processEarlyDiffusion;
	using PlugProcessor::processLateNetwork;
	using PlugProcessor::quietFrames;
	using PlugProcessor::renderSample;
	using PlugProcessor::rvbTimeMs;
	using PlugProcessor::sampleRate;
	using PlugProcessor::samplesPerMs;
	using PlugProcessor::sideHpGain;
	using PlugProcessor::sideHpOut;
	using PlugProcessor::sideHpPole;
	using PlugProcessor::sideHpPrevIn;
	using PlugProcessor::sizeM3;
	using PlugProcessor::smootherFeed;
	using PlugProcessor::smootherPole;
	using PlugProcessor::structuralChangePending;
	using PlugProcessor::updateCoefficients;
	using PlugProcessor::useEngineIsa;
	using PlugProcessor::writePos;

	// Gives the delay rings one running index: 0 to 4 are the predelay and the four early
	// diffusion rings, 5 and up the late lines, so ring (7) is lateLine[2]. The index is not
	// checked; callers keep it within the existing lines.
	double* ring (int i)
	{
		// Rebuilt on each call, so it reflects where the rings are now.
		double* rings[] = {predelayLine, earlyApIn1, earlyApOut1, earlyApIn2, earlyApOut2};
		return i < 5 ? rings[i] : lateLine[i - 5];
	}
};

/** A processor owned by the test: initialised, set up and (optionally) active. */
struct ProbeHolder
{
	// Holds the one reference that new created; the destructor gives it back.
	EngineProbe* p;
	explicit ProbeHolder (double rate = 44100.0, bool activate = true, int32 sampleSize = kSample64)
	    : p (new EngineProbe)
	{
		// The order is the one a VST 3 host follows: initialize, then setupProcessing, then
		// setActive. Blocks given to this processor may hold up to 4096 frames.
		p->initialize (nullptr);
		ProcessSetup setup{kRealtime, sampleSize, 4096, rate};
		p->setupProcessing (setup);
		if (activate)
			p->setActive (true);
	}
	~ProbeHolder ()
	{
		// Undoes the constructor in reverse. Deactivation is also called on a processor that was
		// built with activate false.
		p->setActive (false);
		p->terminate ();
		p->release ();
	}
	EngineProbe* operator->() const { return p; }
	EngineProbe& operator* () const { return *p; }
};

/** Every instruction set this processor runs the audio pass on. */
inline std::vector<NQ::EngineIsa> supportedIsas ()
{
	// Walks the enum by number, so its values must run from 0 without gaps and count must stay
	// last. The result keeps the enum's order.
	std::vector<NQ::EngineIsa> isas;
	for (int i = 0; i < static_cast<int> (NQ::EngineIsa::count); ++i)
		if (NQ::engineIsaSupported (static_cast<NQ::EngineIsa> (i)))
			isas.push_back (static_cast<NQ::EngineIsa> (i));
	return isas;
}

/** Runs one block through process() with separate stereo buffers. */
using hostkit::StereoBlock;

// The state as a host would store it, taken through getState. A component that writes nothing
// gives an empty vector.
inline std::vector<uint8_t> saveState (IComponent* c)
{
	MemoryStream stream;
	c->getState (&stream);
	std::vector<uint8_t> bytes (static_cast<size_t> (stream.getSize ()));
	// Copied out because the stream's memory goes with the local stream on return.
	std::copy (stream.getData (), stream.getData () + bytes.size (), bytes.begin ());
	return bytes;
}

// The caller receives the stream's only reference and must release it.
inline MemoryStream* streamOf (const std::vector<uint8_t>& bytes)
{
	auto* s = new MemoryStream;
	int32 written = 0;
	// The cast only satisfies write's non-const parameter; the bytes are copied into the stream's
	// own memory.
	s->write (const_cast<uint8_t*> (bytes.data ()), static_cast<int32> (bytes.size ()), &written);
	int64 pos = 0;
	// Writing leaves the position at the end, where a reader would find nothing, so it goes back
	// to the start.
	s->seek (0, IBStream::kIBSeekSet, &pos);
	return s;
}

} // namespace nqtest
