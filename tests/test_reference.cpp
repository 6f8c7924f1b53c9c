// The engine against a literal per-sample recomputation of every coefficient:
// whatever the engine caches, and whichever instruction set its block path
// runs on, its output must be the same to the last bit.
#include "engine_probe.h"
#include "plugparamtable.h"
#include "reference_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace nqtest;

namespace
{

struct Scenario
{
	double rate;
	int changeEveryBlocks; // sparse changes let the glides come fully to rest
	int32 blockSize;
};

void PrintTo (const Scenario& c, std::ostream* os)
{
	*os << c.rate << " Hz, a change every " << c.changeEveryBlocks << " blocks of " << c.blockSize;
}

class ReferenceMatch : public testing::TestWithParam<Scenario>
{
};

struct Block
{
	ParamID id; // 0: no change
	double value;
	std::vector<double> inL, inR;
};

TEST_P (ReferenceMatch, EveryKindOfParameterChange)
{
	const double rate = GetParam ().rate;
	const int every = GetParam ().changeEveryBlocks;
	const int32 blockSize = GetParam ().blockSize;
	double start[8];
	for (int i = 0; i < 8; ++i)
		start[i] = NQ::kParamTable[i + 1].startNorm;

	// The literal engine renders the scenario once.
	ReferenceEngine ref (rate, start);
	std::mt19937 rng (static_cast<unsigned> (rate));
	std::uniform_real_distribution<double> unit (0.0, 1.0);
	std::uniform_int_distribution<int> pick (1, 8);
	const int blocks = static_cast<int> (rate * (every > 100 ? 20 : 6) / blockSize);
	std::vector<Block> script (static_cast<size_t> (blocks));
	std::vector<double> expected;
	int64_t n = 0;
	for (int b = 0; b < blocks; ++b)
	{
		Block& blk = script[static_cast<size_t> (b)];
		blk.id = 0;
		// Changes of every parameter, Predelay and Size (fades) included; some
		// land mid-fade, some are 0 (the mapping's special case).
		if (b % every == 3)
		{
			blk.id = static_cast<ParamID> (pick (rng));
			blk.value = b % 5 == 0 ? 0.0 : unit (rng);
			ref.norm[blk.id - 1] = blk.value;
			ref.map (false);
		}
		// Bursts of noise, then silence, so tails and glides both show.
		for (int32 k = 0; k < blockSize; ++k, ++n)
		{
			const bool burst = (n / 4096) % 5 == 0;
			blk.inL.push_back (burst ? unit (rng) - 0.5 : 0.0);
			blk.inR.push_back (burst ? unit (rng) - 0.5 : 0.0);
			double l, r;
			ref.render (blk.inL.back (), blk.inR.back (), l, r);
			expected.push_back (l);
			expected.push_back (r);
		}
	}

	for (int i = 0; i < static_cast<int> (NQ::EngineIsa::count); ++i)
	{
		const auto isa = static_cast<NQ::EngineIsa> (i);
		if (!NQ::engineIsaSupported (isa))
			continue;
		ProbeHolder p (rate);
		ASSERT_TRUE (p->useEngineIsa (isa));
		hostkit::ParamChanges changes;
		StereoBlock<double> block (blockSize);
		size_t at = 0;
		for (int b = 0; b < blocks; ++b)
		{
			const Block& blk = script[static_cast<size_t> (b)];
			changes.clear ();
			if (blk.id != 0)
				changes.add (blk.id, blk.value);
			std::copy (blk.inL.begin (), blk.inL.end (), block.inL.begin ());
			std::copy (blk.inR.begin (), blk.inR.end (), block.inR.begin ());
			block.run (p.p, &changes);
			for (int32 k = 0; k < blockSize; ++k, at += 2)
			{
				ASSERT_EQ (block.outL[static_cast<size_t> (k)], expected[at])
				    << "instruction set " << i << " block " << b << " frame " << k;
				ASSERT_EQ (block.outR[static_cast<size_t> (k)], expected[at + 1])
				    << "instruction set " << i << " block " << b << " frame " << k;
			}
		}
	}
}

// The engine's own elementary functions against the C library's, through the
// whole literal engine: every kind of change, fades and glides included. The
// renders agree to 1e-12 of their peak, far below anything audible.
TEST (ReferenceMath, OwnFunctionsChangeNothingAudible)
{
	for (const double rate : {44100.0, 96000.0})
	{
		double start[8];
		for (int i = 0; i < 8; ++i)
			start[i] = NQ::kParamTable[i + 1].startNorm;
		ReferenceEngineWith<EngineMath> own (rate, start);
		ReferenceEngineWith<LibraryMath> library (rate, start);
		std::mt19937 rng (static_cast<unsigned> (rate) + 1);
		std::uniform_real_distribution<double> unit (0.0, 1.0);
		std::uniform_int_distribution<int> pick (1, 8);
		double peak = 0.0, worst = 0.0;
		const int blocks = static_cast<int> (rate * 8 / 256);
		for (int b = 0; b < blocks; ++b)
		{
			if (b % 7 == 3)
			{
				const int id = pick (rng);
				const double value = b % 5 == 0 ? 0.0 : unit (rng);
				own.norm[id - 1] = library.norm[id - 1] = value;
				own.map (false);
				library.map (false);
			}
			for (int k = 0; k < 256; ++k)
			{
				const bool burst = (b / 16) % 5 == 0;
				const double inL = burst ? unit (rng) - 0.5 : 0.0, inR = burst ? unit (rng) - 0.5 : 0.0;
				double l1, r1, l2, r2;
				own.render (inL, inR, l1, r1);
				library.render (inL, inR, l2, r2);
				peak = std::max ({peak, std::fabs (l1), std::fabs (r1)});
				worst = std::max ({worst, std::fabs (l1 - l2), std::fabs (r1 - r2)});
			}
		}
		std::printf ("%g Hz: peak %.6f, largest difference %.3e (%.3e of the peak)\n", rate, peak, worst,
		             worst / peak);
		EXPECT_GT (peak, 0.01);
		EXPECT_LE (worst, 1e-12 * peak) << rate << " Hz";
	}
}

INSTANTIATE_TEST_SUITE_P (Rates, ReferenceMatch,
                          testing::Values (Scenario{44100.0, 7, 256}, Scenario{96000.0, 7, 256},
                                           Scenario{48000.0, 300, 256}, Scenario{44100.0, 40, 37},
                                           Scenario{48000.0, 3, 1024}));

} // namespace
