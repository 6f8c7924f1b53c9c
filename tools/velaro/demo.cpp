#include "demo.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace velaro
{

namespace
{

/** A small fixed-seed generator, so that every run makes the same demo. */
class Noise
{
public:
	double next ()
	{
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return static_cast<double> (state >> 11) * 0x1.0p-52 - 1.0; // uniform in [-1, 1)
	}

private:
	uint64_t state{0x9E3779B97F4A7C15ull};
};

struct Writer
{
	StereoSignal& out;
	double rate;

	/** Adds a mono voice at `startS` seconds, panned between -1 (left) and 1 (right). */
	template <typename Voice> void add (double startS, double lengthS, double pan, Voice voice)
	{
		const auto start = static_cast<size_t> (startS * rate);
		const auto length = static_cast<size_t> (lengthS * rate);
		// Constant-power pan.
		const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
		const double gl = std::cos (angle), gr = std::sin (angle);
		for (size_t i = 0; i < length && start + i < out.left.size (); ++i)
		{
			const double v = voice (static_cast<double> (i) / rate);
			out.left[start + i] += gl * v;
			out.right[start + i] += gr * v;
		}
	}
};

} // namespace

StereoSignal makeDemoSignal (double rate)
{
	constexpr double kLengthS = 3.0;
	constexpr double twoPi = 2.0 * std::numbers::pi;
	StereoSignal signal;
	signal.left.assign (static_cast<size_t> (kLengthS * rate), 0.0);
	signal.right.assign (signal.left.size (), 0.0);
	Writer w{signal, rate};
	Noise noise;

	// Kick: a sine falling from 110 to 45 Hz under a fast decay.
	w.add (0.05, 0.45, 0.0,
	       [phase = 0.0, rate] (double t) mutable
	       {
		       phase += twoPi * (45.0 + 65.0 * std::exp (-t / 0.04)) / rate;
		       return 0.75 * std::sin (phase) * std::exp (-t / 0.12);
	       });
	// Snare: a noise burst over a 190 Hz body, a little left.
	w.add (0.6, 0.35, -0.3,
	       [&noise] (double t)
	       {
		       return 0.45 * noise.next () * std::exp (-t / 0.06) +
		              0.3 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
	       });
	// Two hand claps: short noise bursts, a little right.
	for (double at : {1.1, 1.13})
		w.add (at, 0.12, 0.35, [&noise] (double t) { return 0.4 * noise.next () * std::exp (-t / 0.015); });
	// Hi-hat: differentiated noise (bright) that dies at once.
	w.add (1.45, 0.08, 0.5,
	       [&noise, last = 0.0] (double t) mutable
	       {
		       const double n = noise.next ();
		       const double v = 0.5 * (n - last) * std::exp (-t / 0.01);
		       last = n;
		       return v;
	       });
	// Tone burst: A4 with two overtones, Hann envelope over 0.4 s, then silence
	// so the hall is heard on its own.
	w.add (1.8, 0.4, 0.0,
	       [] (double t)
	       {
		       const double env = 0.5 - 0.5 * std::cos (twoPi * t / 0.4);
		       return 0.5 * env *
		              (std::sin (twoPi * 440.0 * t) + 0.4 * std::sin (twoPi * 880.0 * t) +
		               0.2 * std::sin (twoPi * 1320.0 * t)) /
		              1.6;
	       });
	return signal;
}

} // namespace velaro
