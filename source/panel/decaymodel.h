//------------------------------------------------------------------------
// What the hall's settings do to its decay, for the editor's display: the
// reverberation time over frequency, from the late network's own delay
// lengths, loop gains and damping filters, and the input low-pass response.
//------------------------------------------------------------------------
#pragma once

#include "engine/engine_constants.h"
#include <iterator>

namespace NQ
{

class DecayModel
{
public:
	/** Normalized Rvb Time, Size, HFDamp and LPCut, as the processor maps them. */
	struct Settings
	{
		double rvbTime{0.};
		double size{0.};
		double hfDamp{0.};
		double lpCut{0.};
		double sampleRate{48000.};
	};

	explicit DecayModel (const Settings& settings);

	/** Seconds for the tail to fall by 60 dB at hz. */
	double t60At (double hz) const;
	/** The input low-pass filter's gain at hz, relative to 0 Hz (linear). */
	double inputGainAt (double hz) const;

	/** Lowest and highest frequency the display spans. */
	static constexpr double kLowHz = 50.;
	static constexpr double kHighHz = 20000.;

private:
	static constexpr int kLines = static_cast<int> (std::size (kLateBaseDelayMs));

	Settings settings;
	double lineDelayMs[kLines]{};
	double dampA[kLines]{};
	double dampB[kLines]{};
	double meanDelayMs{0.};
	double injectionLossDb{0.};
	double inputPole{0.};
};

} // namespace NQ
