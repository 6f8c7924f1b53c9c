//------------------------------------------------------------------------
// A one-line progress bar on the terminal, for renders long enough to wait
// for; silent when the output is not a terminal.
//------------------------------------------------------------------------
#pragma once

#include <cstdint>

namespace velaro
{

class ProgressBar
{
public:
	/** Shows a bar only on a terminal and for more than minSeconds of audio. */
	ProgressBar (double sampleRate, double minSeconds = 5.0);
	~ProgressBar ();

	void update (int64_t done, int64_t total);
	void finish ();

private:
	bool terminal;
	double rate;
	double minSeconds;
	int shownPercent{-1};
	bool drawn{false};
};

} // namespace velaro
