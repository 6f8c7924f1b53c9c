//------------------------------------------------------------------------
// The two coefficient formulas that run on many values at once: the early
// allpass gains over a run of gliding Diffusion values, and the sixteen
// late damping filters. Written once for any lane width, so the per-sample
// update and the wide passes compute them with the same operations.
//------------------------------------------------------------------------
#pragma once

#include "engine_math.h"

namespace NQ
{
namespace
{

/** Each early allpass's recirculation falls by 60 dB in 150 ms x Diffusion;
    a Diffusion of exactly 0 makes q infinite and both gains 0. The gains are
    held at 0.85 (a NaN too). */
template <class V> inline void earlyApGains (V diffusion, double time1, double time2, V& gain1, V& gain2)
{
	const V q = V::set1 (1.0 / 150.0) / diffusion;
	const V cap = V::set1 (0.85);
	const V g1 = mathExp10 (V::set1 (time1) * V::set1 (-3.0) * q);
	const V g2 = mathExp10 (V::set1 (time2) * V::set1 (-3.0) * q);
	gain1 = V::ifLessEq (g1, cap, g1, cap);
	gain2 = V::ifLessEq (g2, cap, g2, cap);
}

/** A line of D ms must lose 60 dB over T ms: gain g = 10^(-3 D / T) at 0 Hz,
    and g^(1/rho) at Nyquist (60 dB over rho T), from a one-pole
    y = b v + a y1 with b = g (1 - a). */
template <class V> inline void lateDamping (V delayMs, double decayMs, double hfRatio, V& dampA, V& dampB)
{
	const double T = decayMs;
	const V g = mathExp10 (delayMs * V::set1 (-3.0) * V::set1 (1.0 / T));
	const V p = V::set1 (1.0 - T / (T * hfRatio));
	const V one = V::set1 (1.0);
	dampA = one - V::set1 (2.0) / (one + mathPow (g, p));
	dampB = g * (one - dampA);
}

} // namespace
} // namespace NQ
