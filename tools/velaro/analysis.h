//------------------------------------------------------------------------
// Room-acoustic decay measures of an impulse response, after ISO 3382-1:
// octave-band filtering, Schroeder's backward-integrated energy decay, and
// the decay times T30, T20 and EDT from straight-line fits to it.
//------------------------------------------------------------------------
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace velaro
{

/** Octave-band mid frequencies from 125 Hz to 8 kHz (exact powers of two of 1 kHz). */
inline constexpr std::array<double, 7> kOctaveBandsHz{125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};

/** One octave band-pass: a Butterworth band-pass of the given prototype order,
    its -3 dB edges at fm / sqrt 2 and fm * sqrt 2, run as a cascade of
    second-order sections in 64-bit floats. */
class OctaveBandFilter
{
public:
	static constexpr int kOrder = 3;

	OctaveBandFilter (double midHz, double sampleRate);

	/** False when the upper edge is too close to the Nyquist frequency for
	    the band to be measured at this rate. */
	bool usable () const { return ok; }
	double process (double x);
	void reset ();

private:
	struct Section
	{
		double b0, b2, a1, a2; // numerator b0 (1 - z^-2): zeros at DC and Nyquist
		double s1{0.0}, s2{0.0};
	};
	std::array<Section, kOrder> sections{};
	bool ok{false};
};

/** Schroeder's backward integration of an energy sequence, in dB relative to
    its value at index `from` (which is 0 dB); entries before `from` are 0 dB. */
std::vector<double> energyDecayCurveDb (const std::vector<double>& energy, size_t from = 0);

/** Decay time in seconds from the least-squares line through the decay curve
    between the first points at or below startDb and endDb, extrapolated to
    60 dB. Empty when the curve never falls to endDb. */
std::optional<double> decayTime (const std::vector<double>& edcDb, double sampleRate, double startDb,
                                 double endDb);

/** Start of the response: the first sample whose energy comes within 20 dB of
    the peak. */
size_t responseOnset (const std::vector<double>& energy);

struct BandDecay
{
	double midHz{0.0};
	std::optional<double> t30, t20, edt;
	/** The band's decay curve in dB from the onset on (empty for an unusable band). */
	std::vector<double> edcDb;
};

struct DecayAnalysis
{
	double sampleRate{0.0};
	size_t onset{0};
	std::vector<BandDecay> bands;
};

/** Analyses an impulse response of one or more channels of equal length; the
    channels' band energies are summed. */
DecayAnalysis analyzeDecay (const std::vector<std::vector<double>>& channels, double sampleRate);

} // namespace velaro
