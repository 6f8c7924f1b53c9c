//------------------------------------------------------------------------
// The largest output sample the plug-in can give for input samples bounded
// by 1 in magnitude, at any settings and any rate it accepts.
//------------------------------------------------------------------------
#pragma once

namespace nqtest
{

/** Once its controls settle the reverb is a linear system, so the largest
    output that inputs bounded by 1 can drive is the sum of the magnitudes of
    its impulse responses from both inputs. The dry part contributes at most
    1 - Mix; the wet part reaches its largest sum at the most resonant
    settings (Rvb Time 8 s, HFDamp 0, LPCut 16 kHz, Size 1000 m3, Diffusion
    100 %, Mix 100 %, Level +12 dB): about 1111 at 192 kHz, rising with the
    rate towards 1224 at 4 MHz, the highest rate the engine accepts. The sum
    is finite only because every pass through the late network loses energy
    (decay gains below 1 and an orthonormal mix, lossless at most), the fade
    and the smoothers only ever scale by at most 1, and the input low-pass is
    held below Nyquist. A network that gained energy would grow without bound
    and cross this limit, or stop being finite. */
inline constexpr double kOutputLimit = 1500.0;

} // namespace nqtest
