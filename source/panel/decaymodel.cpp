#include "decaymodel.h"

#include <cmath>
#include <complex>

namespace NQ
{

namespace
{
// The share of the network's energy that the injection path's loss acts
// on, in sixteenths. That path takes a quarter of the weighted mean of the
// mixed lines off every line, so it removes energy only along the mean
// direction. The input arrives along that direction and the Hadamard
// matrix turns it into line 0 and back, so more than an even share (one
// sixteenth) sits there: measured against the engine's octave-band decay,
// one and a half shares fits every factory preset.
constexpr double kMeanDirectionShares = 1.5;
// What the injection path leaves of the mean direction's energy: (1 - 1/4)^2.
constexpr double kMeanDirectionKept = 0.5625;
} // namespace

DecayModel::DecayModel (const Settings& s) : settings (s)
{
	// The processor's mapping of the normalized values.
	const double rvbTimeMs = rvbTimeMsFor (s.rvbTime);
	const double sizeM3 = 1000.0 * std::pow (10.0, 1.3010299956639813 * s.size);
	const double hfDamp = 0.94 * s.hfDamp;
	const double lpCutHz =
	    std::min (500.0 * std::pow (10.0, 1.505149978319906 * s.lpCut), kLpCutLimitFraction * s.sampleRate);

	// The late lines as the coefficient update sets them: lengths from the
	// room's linear size, and per line a one-pole y = b v + a y1 that loses
	// 60 dB over the decay time at 0 Hz and over rho times it at Nyquist.
	const double T = effectiveDecayMs (rvbTimeMs);
	const double rho = 1.0 - hfDamp;
	const double samplesPerMs = s.sampleRate * 0.001;
	const double sizeScale = std::pow (sizeM3 * 10.0, 0.3333333333333333) * 0.1;
	double sumDelayMs = 0.;
	for (int k = 0; k < kLines; ++k)
	{
		const double delayMs = kLateBaseDelayMs[k] * sizeScale;
		lineDelayMs[k] = static_cast<int> (delayMs * samplesPerMs + 0.5) / samplesPerMs;
		sumDelayMs += lineDelayMs[k];
		const double g = std::pow (10.0, delayMs * -3.0 * (1.0 / T));
		const double p = 1.0 - T / (T * rho);
		dampA[k] = 1.0 - 2.0 / (1.0 + std::pow (g, p));
		dampB[k] = g * (1.0 - dampA[k]);
	}
	meanDelayMs = sumDelayMs / kLines;
	// Per pass through the mean line length, the injection path takes this much.
	injectionLossDb = -10.0 * std::log10 (1.0 - kMeanDirectionShares / kLines * (1.0 - kMeanDirectionKept));

	const double w = (2.0 * kPi / s.sampleRate) * lpCutHz;
	inputPole = (1.0 - std::sin (w)) / std::cos (w);
}

double DecayModel::t60At (double hz) const
{
	// Each line loses 20 log10 |H(f)| dB per pass of its own length; with the
	// energy spread over the lines by the orthogonal mix, the network falls
	// at their mean rate, plus the injection path's loss.
	const std::complex<double> z = std::polar (1.0, -2.0 * kPi * hz / settings.sampleRate);
	double dbPerMs = 0.;
	for (int k = 0; k < kLines; ++k)
	{
		const double gain = std::abs (dampB[k] / (1.0 - dampA[k] * z));
		dbPerMs += -20.0 * std::log10 (gain) / lineDelayMs[k];
	}
	dbPerMs = dbPerMs / kLines + injectionLossDb / meanDelayMs;
	return dbPerMs > 0. ? 60.0 / dbPerMs * 0.001 : 0.;
}

double DecayModel::inputGainAt (double hz) const
{
	// y = g (x + x1) + a y1 with unity gain at 0 Hz.
	const std::complex<double> z = std::polar (1.0, -2.0 * kPi * hz / settings.sampleRate);
	const double g = (1.0 - inputPole) * 0.5;
	return std::abs (g * (1.0 + z) / (1.0 - inputPole * z));
}

} // namespace NQ
