// Going idle: with silent input, once the reverb has died away below the
// bound, process() computes nothing, puts out zeros and says so with the
// output's silence flags; the first sound or parameter change wakes it. Until
// then the output is that of renderSample, bit for bit; after it, within the
// bound. On every instruction set, in both sample sizes.
#include "engine/engine_constants.h"
#include "engine_probe.h"
#include "plugids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace nqtest;
using NQ::EngineIsa;

namespace
{

constexpr double kRate = 22050.0;

/** The shortest hall (Rvb Time 0.6 s, Size 1000 m3), restored before activation. */
NQ::PlugState shortHall ()
{
	NQ::PlugState s = NQ::PlugState::startValues ();
	s.normValue[NQ::kRvbTimeId - 1] = 0.0;
	s.normValue[NQ::kSizeId - 1] = 0.0;
	return s;
}

struct Prepared : ProbeHolder
{
	Prepared (const NQ::PlugState& record, int32 sampleSize, EngineIsa isa = NQ::widestEngineIsa ())
	    : ProbeHolder (kRate, false, sampleSize)
	{
		p->plugState = record;
		p->setActive (true);
		p->useEngineIsa (isa);
	}
};

struct Change
{
	size_t frame;
	ParamID id;
	double value;
};

/** Noise, long silences in which the engine goes idle, one lone sample that
    must wake it, a Predelay change while idle, and sound again. */
struct Script
{
	std::vector<double> inL, inR;
	std::vector<Change> changes;
	size_t loneSample, predelayChange;

