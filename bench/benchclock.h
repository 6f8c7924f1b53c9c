//------------------------------------------------------------------------
// What the programs that time built modules share: the thread's processor
// time, and pink noise that is the same sequence on every platform.
//------------------------------------------------------------------------
#pragma once

#include <cstdint>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace nqbench
{

/** Pink noise (Paul Kellet's economy filter over xorshift white noise). */
inline std::vector<double> pinkNoise (size_t frames, uint64_t seed)
{
	std::vector<double> out (frames);
	double b0 = 0, b1 = 0, b2 = 0;
	for (double& x : out)
	{
		seed ^= seed << 13;
		seed ^= seed >> 7;
		seed ^= seed << 17;
		const double white = static_cast<double> (seed >> 11) * 0x1p-53 - 0.5;
		b0 = 0.99765 * b0 + white * 0.0990460;
		b1 = 0.96300 * b1 + white * 0.2965164;
		b2 = 0.57000 * b2 + white * 1.0526913;
		x = 0.25 * (b0 + b1 + b2 + white * 0.1848);
	}
	return out;
}

/** The calling thread's processor time in seconds: other work on a shared
    machine does not count. Windows counts it in coarse ticks. */
inline double threadSeconds ()
{
#if defined(_WIN32)
	FILETIME created, exited, kernel, user;
	GetThreadTimes (GetCurrentThread (), &created, &exited, &kernel, &user);
	auto ticks = [] (const FILETIME& t)
	{ return static_cast<double> ((static_cast<uint64_t> (t.dwHighDateTime) << 32) | t.dwLowDateTime); };
	return (ticks (kernel) + ticks (user)) * 100e-9;
#else
	timespec t{};
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
#endif
}

} // namespace nqbench
