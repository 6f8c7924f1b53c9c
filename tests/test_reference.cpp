// The engine against a literal per-sample recomputation of every coefficient:
// whatever the engine caches, its output must be the same to the last bit.
#include "engine_probe.h"
#include "plugparamtable.h"
#include "reference_engine.h"

#include <gtest/gtest.h>
#include <random>

using namespace nqtest;

namespace
{

struct Scenario
{
	double rate;
	int changeEveryBlocks; // sparse changes let the glides come fully to rest
};

class ReferenceMatch : public testing::TestWithParam<Scenario>
{
};

TEST_P (ReferenceMatch, EveryKindOfParameterChange)
{
	const double rate = GetParam ().rate;
	const int every = GetParam ().changeEveryBlocks;
	double start[8];
	for (int i = 0; i < 8; ++i)
		start[i] = NQ::kParamTable[i + 1].startNorm;
	ReferenceEngine ref (rate, start);
	ProbeHolder p (rate);

	std::mt19937 rng (static_cast<unsigned> (rate));
	std::uniform_real_distribution<double> unit (0.0, 1.0);
	std::uniform_int_distribution<int> pick (1, 8);
	const int32 blockSize = 256;
	const int blocks = static_cast<int> (rate * (every > 100 ? 20 : 6) / blockSize);
	hostkit::ParamChanges changes;
	StereoBlock<double> block (blockSize);
	int64_t n = 0;
	for (int b = 0; b < blocks; ++b)
	{
		changes.clear ();
		// Changes of every parameter, Predelay and Size (fades) included; some
		// land mid-fade, some are 0 (the mapping's special case).
		if (b % every == 3)
		{
			const int id = pick (rng);
			double v = unit (rng);
			if (b % 5 == 0)
				v = 0.0;
			changes.add (static_cast<ParamID> (id), v);
			ref.norm[id - 1] = v;
			ref.map (false);
		}
		// Bursts of noise, then silence, so tails and glides both show.
		for (int32 k = 0; k < blockSize; ++k, ++n)
		{
			const bool burst = (n / 4096) % 5 == 0;
			block.inL[static_cast<size_t> (k)] = burst ? unit (rng) - 0.5 : 0.0;
			block.inR[static_cast<size_t> (k)] = burst ? unit (rng) - 0.5 : 0.0;
		}
		block.run (p.p, &changes);
		for (int32 k = 0; k < blockSize; ++k)
		{
			double l, r;
			ref.render (block.inL[static_cast<size_t> (k)], block.inR[static_cast<size_t> (k)], l, r);
			ASSERT_EQ (block.outL[static_cast<size_t> (k)], l) << "block " << b << " frame " << k;
			ASSERT_EQ (block.outR[static_cast<size_t> (k)], r) << "block " << b << " frame " << k;
		}
	}
}

INSTANTIATE_TEST_SUITE_P (Rates, ReferenceMatch,
                          testing::Values (Scenario{44100.0, 7}, Scenario{96000.0, 7},
                                           Scenario{48000.0, 300}));

} // namespace