	Script ()
	{
		const auto at = [] (double seconds) { return static_cast<size_t> (seconds * kRate); };
		inL.assign (at (15.0), 0.0);
		inR.assign (inL.size (), 0.0);
		std::mt19937 rng (42);
		std::uniform_real_distribution<double> noise (-0.5, 0.5);
		for (size_t k = at (0.05); k < at (0.3); ++k)
			inL[k] = noise (rng), inR[k] = noise (rng);
		loneSample = at (5.0) + 17;
		inR[loneSample] = 0.25;
		predelayChange = at (9.0);
		changes.push_back ({predelayChange, NQ::kPredelayId, 0.3});
		for (size_t k = at (11.0); k < at (11.1); ++k)
			inL[k] = noise (rng), inR[k] = noise (rng);
	}
};

/** What the engine gives today: renderSample frame by frame, the changes of a
    block mapped before it. */
template <typename Sample> std::vector<Sample> renderToday (const Script& s, int32 blockSize)
{
	Prepared p (shortHall (), sizeof (Sample) == 8 ? kSample64 : kSample32);
	std::vector<Sample> out (2 * s.inL.size ());
	size_t next = 0;
	for (size_t at = 0; at < s.inL.size (); at += static_cast<size_t> (blockSize))
	{
		for (; next < s.changes.size () && s.changes[next].frame < at + static_cast<size_t> (blockSize);
		     ++next)
		{
			p->plugState.normValue[s.changes[next].id - 1] = s.changes[next].value;
			p->mapParameters (false);
		}
		for (size_t k = at; k < std::min (s.inL.size (), at + static_cast<size_t> (blockSize)); ++k)
		{
			double l, r;
			p->renderSample (static_cast<Sample> (s.inL[k]), static_cast<Sample> (s.inR[k]), l, r);
			out[2 * k] = static_cast<Sample> (l);
			out[2 * k + 1] = static_cast<Sample> (r);
		}
	}
	return out;
}

struct IdleRun
{
	std::vector<double> out;
	std::vector<bool> idleAfter; // per block
	std::vector<bool> flagged;   // per block
	std::vector<bool> zeros;     // per block
};

/** The same through process(): the output, and per block whether the engine
    idled after it, the output's flags and whether it was all zeros. The host
    leaves stale flags in the output bus, which process() must clear. */
template <typename Sample> IdleRun renderProcess (const Script& s, int32 blockSize, EngineIsa isa)
{
	Prepared p (shortHall (), sizeof (Sample) == 8 ? kSample64 : kSample32, isa);
	IdleRun run;
	run.out.resize (2 * s.inL.size ());
	StereoBlock<Sample> block (blockSize);
	hostkit::ParamChanges changes;
	size_t next = 0;
	for (size_t at = 0; at < s.inL.size (); at += static_cast<size_t> (blockSize))
	{
		changes.clear ();
		for (; next < s.changes.size () && s.changes[next].frame < at + static_cast<size_t> (blockSize);
		     ++next)
			changes.add (s.changes[next].id, s.changes[next].value);
		const auto n = static_cast<int32> (std::min (s.inL.size () - at, static_cast<size_t> (blockSize)));
		block.data.numSamples = n;
		for (int32 k = 0; k < n; ++k)
		{
			block.inL[static_cast<size_t> (k)] = static_cast<Sample> (s.inL[at + static_cast<size_t> (k)]);
			block.inR[static_cast<size_t> (k)] = static_cast<Sample> (s.inR[at + static_cast<size_t> (k)]);
		}
		block.outBus.silenceFlags = ~uint64 (0);
		block.run (p.p, &changes);
		bool zeros = true;
		for (int32 k = 0; k < n; ++k)
		{
			run.out[2 * (at + static_cast<size_t> (k))] = block.outL[static_cast<size_t> (k)];
			run.out[2 * (at + static_cast<size_t> (k)) + 1] = block.outR[static_cast<size_t> (k)];
			zeros =
			    zeros && block.outL[static_cast<size_t> (k)] == 0 && block.outR[static_cast<size_t> (k)] == 0;
		}
		run.idleAfter.push_back (p->engineIdle);
		run.flagged.push_back (block.outBus.silenceFlags != 0);
		EXPECT_TRUE (block.outBus.silenceFlags == 0 || block.outBus.silenceFlags == 3);
		run.zeros.push_back (zeros);
	}
	return run;
}

template <typename Sample> void checkAgainstToday (int32 blockSize)
{
	const Script s;
	const std::vector<Sample> today = renderToday<Sample> (s, blockSize);
	const auto blockOf = [&] (size_t frame) { return frame / static_cast<size_t> (blockSize); };
	for (EngineIsa isa : supportedIsas ())
	{
		SCOPED_TRACE (std::string ("instruction set ") + std::to_string (static_cast<int> (isa)));
		const IdleRun run = renderProcess<Sample> (s, blockSize, isa);
		size_t firstIdle = run.idleAfter.size ();
		for (size_t b = 0; b < run.idleAfter.size () && firstIdle == run.idleAfter.size (); ++b)
			if (run.idleAfter[b])
				firstIdle = b;
		// The burst's tail dies away below the bound within five seconds.
		ASSERT_LT (firstIdle, blockOf (s.loneSample)) << "never idle";
		size_t idleBlocks = 0;
		double largest = 0.0;
		for (size_t b = 0; b < run.idleAfter.size (); ++b)
		{
			const size_t from = b * static_cast<size_t> (blockSize);
			const size_t to = std::min (s.inL.size (), from + static_cast<size_t> (blockSize));
			for (size_t k = 2 * from; k < 2 * to; ++k)
			{
				if (b < firstIdle)
				{
					ASSERT_EQ (std::bit_cast<uint64_t> (run.out[k]),
					           std::bit_cast<uint64_t> (static_cast<double> (today[k])))
					    << "frame " << k / 2 << " before the engine went idle";
				}
				largest = std::max (largest, std::fabs (run.out[k] - static_cast<double> (today[k])));
			}
			// Flags exactly on the blocks of zeros that the idle engine puts out.
			if (run.flagged[b])
			{
				ASSERT_TRUE (run.zeros[b]) << "block " << b;
			}
			if (b > 0 && run.idleAfter[b] && run.idleAfter[b - 1])
			{
				ASSERT_TRUE (run.flagged[b]) << "block " << b;
			}
			idleBlocks += run.flagged[b] ? 1 : 0;
		}
		EXPECT_LT (largest, NQ::kIdleOutputBound);
		// The lone sample and the Predelay change woke it, and it idled again after each.
		EXPECT_FALSE (run.idleAfter[blockOf (s.loneSample)]);
		EXPECT_FALSE (run.idleAfter[blockOf (s.predelayChange)]);
		EXPECT_TRUE (run.idleAfter[blockOf (s.predelayChange) - 1]);
		EXPECT_TRUE (run.idleAfter.back ());
		// Each silence ended idle: some five seconds of the fifteen.
		EXPECT_GT (idleBlocks * static_cast<size_t> (blockSize), static_cast<size_t> (4.5 * kRate));
	}
}

TEST (Idle, OutputIsTodaysUntilIdleAndWithinTheBoundAfter64Bit)
{
	for (int32 blockSize : {1, 7, 128, 1024})
	{
		SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
		checkAgainstToday<double> (blockSize);
	}
}

TEST (Idle, OutputIsTodaysUntilIdleAndWithinTheBoundAfter32Bit)
{
	for (int32 blockSize : {1, 7, 128, 1024})
	{
		SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
		checkAgainstToday<float> (blockSize);
	}
}

/** A processor whose engine idles: silence since activation. */
template <typename Sample> void runUntilIdle (Prepared& p, StereoBlock<Sample>& block)
{
	std::fill (block.inL.begin (), block.inL.end (), Sample (0));
	std::fill (block.inR.begin (), block.inR.end (), Sample (0));
	for (int k = 0; k < 4 && !p->engineIdle; ++k)
		block.run (p.p);
	ASSERT_TRUE (p->engineIdle);
}

// Every parameter's change wakes the engine in the block that delivers it;
// those with nothing to glide or fade go back to sleep in the next block.
TEST (Idle, EveryParameterWakesIt)
{
	for (ParamID id = NQ::kLevelId; id <= NQ::kLPCutId; ++id)
	{
		SCOPED_TRACE ("parameter " + std::to_string (id));
		Prepared p (shortHall (), kSample64);
		StereoBlock<double> block (256);
		runUntilIdle (p, block);
		hostkit::ParamChanges changes;
		changes.add (id, 0.123);
		block.run (p.p, &changes);
		EXPECT_FALSE (p->engineIdle);
		// A glide or a fade runs to its end, then the engine idles again.
		for (int k = 0; k < 200 && !p->engineIdle; ++k)
			block.run (p.p);
		EXPECT_TRUE (p->engineIdle);
		// The same value again is no change: it stays idle.
		block.run (p.p, &changes);
		EXPECT_TRUE (p->engineIdle);
	}
}

// A storm of automation while idle (every parameter, many points a block, the
// same value again and again, values out of range): each block that changes
// something wakes the engine and the output stays within the bound of today's.
TEST (Idle, AParameterStormWhileIdleStaysWithinTheBound)
{
	Prepared p (shortHall (), kSample64), today (shortHall (), kSample64);
	StereoBlock<double> block (64);
	runUntilIdle (p, block);
	for (int k = 0; k < 4; ++k)
	{
		double l, r;
		for (int32 i = 0; i < 64; ++i)
			today->renderSample (0.0, 0.0, l, r);
	}
	std::mt19937 rng (11);
	std::uniform_real_distribution<double> unit (-0.2, 1.2);
	double largest = 0.0;
	for (int blk = 0; blk < 2000; ++blk)
	{
		hostkit::ParamChanges changes;
		if (blk < 1500)
			for (ParamID id = NQ::kLevelId; id <= NQ::kLPCutId; ++id)
				for (int32 point = 0; point < 3; ++point)
					changes.add (id, blk % 7 == 0 ? 0.5 : unit (rng), point * 20);
		block.run (p.p, &changes);
		for (int32 i = 0; i < changes.getParameterCount (); ++i)
		{
			IParamValueQueue* q = changes.getParameterData (i);
			int32 offset;
			ParamValue value;
			q->getPoint (q->getPointCount () - 1, offset, value);
			today->plugState.normValue[q->getParameterId () - 1] = value;
			today->mapParameters (false);
		}
		for (int32 k = 0; k < 64; ++k)
		{
			double l, r;
			today->renderSample (0.0, 0.0, l, r);
			ASSERT_TRUE (std::isfinite (block.outL[static_cast<size_t> (k)]));
			largest = std::max ({largest, std::fabs (block.outL[static_cast<size_t> (k)] - l),
			                     std::fabs (block.outR[static_cast<size_t> (k)] - r)});
		}
	}
	EXPECT_LT (largest, NQ::kIdleOutputBound);
	EXPECT_TRUE (p->engineIdle) << "idle again once the storm is over and the fades have run";
}

// A host may flag a channel silent and leave anything in its buffer: the flag
// wins, on either channel, asleep or awake; and with no sound at all a bypassed
// block is zeros and says so.
TEST (Idle, InputSilenceFlagsWinOverWhatTheBuffersHold)
{
	const double garbage[] = {0.7, -1e30, std::numeric_limits<double>::quiet_NaN ()};
	for (const uint64 flags : {uint64 (1), uint64 (2), uint64 (3)})
	{
		SCOPED_TRACE ("flags " + std::to_string (flags));
		Prepared flagged (shortHall (), kSample32), clean (shortHall (), kSample32);
		StereoBlock<float> a (100), b (100);
		std::mt19937 rng (7);
		std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
		for (int blk = 0; blk < 1500; ++blk)
		{
			const bool sound = blk < 20;
			for (size_t k = 0; k < 100; ++k)
			{
				const float l = sound ? noise (rng) : 0.f, r = sound ? noise (rng) : 0.f;
				const float g = static_cast<float> (garbage[(k + static_cast<size_t> (blk)) % 3]);
				a.inL[k] = (flags & 1) ? g : l;
				a.inR[k] = (flags & 2) ? g : r;
				b.inL[k] = (flags & 1) ? 0.f : l;
				b.inR[k] = (flags & 2) ? 0.f : r;
			}
			a.inBus.silenceFlags = flags;
			a.run (flagged.p);
			b.run (clean.p);
			ASSERT_EQ (std::memcmp (a.outL.data (), b.outL.data (), 400), 0) << "block " << blk;
			ASSERT_EQ (std::memcmp (a.outR.data (), b.outR.data (), 400), 0) << "block " << blk;
			ASSERT_EQ (a.outBus.silenceFlags, b.outBus.silenceFlags);
		}
		EXPECT_TRUE (flagged->engineIdle);
	}

	Prepared bypassed (shortHall (), kSample64);
	hostkit::ParamChanges bypass;
	bypass.add (NQ::kBypassId, 1.0);
	StereoBlock<double> block (64);
	std::fill (block.inL.begin (), block.inL.end (), 0.5);
	std::fill (block.inR.begin (), block.inR.end (), 0.25);
	block.inBus.silenceFlags = 1;
	block.outBus.silenceFlags = 0;
	block.run (bypassed.p, &bypass);
	EXPECT_EQ (block.outBus.silenceFlags, 1u);
	EXPECT_EQ (block.outL[10], 0.0);
	EXPECT_EQ (block.outR[10], 0.25);
}

// A new rate while idle; and input that is not a number or infinite, which
// the engine takes as silence, keeps it idle.
TEST (Idle, RateChangesAndNonFiniteInputWhileIdle)
{
	Prepared p (shortHall (), kSample64);
	StereoBlock<double> block (32);
	runUntilIdle (p, block);
	p->setActive (false);
	ProcessSetup setup{kRealtime, kSample64, 4096, 96000.0};
	p->setupProcessing (setup);
	p->setActive (true);
	runUntilIdle (p, block);

	std::fill (block.inL.begin (), block.inL.end (), std::numeric_limits<double>::quiet_NaN ());
	std::fill (block.inR.begin (), block.inR.end (), -std::numeric_limits<double>::infinity ());
	block.run (p.p);
	EXPECT_TRUE (p->engineIdle);
	EXPECT_EQ (block.outBus.silenceFlags, 3u);
	for (size_t k = 0; k < block.outL.size (); ++k)
		EXPECT_TRUE (block.outL[k] == 0.0 && block.outR[k] == 0.0);
}

} // namespace
