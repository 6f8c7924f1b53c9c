/*
 * Redraws a single stderr line in place by means of a carriage return, and only when the whole
 * percentage changes, so update may be called after every block. finish ends the line once,
 * whether called directly or by the destructor.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace velaro
{

ProgressBar::ProgressBar (double sampleRate, double seconds)
    : terminal (isatty (STDERR_FILENO) == 1), rate (sampleRate), minSeconds (seconds)
{
}

ProgressBar::~ProgressBar ()
{
	finish ();
}

void ProgressBar::update (int64_t done, int64_t total)
{
	if (!terminal || total <= 0 || static_cast<double> (total) < minSeconds * rate)
		return;
	const int percent = static_cast<int> (100 * (done < total ? done : total) / total);
	if (percent == shownPercent)
		return;
	shownPercent = percent;
	constexpr int kWidth = 40;
	char bar[kWidth + 1];
	// Integer division rounds down: 37% fills 14 of the 40 cells.
	for (int i = 0; i < kWidth; ++i)
		bar[i] = i < percent * kWidth / 100 ? '#' : '.';
	bar[kWidth] = 0;
	std::fprintf (stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar, percent, static_cast<double> (done) / rate,
	              static_cast<double> (total) / rate);
	std::fflush (stderr);
	drawn = true;
}

void ProgressBar::finish ()
{
	if (drawn)
		std::fputc ('\n', stderr);
	drawn = false;
}

} // namespace velaro
