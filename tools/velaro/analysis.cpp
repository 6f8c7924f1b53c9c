// Method, after ISO 3382-1 (measurement of reverberation time):
//
// 1. The start of the response is where its broadband energy first comes
//    within 20 dB of the peak (the standard's onset rule); what comes before
//    is delay, not decay.
// 2. Each channel is filtered into octave bands by sixth-order Butterworth
//    band-passes (third-order prototype, the usual realisation of IEC 61260
//    octave filters), run forward in time. The bilinear transform is
//    pre-warped at both band edges so that the digital -3 dB points fall
//    exactly on fm / sqrt 2 and fm * sqrt 2. A forward filter delays and
//    smears the onset slightly; for the decay times in question (BT well
//    above 16, the standard's condition) its own ring-down is far faster
//    than the decay measured.
// 3. The band energies of all channels are summed and integrated backwards
//    (Schroeder): E(t) = sum of h^2 from t to the end, in dB relative to E at
//    the onset. A rendered response has no noise floor, so no noise
//    compensation is made; the response must simply be long enough that the
//    truncation lies well below the lowest level fitted.
// 4. T30, T20 and EDT come from least-squares lines through the decay curve
//    from -5 to -35 dB, -5 to -25 dB and 0 to -10 dB, each extrapolated to a
//    60 dB decay.
#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace velaro
{

namespace
{

using Complex = std::complex<double>;

} // namespace

OctaveBandFilter::OctaveBandFilter (double midHz, double sampleRate)
{
	const double loHz = midHz / std::numbers::sqrt2;
	const double hiHz = midHz * std::numbers::sqrt2;
	// Keep the upper edge clear of Nyquist, where the pre-warp runs away.
	if (!(sampleRate > 0.0) || hiHz >= 0.45 * sampleRate)
		return;

	// Analog band edges pre-warped for the bilinear transform s = 2 fs (z - 1) / (z + 1).
	const double twoFs = 2.0 * sampleRate;
	const double wLo = twoFs * std::tan (std::numbers::pi * loHz / sampleRate);
	const double wHi = twoFs * std::tan (std::numbers::pi * hiHz / sampleRate);
	const double w0sq = wLo * wHi;
	const double bw = wHi - wLo;

	// Butterworth low-pass prototype poles on the left unit half-circle; the
	// low-pass to band-pass map s -> (s^2 + w0^2) / (bw s) turns each into two
	// band-pass poles, roots of s^2 - p bw s + w0^2. For an octave band all of
	// them are complex; the ones in the upper half-plane, each with its
	// conjugate, make one second-order section.
	std::array<Complex, kOrder> upper{};
	int found = 0;
	for (int k = 0; k < kOrder; ++k)
	{
		const double angle = std::numbers::pi * (2.0 * k + kOrder + 1.0) / (2.0 * kOrder);
		const Complex p = std::polar (1.0, angle);
		const Complex root = std::sqrt (p * p * bw * bw - 4.0 * w0sq);
		for (const Complex& s : {(p * bw + root) / 2.0, (p * bw - root) / 2.0})
		{
			if (s.imag () <= 0.0)
				continue;
			if (found == kOrder)
				return;
			upper[static_cast<size_t> (found++)] = (twoFs + s) / (twoFs - s);
		}
	}
	if (found != kOrder)
		return;

	// Each section: zeros at z = 1 and z = -1 (the band-pass's zeros at DC
	// and at infinity), poles z and conj z.
	for (int i = 0; i < kOrder; ++i)
	{
		const Complex z = upper[static_cast<size_t> (i)];
		Section& sec = sections[static_cast<size_t> (i)];
		sec.b0 = 1.0;
		sec.b2 = -1.0;
		sec.a1 = -2.0 * z.real ();
		sec.a2 = std::norm (z);
	}

	// Unit gain at the mid frequency of the digital band (the image of w0).
	const double wMid = 2.0 * std::atan (std::sqrt (w0sq) / twoFs);
	const Complex zm = std::polar (1.0, -wMid); // z^-1 at the mid frequency
	Complex response = 1.0;
	for (const Section& sec : sections)
		response *= (sec.b0 + sec.b2 * zm * zm) / (1.0 + sec.a1 * zm + sec.a2 * zm * zm);
	sections[0].b0 /= std::abs (response);
	sections[0].b2 /= std::abs (response);
	ok = true;
}

double OctaveBandFilter::process (double x)
{
	// Transposed direct form II per section.
	for (Section& sec : sections)
	{
		const double y = sec.b0 * x + sec.s1;
		sec.s1 = -sec.a1 * y + sec.s2;
		sec.s2 = sec.b2 * x - sec.a2 * y;
		x = y;
	}
	return x;
}

void OctaveBandFilter::reset ()
{
	for (Section& sec : sections)
		sec.s1 = sec.s2 = 0.0;
}

//------------------------------------------------------------------------
std::vector<double> energyDecayCurveDb (const std::vector<double>& energy, size_t from)
{
	std::vector<double> edc (energy.size (), 0.0);
	if (from >= energy.size ())
		return edc;
	// Summed from the quiet end, so the small late terms are not lost.
	double sum = 0.0;
	for (size_t i = energy.size (); i-- > from;)
	{
		sum += energy[i];
		edc[i] = sum;
	}
	const double total = edc[from];
	for (size_t i = 0; i < edc.size (); ++i)
	{
		if (i < from || !(total > 0.0))
			edc[i] = 0.0;
		else
			edc[i] = edc[i] > 0.0 ? 10.0 * std::log10 (edc[i] / total) : -HUGE_VAL;
	}
	return edc;
}

std::optional<double> decayTime (const std::vector<double>& edcDb, double sampleRate, double startDb,
                                 double endDb)
{
	auto firstAtOrBelow = [&edcDb] (double level)
	{ return std::find_if (edcDb.begin (), edcDb.end (), [level] (double v) { return v <= level; }); };
	const auto first = firstAtOrBelow (startDb);
	const auto last = firstAtOrBelow (endDb);
	if (last == edcDb.end () || first == edcDb.end () || last - first < 2 || !std::isfinite (*last))
		return std::nullopt;

	// Least-squares line level = a + slope * t over [first, last], with the
	// time measured from the first point to keep the sums well conditioned.
	const auto n = static_cast<double> (last - first + 1);
	double sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
	for (auto it = first; it <= last; ++it)
	{
		const double t = static_cast<double> (it - first) / sampleRate;
		sumT += t;
		sumL += *it;
		sumTT += t * t;
		sumTL += t * *it;
	}
	const double slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
	if (!(slope < 0.0))
		return std::nullopt;
	return -60.0 / slope;
}

size_t responseOnset (const std::vector<double>& energy)
{
	if (energy.empty ())
		return 0;
	const double peak = *std::max_element (energy.begin (), energy.end ());
	const double threshold = peak * 0.01; // 20 dB below the peak
	for (size_t i = 0; i < energy.size (); ++i)
		if (energy[i] >= threshold)
			return i;
	return 0;
}

DecayAnalysis analyzeDecay (const std::vector<std::vector<double>>& channels, double sampleRate)
{
	DecayAnalysis result;
	result.sampleRate = sampleRate;
	const size_t length = channels.empty () ? 0 : channels.front ().size ();

	std::vector<double> broadband (length, 0.0);
	for (const auto& ch : channels)
		for (size_t i = 0; i < length && i < ch.size (); ++i)
			broadband[i] += ch[i] * ch[i];
	result.onset = responseOnset (broadband);

	for (double midHz : kOctaveBandsHz)
	{
		BandDecay band;
		band.midHz = midHz;
		OctaveBandFilter filter (midHz, sampleRate);
		if (filter.usable () && length > 0)
		{
			std::vector<double> energy (length, 0.0);
			for (const auto& ch : channels)
			{
				filter.reset ();
				for (size_t i = 0; i < length && i < ch.size (); ++i)
				{
					const double y = filter.process (ch[i]);
					energy[i] += y * y;
				}
			}
			std::vector<double> edc = energyDecayCurveDb (energy, result.onset);
			band.edcDb.assign (edc.begin () + static_cast<std::ptrdiff_t> (result.onset), edc.end ());
			band.t30 = decayTime (band.edcDb, sampleRate, -5.0, -35.0);
			band.t20 = decayTime (band.edcDb, sampleRate, -5.0, -25.0);
			band.edt = decayTime (band.edcDb, sampleRate, 0.0, -10.0);
		}
		result.bands.push_back (std::move (band));
	}
	return result;
}

} // namespace velaro
