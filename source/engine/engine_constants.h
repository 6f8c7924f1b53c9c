//------------------------------------------------------------------------
// Fixed figures of the hall: stage times, the late lines' base delays and
// output signs, and the limits that keep the engine inside its memory.
//------------------------------------------------------------------------
#pragma once

#include "engine_math.h"

namespace NQ
{

inline constexpr double kPi = 3.141592653589793;

/** Rings span 250 ms; the predelay's upper end. */
inline constexpr double kMaxPredelayMs = 250.0;
/** Highest rate the engine sets itself up for (rings of 1,000,000 samples). */
inline constexpr double kMaxSampleRate = 4000000.0;
/** Lowest rate: far below this, 2 pi / rate overflows and the filters' poles
    are not numbers. */
inline constexpr double kMinSampleRate = 1.0;
/** The input low-pass cut-off is held below this share of the sample rate. */
inline constexpr double kLpCutLimitFraction = 0.49;

/** An engine whose input is silent goes idle once every value it holds lies
    below this: 2^-49 of full scale, some 295 dB down. From there on the
    output of the engine as it was could not exceed 294 times that: the taps
    weigh sixteen lines by at most 1.3 each (18.4), left and right make mid
    and side (2), each output high-pass passes at most twice its input's peak
    (2), mid and side make left and right again (1), and Level adds at most
    12 dB (3.98). So what an idle engine no longer puts out stays below 2^-40
    of full scale (241 dB down), far below any converter. What the 1e-18 added
    to every input keeps alive settles near 2e-18, some 60 dB below the bound. */
inline constexpr double kIdleBound = 0x1p-49;
/** What an idle engine leaves out of its output: less than this. */
inline constexpr double kIdleOutputBound = 0x1p-40;
/** Ring slots an idle engine zeroes per frame it is called for, so that going
    idle costs a bounded share of any block rather than one long clear. */
inline constexpr int32_t kIdleClearSlotsPerFrame = 16;

/** The two early allpasses ring for these times (ms). */
inline constexpr double kEarlyApTime1Ms = 4.771;
inline constexpr double kEarlyApTime2Ms = 3.595;

/** Late line delays for a unit room scale (ms), longest first; mutually
    incommensurate so the sixteen echo patterns do not line up. */
inline constexpr double kLateBaseDelayMs[16] = {
    40.503959, 27.813877, 22.928411, 17.383673, 16.371867, 15.974569, 14.741325, 13.852415,
    13.190673, 13.153232, 12.145967, 11.91831,  10.859495, 10.663036, 10.489046, 9.037556};

/** Output tap signs: even lines feed both sides alike (the mid), odd lines
    with opposite signs (the side). Lines 0-7 are group A, 8-15 group B. */
inline constexpr double kLateTapLeft[16] = {+1, +1, +1, +1, +1, -1, +1, -1, +1, -1, +1, -1, +1, +1, +1, +1};
inline constexpr double kLateTapRight[16] = {+1, -1, +1, -1, +1, +1, +1, +1, +1, +1, +1, +1, +1, -1, +1, -1};

/** Rvb Time in ms for a normalized value: 600 to 8000 ms. */
inline double rvbTimeMsFor (double x)
{
	return 600.0 * mathExp10 (1.1249387366083 * x);
}

/** The pole of the first-order filters (the input low-pass, the output
    high-passes) at w = 2 pi f / rate: a = (1 - sin w) / cos w. */
inline double firstOrderPole (double w)
{
	double sinW, cosW;
	mathSinCos (w, sinW, cosW);
	return (1.0 - sinW) / cosW;
}

/** Decay time the late gains are designed for, from the Rvb Time (ms). */
inline double effectiveDecayMs (double rvbTimeMs)
{
	return rvbTimeMs * 1.145011 - 47.236978;
}

} // namespace NQ
