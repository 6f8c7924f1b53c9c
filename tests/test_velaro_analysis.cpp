// The decay analysis of the velaro tool, against signals whose decay is
// known in closed form.
#include "analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using velaro::analyzeDecay;
using velaro::decayTime;
using velaro::energyDecayCurveDb;
using velaro::OctaveBandFilter;

/** Deterministic white noise in [-1, 1). */
class Noise
{
public:
	explicit Noise (uint64_t seed) : engine (seed) {}
	double next () { return static_cast<double> (engine () >> 11) * 0x1.0p-52 - 1.0; }

private:
	std::mt19937_64 engine;
};

/** Amplitude envelope whose energy falls by 60 dB every t60 seconds. */
double envelope (double t, double t60)
{
	return std::pow (10.0, -3.0 * t / t60);
}

/** One decaying tone at each band's mid frequency, from `delayS` on: every
    band sees an exact exponential decay, with nothing random in it. */
std::vector<double> decayingTones (double t60, double rate, double lengthS, double delayS = 0.0)
{
	std::vector<double> h (static_cast<size_t> (lengthS * rate), 0.0);
	const auto start = static_cast<size_t> (delayS * rate);
	for (size_t i = start; i < h.size (); ++i)
	{
		const double t = static_cast<double> (i - start) / rate;
		for (double f : velaro::kOctaveBandsHz)
			h[i] += std::sin (2.0 * std::numbers::pi * f * t);
		h[i] *= envelope (t, t60);
	}
	return h;
}

/** Decaying noise, like a reverb's tail. */
std::vector<double> decayingNoise (double t60, double rate, double lengthS, uint64_t seed)
{
	Noise noise (seed);
	std::vector<double> h (static_cast<size_t> (lengthS * rate));
	for (size_t i = 0; i < h.size (); ++i)
		h[i] = noise.next () * envelope (static_cast<double> (i) / rate, t60);
	return h;
}

/** Steady-state gain of the filter for a sine, from the RMS after the start-up. */
double sineGain (double midHz, double rate, double freqHz)
{
	OctaveBandFilter filter (midHz, rate);
	const auto settle = static_cast<size_t> (rate);      // 1 s for the transient
	const auto measure = static_cast<size_t> (2 * rate); // whole periods do not matter over 2 s
	double inSum = 0.0, outSum = 0.0;
	for (size_t i = 0; i < settle + measure; ++i)
	{
		const double x = std::sin (2.0 * std::numbers::pi * freqHz * static_cast<double> (i) / rate);
		const double y = filter.process (x);
		if (i >= settle)
		{
			inSum += x * x;
			outSum += y * y;
		}
	}
	return std::sqrt (outSum / inSum);
}

//------------------------------------------------------------------------
TEST (OctaveBandFilter, UnitGainAtMidAndHalfPowerAtTheBandEdges)
{
	for (double rate : {44100.0, 48000.0, 96000.0})
		for (double mid : velaro::kOctaveBandsHz)
		{
			SCOPED_TRACE (testing::Message () << mid << " Hz at " << rate << " Hz");
			ASSERT_TRUE (OctaveBandFilter (mid, rate).usable ());
			EXPECT_NEAR (sineGain (mid, rate, mid), 1.0, 0.005);
			EXPECT_NEAR (sineGain (mid, rate, mid / std::numbers::sqrt2), std::numbers::sqrt2 / 2.0, 0.005);
			EXPECT_NEAR (sineGain (mid, rate, mid * std::numbers::sqrt2), std::numbers::sqrt2 / 2.0, 0.005);
			// A sixth-order band-pass: an octave outside the band is more than 30 dB down.
			EXPECT_LT (sineGain (mid, rate, mid / (2.0 * std::numbers::sqrt2)), 0.0316);
			if (mid * 2.0 * std::numbers::sqrt2 < 0.45 * rate)
			{
				EXPECT_LT (sineGain (mid, rate, mid * 2.0 * std::numbers::sqrt2), 0.0316);
			}
		}
}

TEST (OctaveBandFilter, BandTooCloseToNyquistIsNotMeasured)
{
	EXPECT_FALSE (OctaveBandFilter (8000.0, 16000.0).usable ());
	EXPECT_TRUE (OctaveBandFilter (4000.0, 16000.0).usable ());

	const auto analysis = analyzeDecay ({decayingTones (1.0, 16000.0, 2.0)}, 16000.0);
	ASSERT_EQ (analysis.bands.size (), 7u);
	EXPECT_FALSE (analysis.bands.back ().t30.has_value ());
	EXPECT_TRUE (analysis.bands.back ().edcDb.empty ());
	EXPECT_TRUE (analysis.bands[5].t30.has_value ());
}

TEST (EnergyDecayCurve, GeometricEnergyMatchesItsClosedForm)
{
	// Energy r^k for k < L integrates backwards to (r^n - r^L) / (1 - r).
	const double r = 0.999;
	const size_t length = 20000;
	std::vector<double> energy (length);
	for (size_t k = 0; k < length; ++k)
		energy[k] = std::pow (r, static_cast<double> (k));
	const auto edc = energyDecayCurveDb (energy);
	const double total = (1.0 - std::pow (r, static_cast<double> (length))) / (1.0 - r);
	for (size_t n : {size_t (0), size_t (1), size_t (500), size_t (5000), size_t (15000), length - 1})
	{
		const double exact =
		    10.0 *
		    std::log10 ((std::pow (r, static_cast<double> (n)) - std::pow (r, static_cast<double> (length))) /
		                (1.0 - r) / total);
		EXPECT_NEAR (edc[n], exact, 1e-9) << n;
	}
}

