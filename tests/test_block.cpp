// The block path against renderSample, the definition of one sample: every
// instruction set this processor runs, at every sample size, for block sizes
// that cut runs, fades and ring wraps at every kind of place, through glides,
// structural changes, automation, non-finite input and settled stretches. At
// 1000 Hz the early allpasses are a few samples long, so runs are too.
#include "engine/engine_gains.h"
#include "engine/engine_math.h"
#include "engine_probe.h"
#include "plugids.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>

using namespace nqtest;
using NQ::EngineIsa;

namespace
{

const char* isaName (EngineIsa isa)
{
	static const char* names[] = {"scalar", "sse2", "avx2", "avx512"};
	return names[static_cast<int> (isa)];
}

struct Change
{
	int64_t frame; // delivered with the first block that starts at or after it
	ParamID id;
	double value;
};

/** A fixed, seeded automation: a change every 60-120 ms for the first second
    (some to 0, the mapping's special case; Predelay and Size among them, so
    fades start, are interrupted and end inside blocks), then a long quiet in
    which every glide settles, then one more change. */
struct Script
{
	std::vector<Change> changes;
	std::vector<double> inL, inR;

	Script (double rate, double seconds)
	{
		std::mt19937 rng (static_cast<unsigned> (rate));
		std::uniform_real_distribution<double> unit (0.0, 1.0);
		std::uniform_int_distribution<int> pick (1, 8);
		for (double t = 0.01; t < 1.0; t += 0.06 + 0.06 * unit (rng))
		{
			const int id = pick (rng);
			changes.push_back ({static_cast<int64_t> (t * rate), static_cast<ParamID> (id),
			                    unit (rng) < 0.2 ? 0.0 : unit (rng)});
		}
		changes.push_back ({static_cast<int64_t> ((seconds - 0.2) * rate), NQ::kMixId, 0.9});

		const auto frames = static_cast<size_t> (seconds * rate);
		inL.resize (frames);
		inR.resize (frames);
		for (size_t k = 0; k < frames; ++k)
		{
			// Bursts of noise and silences, so tails and the silent state both show.
			const bool burst = (k / static_cast<size_t> (rate * 0.15)) % 3 == 0;
			inL[k] = burst ? unit (rng) - 0.5 : 0.0;
			inR[k] = burst ? unit (rng) - 0.5 : 0.0;
		}
		// A few non-finite samples, which enter as silence.
		inL[frames / 3] = std::numeric_limits<double>::quiet_NaN ();
		inR[frames / 2] = std::numeric_limits<double>::infinity ();
	}
};

/** renderSample frame by frame, with the changes of each block mapped first,
    as process() takes them in. */
template <typename Sample> std::vector<Sample> renderPerSample (const Script& s, double rate, int32 blockSize)
{
	ProbeHolder p (rate, true, sizeof (Sample) == 8 ? kSample64 : kSample32);
	std::vector<Sample> out (2 * s.inL.size ());
	size_t next = 0;
	for (size_t at = 0; at < s.inL.size (); at += static_cast<size_t> (blockSize))
	{
		for (; next < s.changes.size () && s.changes[next].frame <= static_cast<int64_t> (at); ++next)
		{
			p->plugState.normValue[s.changes[next].id - 1] = s.changes[next].value;
			p->mapParameters (false);
		}
		const size_t end = std::min (s.inL.size (), at + static_cast<size_t> (blockSize));
		for (size_t k = at; k < end; ++k)
		{
			double l, r;
			p->renderSample (static_cast<double> (static_cast<Sample> (s.inL[k])),
			                 static_cast<double> (static_cast<Sample> (s.inR[k])), l, r);
			out[2 * k] = static_cast<Sample> (l);
			out[2 * k + 1] = static_cast<Sample> (r);
		}
	}
	return out;
}

/** The same through process(), on the given instruction set. */
template <typename Sample>
std::vector<Sample> renderBlocks (const Script& s, double rate, int32 blockSize, EngineIsa isa)
{
	ProbeHolder p (rate, true, sizeof (Sample) == 8 ? kSample64 : kSample32);
	EXPECT_TRUE (p->useEngineIsa (isa));
	std::vector<Sample> out (2 * s.inL.size ());
	hostkit::ParamChanges changes;
	StereoBlock<Sample> block (blockSize);
	size_t next = 0;
	for (size_t at = 0; at < s.inL.size (); at += static_cast<size_t> (blockSize))
	{
		changes.clear ();
		for (; next < s.changes.size () && s.changes[next].frame <= static_cast<int64_t> (at); ++next)
			changes.add (s.changes[next].id, s.changes[next].value);
		const auto n = static_cast<int32> (std::min (s.inL.size () - at, static_cast<size_t> (blockSize)));
		block.data.numSamples = n;
		for (int32 k = 0; k < n; ++k)
		{
			block.inL[static_cast<size_t> (k)] = static_cast<Sample> (s.inL[at + static_cast<size_t> (k)]);
			block.inR[static_cast<size_t> (k)] = static_cast<Sample> (s.inR[at + static_cast<size_t> (k)]);
		}
		block.run (p.p, &changes);
		for (int32 k = 0; k < n; ++k)
		{
			out[2 * (at + static_cast<size_t> (k))] = block.outL[static_cast<size_t> (k)];
			out[2 * (at + static_cast<size_t> (k)) + 1] = block.outR[static_cast<size_t> (k)];
		}
	}
	return out;
}

template <typename Sample> size_t firstDifference (const std::vector<Sample>& a, const std::vector<Sample>& b)
{
	for (size_t k = 0; k < a.size (); ++k)
		if (std::memcmp (&a[k], &b[k], sizeof (Sample)) != 0)
			return k / 2;
	return a.size ();
}

struct BlockCase
{
	double rate;
	int32 blockSize;
	bool wide; // 64-bit samples
};

void PrintTo (const BlockCase& c, std::ostream* os)
{
	*os << c.rate << " Hz, blocks of " << c.blockSize << (c.wide ? ", 64-bit" : ", 32-bit");
}

class BlockPath : public testing::TestWithParam<BlockCase>
{
};

template <typename Sample> void expectEveryIsaMatches (const BlockCase& c)
{
	const Script script (c.rate, 2.6);
	const std::vector<Sample> reference = renderPerSample<Sample> (script, c.rate, c.blockSize);
	for (EngineIsa isa : supportedIsas ())
	{
		const std::vector<Sample> out = renderBlocks<Sample> (script, c.rate, c.blockSize, isa);
		EXPECT_EQ (firstDifference (out, reference), reference.size ())
		    << isaName (isa) << ": first frame that differs from renderSample";
	}
}

TEST_P (BlockPath, EveryInstructionSetMatchesRenderSampleBitForBit)
{
	if (GetParam ().wide)
		expectEveryIsaMatches<double> (GetParam ());
	else
		expectEveryIsaMatches<float> (GetParam ());
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, BlockPath,
                          testing::Values (BlockCase{44100.0, 1, true}, BlockCase{44100.0, 7, false},
                                           BlockCase{48000.0, 512, true}, BlockCase{48000.0, 4096, false},
                                           BlockCase{96000.0, 333, true}, BlockCase{192000.0, 4096, true},
                                           BlockCase{22050.0, 256, false}, BlockCase{8000.0, 61, true},
                                           BlockCase{1000.0, 100, true}),
                          [] (const testing::TestParamInfo<BlockCase>& info)
                          {
	                          const BlockCase& c = info.param;
	                          return std::to_string (static_cast<int> (c.rate)) + "Hz_" +
	                                 std::to_string (c.blockSize) + (c.wide ? "_64bit" : "_32bit");
                          });

// The glide kernel against the smoothers' own steps, written out one at a
// time: with a quick pole, glides from distances of 1 down to a few ulps
// settle at every place within the kernel's chunks, from the start of a run
// or from its middle, with Diffusion gliding or resting (its early gains then
// copied, not computed).
TEST (BlockPath, GlideKernelStopsAtTheStepThatSettles)
{
	constexpr double kTime1 = 4.771, kTime2 = 3.595;
	auto gainsOf = [] (double diffusion, double& g1, double& g2)
	{
		NQ::Lane1 a, b;
		NQ::earlyApGains (NQ::Lane1{diffusion}, kTime1, kTime2, a, b);
		g1 = a.v;
		g2 = b.v;
	};
	for (EngineIsa isa : supportedIsas ())
		for (int32 from : {0, 5, 60})
			for (int e = 0; e <= 53; ++e)
				for (bool diffusionRests : {false, true})
				{
					const double distance = std::ldexp (1.0, -e);
					NQ::GlideJob job{};
					job.mixTo = 0.3;
					job.diffusionTo = 0.6;
					job.levelTo = 1.7;
					job.feed = 0.375;
					job.pole = 0.625;
					job.fade = 1.0;
					job.time1 = kTime1;
					job.time2 = kTime2;
					job.mix = 0.3 + distance;
					job.diffusion = diffusionRests ? 0.6 : 0.6 - 0.5 * distance;
					job.level = 1.7 - distance;
					job.cachedDiffusion = job.diffusion;
					gainsOf (job.diffusion, job.gain1, job.gain2);
					job.from = from;
					job.to = NQ::kMaxRunFrames;
					auto controls = std::make_unique<NQ::RunControls> ();
					job.controls = controls.get ();
					NQ::GlideJob out = job;
					const int32 k = NQ::runKernelsFor (isa).glide (out);

					// One step at a time, as the processor's own control step takes them.
					double mix = job.mix, diffusion = job.diffusion, level = job.level;
					double cached = job.cachedDiffusion;
					bool settled = false;
					int32 j = from;
					const std::string where = std::string (isaName (isa)) + ", from " +
					                          std::to_string (from) + ", distance 2^-" + std::to_string (e) +
					                          (diffusionRests ? ", Diffusion resting" : "");
					for (; j < job.to && !settled; ++j)
					{
						const double mixBefore = mix, diffusionBefore = diffusion, levelBefore = level;
						mix = job.mixTo * job.feed + job.pole * mix;
						diffusion = job.diffusionTo * job.feed + job.pole * diffusion;
						level = job.levelTo * job.feed + job.pole * level;
						settled = mix == mixBefore && diffusion == diffusionBefore && level == levelBefore;
						if (!settled && diffusion != cached)
							cached = diffusion;
						double g1, g2;
						gainsOf (diffusion, g1, g2);
						const NQ::RunControls& c = *controls;
						ASSERT_EQ (c.mix[j], mix) << where << ", frame " << j;
						ASSERT_EQ (c.level[j], level) << where << ", frame " << j;
						ASSERT_EQ (c.groupAGain[j], diffusion) << where << ", frame " << j;
						ASSERT_EQ (c.earlyApGain1[j], g1) << where << ", frame " << j;
						ASSERT_EQ (c.earlyApGain2[j], g2) << where << ", frame " << j;
						ASSERT_EQ (c.dryGain[j], 1.0 - mix) << where << ", frame " << j;
						ASSERT_EQ (c.groupBGain[j], 1.3 - diffusion * 0.3) << where << ", frame " << j;
					}
					EXPECT_EQ (k, j) << where;
					EXPECT_EQ (out.settled, settled) << where;
					EXPECT_EQ (out.mix, mix) << where;
					EXPECT_EQ (out.diffusion, diffusion) << where;
					EXPECT_EQ (out.level, level) << where;
					EXPECT_EQ (out.cachedDiffusion, cached) << where;
				}
}

// The elementary functions' wide forms against their scalar forms, bit for
// bit: over the engine's ranges, random arguments, and the values where the
// reductions change step. Lengths that are not multiples of a lane width run
// the remainders too.
TEST (BlockPath, MathFunctionsGiveTheScalarBitsOnEveryInstructionSet)
{
	std::mt19937_64 rng (11);
	std::uniform_real_distribution<double> unit (0.0, 1.0);
	const int n = 4099;
	std::vector<double> a (n), b (n), c (n), w (n), x (n);
	for (int i = 0; i < n; ++i)
	{
		a[static_cast<size_t> (i)] = -40.0 + 43.0 * unit (rng);                          // 10^y and e^x
		b[static_cast<size_t> (i)] = i % 2 ? 0.05 + unit (rng) : 1e4 + 2e5 * unit (rng); // bases
		c[static_cast<size_t> (i)] = i % 2 ? -16.0 * unit (rng) : 0.3333333333333333;    // exponents
		w[static_cast<size_t> (i)] = 3.1 * unit (rng);                                   // angles
		x[static_cast<size_t> (i)] = 1e-6 + unit (rng);                                  // Diffusion
	}
	const double specials[] = {0.0,
	                           -0.0,
	                           1.0,
	                           -1.0,
	                           0.5,
	                           -0.5,
	                           0.7853981633974483,
	                           1.5707963267948966,
	                           2.356194490192345,
	                           3.141592653589793,
	                           0.34657359027997264,
	                           -330.0,
	                           -1e300,
	                           -std::numeric_limits<double>::infinity ()};
	for (size_t i = 0; i < std::size (specials); ++i)
		a[i] = w[i] = specials[i];
	x[0] = 0.0; // Diffusion 0: both gains 0
	x[1] = 1.0;

	auto run = [&] (const NQ::RunKernels& k, std::vector<std::vector<double>>& out)
	{
		out.assign (9, std::vector<double> (n));
		k.math.exp10 (a.data (), out[0].data (), n);
		k.math.exp (a.data (), out[1].data (), n);
		k.math.pow (b.data (), c.data (), out[2].data (), n);
		k.math.sin (w.data (), out[3].data (), n);
		k.math.cos (w.data (), out[4].data (), n);
		k.earlyGains (x.data (), n, 4.771, 3.595, out[5].data (), out[6].data ());
		k.lateDamping (x.data (), 1784.780622, 0.295, out[7].data (), out[8].data (), n);
	};
	std::vector<std::vector<double>> scalar, wide;
	run (NQ::runKernelsFor (EngineIsa::scalar), scalar);
	for (int i = 0; i < n; ++i)
	{
		// The scalar kernels are the functions of engine_math.h, value by value.
		const double y = NQ::mathExp10 (a[static_cast<size_t> (i)]);
		ASSERT_EQ (std::memcmp (&scalar[0][static_cast<size_t> (i)], &y, sizeof y), 0) << i;
	}
	EXPECT_EQ (scalar[5][0], 0.0);
	EXPECT_EQ (scalar[6][0], 0.0);
	for (EngineIsa isa : supportedIsas ())
	{
		run (NQ::runKernelsFor (isa), wide);
		for (size_t f = 0; f < wide.size (); ++f)
			EXPECT_EQ (std::memcmp (wide[f].data (), scalar[f].data (), sizeof (double) * n), 0)
			    << isaName (isa) << ": function " << f << " differs from the scalar form";
	}
}

TEST (BlockPath, ScalarAndSse2AreAlwaysAvailable)
{
	EXPECT_TRUE (NQ::engineIsaSupported (EngineIsa::scalar));
	EXPECT_TRUE (NQ::engineIsaSupported (EngineIsa::sse2));
	ProbeHolder p;
	EXPECT_EQ (p->engineIsa, NQ::widestEngineIsa ()) << "activation picks the widest path";
}

} // namespace
