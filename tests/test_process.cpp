// Block processing as a host drives it: parameter intake, bypass, sample sizes,
// buffer layouts, and what the audio thread must survive.
#include "engine_probe.h"
#include "plugids.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace nqtest;

namespace
{

void fillNoise (std::vector<double>& v, unsigned seed, double amp = 0.5)
{
	std::mt19937 rng (seed);
	std::uniform_real_distribution<float> d (-1.0f, 1.0f);
	for (double& x : v)
		x = amp * static_cast<double> (d (rng));
}

/** A processor restored to `record` before activation, so nothing glides. */
struct Prepared : ProbeHolder
{
	explicit Prepared (const NQ::PlugState& record, double rate = 44100.0) : ProbeHolder (rate, false)
	{
		p->plugState = record;
		p->setActive (true);
	}
};

NQ::PlugState withValue (int id, double value)
{
	NQ::PlugState s = NQ::PlugState::startValues ();
	s.normValue[id - 1] = value;
	return s;
}

TEST (Process, MixZeroGivesTheGuardedInputAtUnityLevel)
{
	Prepared p (withValue (2, 0.0));
	StereoBlock<double> block (4096);
	fillNoise (block.inL, 1);
	fillNoise (block.inR, 2);
	ASSERT_EQ (block.run (p.p), kResultOk);
	for (size_t k = 0; k < block.inL.size (); ++k)
	{
		ASSERT_EQ (block.outL[k], (block.inL[k] + 1e-18) * 1.0000000000000004) << k;
		ASSERT_EQ (block.outR[k], (block.inR[k] + 1e-18) * 1.0000000000000004) << k;
	}
}

TEST (Process, LastPointOfEachQueueHoldsForTheBlock)
{
	ProbeHolder p;
	hostkit::ParamChanges changes;
	changes.add (NQ::kMixId, 0.2, 0);
	changes.add (NQ::kMixId, 0.9, 10);
	changes.add (NQ::kMixId, 0.4, 20);
	StereoBlock<double> block (32);
	block.run (p.p, &changes);
	EXPECT_EQ (p->plugState.normValue[1], 0.4);
	EXPECT_EQ (p->mixTarget, 0.4);
}

// A format whose host hands its values over only when processing starts:
// those values hold from the activation on, and only until the first block.
TEST (Process, StartValuesAreTakenOnlyBeforeTheFirstBlock)
{
	ProbeHolder p;
	hostkit::ParamChanges start;
	start.add (NQ::kMixId, 1.0);
	start.add (NQ::kPredelayId, 0.9);
	ASSERT_TRUE (p->setStartValues (&start));
	EXPECT_EQ (p->plugState.normValue[1], 1.0);
	EXPECT_EQ (p->mixSmoothed, 1.0);
	EXPECT_FALSE (p->structuralChangePending);
	EXPECT_EQ (p->predelaySamples, static_cast<int32> (p->samplesPerMs * p->predelayMs + 0.5));

	StereoBlock<double> block (32);
	block.run (p.p);
	hostkit::ParamChanges later;
	later.add (NQ::kMixId, 0.0);
	EXPECT_FALSE (p->setStartValues (&later));
	EXPECT_EQ (p->plugState.normValue[1], 1.0);
	EXPECT_EQ (p->mixSmoothed, 1.0);
}

TEST (Process, BypassThresholdIsStrictlyAboveOneHalf)
{
	const struct
	{
		double value;
		bool bypassed;
	} table[] = {{0.5, false}, {0.5000001, true}, {1.0, true}, {0.0, false}};
	for (const auto& c : table)
	{
		ProbeHolder p;
		hostkit::ParamChanges changes;
		changes.add (NQ::kBypassId, c.value);
		StereoBlock<double> block (16);
		block.run (p.p, &changes);
		EXPECT_EQ (p->plugState.bypass, c.bypassed) << c.value;
	}
}

TEST (Process, MappingRunsOncePerQueueEvenWithoutAStoredValue)
{
	ProbeHolder p;
	hostkit::ParamChanges changes;
	changes.add (NQ::kLevelId, 0.3);
	changes.add (NQ::kLevelId, 0.35);
	changes.add (42, 0.9);               // unknown id: nothing stored
	changes.addEmptyQueue (NQ::kSizeId); // no points: nothing stored
	changes.add (NQ::kBypassId, 0.0);
	const NQ::PlugState before = p->plugState;
	const auto runs = p->mappingRuns;
	StereoBlock<double> block (8);
	block.run (p.p, &changes);
	EXPECT_EQ (p->mappingRuns - runs, 4u);
	EXPECT_EQ (p->plugState.normValue[0], 0.35);
	EXPECT_EQ (p->plugState.normValue[4], before.normValue[4]);
	for (int i = 8; i < 14; ++i)
		EXPECT_EQ (p->plugState.normValue[i], 0.0);
}

TEST (Process, ChangesWithoutAudioAreStoredAndNothingIsRendered)
{
	for (int variant = 0; variant < 2; ++variant)
	{
		ProbeHolder p;
		hostkit::ParamChanges changes;
		changes.add (NQ::kHFDampId, 0.1);
		StereoBlock<double> block (16);
		std::fill (block.outL.begin (), block.outL.end (), 7.0);
		if (variant == 0)
			block.data.numInputs = 0;
		else
			block.data.numSamples = 0;
		const int32 pos = p->writePos;
		EXPECT_EQ (block.run (p.p, &changes), kResultOk);
		EXPECT_EQ (p->plugState.normValue[6], 0.1);
		EXPECT_EQ (p->writePos, pos);
		EXPECT_EQ (block.outL[3], 7.0);
	}
}

TEST (Process, BypassCopiesBitExactlyAndFreezesTheEngine)
{
	for (int32 size : {kSample32, kSample64})
	{
		ProbeHolder p (44100, true, size);
		hostkit::ParamChanges changes;
		changes.add (NQ::kBypassId, 1.0);
		const int32 pos = p->writePos;
		if (size == kSample64)
		{
			StereoBlock<double> block (257);
			fillNoise (block.inL, 3);
			fillNoise (block.inR, 4);
			block.run (p.p, &changes);
			EXPECT_EQ (block.outL, block.inL);
			EXPECT_EQ (block.outR, block.inR);
		}
		else
		{
			StereoBlock<float> block (257);
			for (size_t k = 0; k < 257; ++k)
				block.inL[k] = static_cast<float> (k) * 0.25f, block.inR[k] = -static_cast<float> (k);
			block.run (p.p, &changes);
			EXPECT_EQ (block.outL, block.inL);
			EXPECT_EQ (block.outR, block.inR);
		}
		EXPECT_EQ (p->writePos, pos);
	}
}

// A host that set up 32-bit processing but sends a 64-bit block gets whole samples copied.
TEST (Process, BypassCopiesWithTheBlocksOwnSampleSize)
{
	ProbeHolder p (44100, true, kSample32);
	p->plugState.bypass = true;
	StereoBlock<double> block (100);
	fillNoise (block.inL, 5);
	fillNoise (block.inR, 6);
	block.run (p.p);
	EXPECT_EQ (block.outL, block.inL);
	EXPECT_EQ (block.outR, block.inR);
}

TEST (Process, ThirtyTwoBitMatchesSixtyFourBitUpToConversion)
{
	ProbeHolder p64 (48000, true, kSample64);
	ProbeHolder p32 (48000, true, kSample32);
	for (int b = 0; b < 20; ++b)
	{
		StereoBlock<double> b64 (512);
		StereoBlock<float> b32 (512);
		fillNoise (b64.inL, 10 + b);
		fillNoise (b64.inR, 100 + b);
		for (size_t k = 0; k < 512; ++k)
		{
			b32.inL[k] = static_cast<float> (b64.inL[k]); // exact: the noise is float-valued
			b32.inR[k] = static_cast<float> (b64.inR[k]);
		}
		b64.run (p64.p);
		b32.run (p32.p);
		for (size_t k = 0; k < 512; ++k)
		{
			ASSERT_EQ (b32.outL[k], static_cast<float> (b64.outL[k])) << b << ":" << k;
			ASSERT_EQ (b32.outR[k], static_cast<float> (b64.outR[k])) << b << ":" << k;
		}
	}
}

TEST (Process, InPlaceEqualsSeparateBuffers)
{
	ProbeHolder a, b;
	for (int blk = 0; blk < 10; ++blk)
	{
		StereoBlock<double> sep (333);
		fillNoise (sep.inL, 20 + blk);
		fillNoise (sep.inR, 40 + blk);
		StereoBlock<double> inPlace (333);
		inPlace.inL = sep.inL;
		inPlace.inR = sep.inR;
		inPlace.out[0] = inPlace.inL.data ();
		inPlace.out[1] = inPlace.inR.data ();
		sep.run (a.p);
		inPlace.run (b.p);
		ASSERT_EQ (inPlace.inL, sep.outL);
		ASSERT_EQ (inPlace.inR, sep.outR);
	}
}

// Results do not depend on how the host cuts the stream into blocks, nor on
// the instruction set the block path runs on.
TEST (Process, BlockSizeDoesNotChangeTheOutput)
{
	std::vector<double> inL (8192), inR (8192);
	fillNoise (inL, 7);
	fillNoise (inR, 8);
	std::vector<double> reference;
	for (int isa = 0; isa < static_cast<int> (NQ::EngineIsa::count); ++isa)
		for (int32 blockSize : {4096, 1, 7, 512})
		{
			ProbeHolder p;
			if (!p->useEngineIsa (static_cast<NQ::EngineIsa> (isa)))
				continue; // not on this processor
			std::vector<double> out;
			for (size_t at = 0; at < inL.size (); at += static_cast<size_t> (blockSize))
			{
				const int32 n = std::min<int32> (blockSize, static_cast<int32> (inL.size () - at));
				StereoBlock<double> block (n);
				std::copy_n (inL.begin () + static_cast<long> (at), n, block.inL.begin ());
				std::copy_n (inR.begin () + static_cast<long> (at), n, block.inR.begin ());
				block.run (p.p);
				out.insert (out.end (), block.outL.begin (), block.outL.end ());
			}
			if (reference.empty ())
				reference = out;
			else
				EXPECT_EQ (out, reference) << "instruction set " << isa << ", blocks of " << blockSize;
		}
}

// With Mix 1, an impulse first reaches the output after the predelay and the
// shortest late line (the early allpasses pass part of it through at once),
// also the very first sample after activation.
TEST (Process, ImpulseArrivesAfterPredelayAndShortestLateLine)
{
	Prepared quiet (withValue (2, 1.0));
	Prepared hit (withValue (2, 1.0));
	const int32 expected = hit->predelaySamples + hit->lateDelay[15];
	int32 arrival = -1;
	double qL, qR, hL, hR;
	for (int32 n = 0; n < expected + 10; ++n)
	{
		quiet->renderSample (0.0, 0.0, qL, qR);
		hit->renderSample (n == 0 ? 1.0 : 0.0, 0.0, hL, hR);
		if (arrival < 0 && (hL != qL || hR != qR))
			arrival = n;
	}
	EXPECT_EQ (arrival, expected);
}

// A NaN or infinity from the host enters as silence: the output is finite at
// once and the tail that was already ringing continues unharmed.
TEST (Process, NonFiniteInputNeverEntersTheEngine)
{
	for (double bad : {std::numeric_limits<double>::quiet_NaN (), std::numeric_limits<double>::infinity (),
	                   -std::numeric_limits<double>::infinity ()})
	{
		ProbeHolder dirty, clean;
		StereoBlock<double> a (4096), b (4096);
		fillNoise (a.inL, 9);
		fillNoise (a.inR, 10);
		a.inL.assign (a.inL.begin (), a.inL.end ());
		b.inL = a.inL;
		b.inR = a.inR;
		for (int k = 3000; k < 3010; ++k)
			a.inL[static_cast<size_t> (k)] = bad, b.inL[static_cast<size_t> (k)] = 0.0;
		a.inR[3005] = bad;
		b.inR[3005] = 0.0;
		for (int blk = 0; blk < 8; ++blk)
		{
			a.run (dirty.p);
			b.run (clean.p);
			for (size_t k = 0; k < 4096; ++k)
			{
				ASSERT_TRUE (std::isfinite (a.outL[k]) && std::isfinite (a.outR[k]));
				ASSERT_EQ (a.outL[k], b.outL[k]);
				ASSERT_EQ (a.outR[k], b.outR[k]);
			}
			std::fill (a.inL.begin (), a.inL.end (), 0.0);
			std::fill (b.inL.begin (), b.inL.end (), 0.0);
			std::fill (a.inR.begin (), a.inR.end (), 0.0);
			std::fill (b.inR.begin (), b.inR.end (), 0.0);
		}
	}
}

// Hosts that ignore the arrangement rules: no out-of-bounds access, and a mono
// block is processed as both channels.
TEST (Process, MonoBussesAndMissingChannelPointers)
{
	ProbeHolder mono, stereo;
	std::vector<double> in (256), out (256);
	fillNoise (in, 11);
	double* inPtr[1] = {in.data ()};
	double* outPtr[1] = {out.data ()};
	AudioBusBuffers inBus{}, outBus{};
	inBus.numChannels = 1;
	inBus.channelBuffers64 = inPtr;
	outBus.numChannels = 1;
	outBus.channelBuffers64 = outPtr;
	ProcessData data{};
	data.symbolicSampleSize = kSample64;
	data.numSamples = 256;
	data.numInputs = data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	EXPECT_EQ (mono->process (data), kResultOk);

	StereoBlock<double> both (256);
	both.inL = in;
	both.inR = in;
	both.run (stereo.p);
	EXPECT_EQ (out, both.outL);

	// No channel pointers at all, and null entries.
	inBus.channelBuffers64 = nullptr;
	EXPECT_EQ (mono->process (data), kResultOk);
	double* nulls[2] = {nullptr, nullptr};
	inBus.channelBuffers64 = nulls;
	inBus.numChannels = 2;
	outBus.channelBuffers64 = nulls;
	outBus.numChannels = 2;
	EXPECT_EQ (mono->process (data), kResultOk);
	inBus.numChannels = 0;
	outBus.numChannels = 0;
	EXPECT_EQ (mono->process (data), kResultOk);
	mono->plugState.bypass = true;
	EXPECT_EQ (mono->process (data), kResultOk);
}

} // namespace