TEST (EnergyDecayCurve, StartsAtZeroDecibelsFromTheGivenIndex)
{
	const std::vector<double> energy{5.0, 5.0, 1.0, 0.5, 0.5};
	const auto edc = energyDecayCurveDb (energy, 2);
	EXPECT_EQ (edc[0], 0.0);
	EXPECT_EQ (edc[1], 0.0);
	EXPECT_EQ (edc[2], 0.0);
	EXPECT_NEAR (edc[3], 10.0 * std::log10 (0.5), 1e-12);
	EXPECT_NEAR (edc[4], 10.0 * std::log10 (0.25), 1e-12);
}

TEST (DecayTime, FitsOnlyTheEvaluationRange)
{
	// Flat at 0 dB for 0.1 s, a step down to -5 dB, then exactly 30 dB per second:
	// T30 and T20 see only the straight part (T = 2 s); EDT sees the step too,
	// which makes the early decay look faster.
	const double rate = 1000.0;
	std::vector<double> edc;
	for (int i = 0; i < 100; ++i)
		edc.push_back (0.0);
	for (int i = 0; i < 3000; ++i)
		edc.push_back (-5.0 - 30.0 * i / rate);
	EXPECT_NEAR (*decayTime (edc, rate, -5.0, -35.0), 2.0, 1e-9);
	EXPECT_NEAR (*decayTime (edc, rate, -5.0, -25.0), 2.0, 1e-9);
	EXPECT_LT (*decayTime (edc, rate, 0.0, -10.0), 1.5);
}

TEST (DecayTime, CurveThatNeverReachesTheEndLevelHasNoValue)
{
	std::vector<double> edc;
	for (int i = 0; i < 1000; ++i)
		edc.push_back (-30.0 * i / 1000.0); // ends at -30 dB
	EXPECT_FALSE (decayTime (edc, 1000.0, -5.0, -35.0).has_value ());
	EXPECT_TRUE (decayTime (edc, 1000.0, -5.0, -25.0).has_value ());
	EXPECT_FALSE (decayTime ({}, 1000.0, -5.0, -35.0).has_value ());
	EXPECT_FALSE (decayTime (std::vector<double> (100, 0.0), 1000.0, -5.0, -35.0).has_value ());
}

//------------------------------------------------------------------------
struct KnownDecay
{
	double t60;
	double rate;
};

void PrintTo (const KnownDecay& c, std::ostream* os)
{
	*os << "T60 " << c.t60 << " s at " << c.rate << " Hz";
}

class ExponentialDecay : public testing::TestWithParam<KnownDecay>
{
};

TEST_P (ExponentialDecay, EveryBandReportsTheKnownDecayTime)
{
	const auto [t60, rate] = GetParam ();
	// Long enough that the cut-off lies below -100 dB.
	const double lengthS = t60 * 100.0 / 60.0 + 0.5;
	const auto analysis = analyzeDecay ({decayingTones (t60, rate, lengthS)}, rate);
	ASSERT_EQ (analysis.bands.size (), 7u);
	for (const auto& band : analysis.bands)
	{
		SCOPED_TRACE (testing::Message () << band.midHz << " Hz");
		ASSERT_TRUE (band.t30 && band.t20 && band.edt);
		EXPECT_NEAR (*band.t30, t60, 0.002 * t60);
		EXPECT_NEAR (*band.t20, t60, 0.002 * t60);
		// The band filters' build-up shows in the first 10 dB of short decays.
		EXPECT_NEAR (*band.edt, t60, 0.02 * t60);
	}
}

INSTANTIATE_TEST_SUITE_P (Analysis, ExponentialDecay,
                          testing::Values (KnownDecay{0.6, 48000.0}, KnownDecay{1.8, 44100.0},
                                           KnownDecay{4.0, 48000.0}, KnownDecay{8.0, 96000.0}));

TEST (ExponentialDecay, NoiseLikeAReverbTailGivesItsDecayTime)
{
	// Eight channels of independent noise: enough averaging that the random
	// fluctuation of the decay curves stays well inside 2 %.
	for (double t60 : {1.8, 4.0})
	{
		SCOPED_TRACE (t60);
		std::vector<std::vector<double>> channels;
		for (uint64_t seed = 1; seed <= 8; ++seed)
			channels.push_back (decayingNoise (t60, 48000.0, t60 * 100.0 / 60.0 + 0.5, seed));
		const auto analysis = analyzeDecay (channels, 48000.0);
		for (const auto& band : analysis.bands)
		{
			ASSERT_TRUE (band.t30) << band.midHz;
			EXPECT_NEAR (*band.t30, t60, 0.02 * t60) << band.midHz;
		}
	}
}

TEST (ExponentialDecay, OnsetSkipsTheSilenceBeforeTheResponse)
{
	const double rate = 48000.0;
	auto h = decayingTones (2.0, rate, 4.0, 0.08);
	// A faint lead-in 50 dB down does not count as the start.
	Noise hiss (9);
	for (size_t i = 0; i < static_cast<size_t> (0.08 * rate); ++i)
		h[i] = 0.003 * hiss.next ();
	const auto analysis = analyzeDecay ({h}, rate);
	EXPECT_NEAR (static_cast<double> (analysis.onset), 0.08 * rate, 10.0);
	for (const auto& band : analysis.bands)
	{
		ASSERT_TRUE (band.t30 && band.edt) << band.midHz;
		EXPECT_NEAR (*band.t30, 2.0, 0.004) << band.midHz;
		EXPECT_NEAR (*band.edt, 2.0, 0.04) << band.midHz;
	}
}

} // namespace
