//------------------------------------------------------------------------
// A literal, unoptimised hall engine: every coefficient recomputed every
// sample exactly as the formulas read, in their order. With the engine's own
// elementary functions the plug-in's engine must produce the same bits; with
// the C library's it shows how little those functions change the sound.
//------------------------------------------------------------------------
#pragma once

#include "engine/engine_math.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace nqtest
{

/** The elementary functions the engine calls; its 10^y is its own exp10. */
struct EngineMath
{
	// Bases other than 10 go to mathPow. With controls in 0 to 1, the late decay gains lie below 1
	// and ten times the room size is at least 10000, so neither hits the exp10 branch.
	static double pow (double x, double y) { return x == 10.0 ? NQ::mathExp10 (y) : NQ::mathPow (x, y); }
	static double exp (double x) { return NQ::mathExp (x); }
	static double sin (double x) { return NQ::mathSin (x); }
	static double cos (double x) { return NQ::mathCos (x); }
};

/** The same functions from the platform's C library. */
struct LibraryMath
{
	static double pow (double x, double y) { return std::pow (x, y); }
	static double exp (double x) { return std::exp (x); }
	static double sin (double x) { return std::sin (x); }
	static double cos (double x) { return std::cos (x); }
};

// To change a control, write norm and call map (false); render then glides Mix, Diffusion and
// Level, and fades around a new Predelay or Size.
template <class Math> struct ReferenceEngineWith
{
	static constexpr double kBase[16] = {40.503959, 27.813877, 22.928411, 17.383673, 16.371867, 15.974569,
	                                     14.741325, 13.852415, 13.190673, 13.153232, 12.145967, 11.91831,
	                                     10.859495, 10.663036, 10.489046, 9.037556};
	static constexpr int kSignL[16] = {1, 1, 1, 1, 1, -1, 1, -1, 1, -1, 1, -1, 1, 1, 1, 1};
	static constexpr int kSignR[16] = {1, -1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, -1};
	static constexpr double kPi = 3.141592653589793;

	double sampleRate, spm;
	int32_t L, writePos = 0, ap1, ap2, holdLength, holdCounter;
	double fadeOutStep, fadeInStep, pole, feed, midA, midG, sideA, sideG;
	std::vector<double> pre, in1, out1, in2, out2, late[16];
	double lpPrevIn = 0, lpOut = 0, damp[16] = {}, midPrevIn = 0, midOut = 0, sidePrevIn = 0, sideOut = 0;
	double norm[8];
	double mixT, preMs, rvbMs, sizeM3, diffT, hf, lpHz, levelT;
	double mixS, diffS, levelS, lastPre, lastSize;
	bool pending, fadeIn;
	double fadeLevel, fadeGain;
	double dry, lpA, lpG, g1, g2, groupB, dA[16], dB[16], w[16];
	int32_t preSamples = 0, lateDelay[16] = {};

	ReferenceEngineWith (double rate, const double (&startNorm)[8]) : sampleRate (rate)
	{
		for (int i = 0; i < 8; ++i)
			norm[i] = startNorm[i];
		spm = sampleRate * 0.001;
		const int32_t n = static_cast<int32_t> (spm * 250);
		// Subtracting a truncated negative lengthens the ring by 0.1 %: at 48 kHz n is 12000 and L
		// is 12012, so the longest predelay, 250 ms or 12000 samples, still fits.
		L = n - static_cast<int32_t> (n * -0.001);
		for (auto* v : {&pre, &in1, &out1, &in2, &out2})
			v->assign (static_cast<size_t> (L), 0.0);
		for (auto& v : late)
			v.assign (static_cast<size_t> (L), 0.0);
		ap1 = static_cast<int32_t> (spm * 4.771 + 0.5);
		ap2 = static_cast<int32_t> (3.595 * spm + 0.5);
		// No mapped value is negative, so the first map sees both as changed.
		lastPre = lastSize = -987654321;
		fadeLevel = 1;
		pending = fadeIn = false;
		fadeInStep = 0.02 / spm;
		fadeOutStep = (1.0 / 150) / spm;
		// 250 ms of silence outlasts the longest late delay, about 237 ms at 20000 m3, so when the
		// taps move they land on zeros.
		holdCounter = holdLength = static_cast<int32_t> (spm * 250 + 0.5);
		// One-pole smoothing with a time constant of rate / 44 samples, about 22.7 ms.
		const double m = Math::exp (-2200 / (sampleRate * 50));
		pole = m;
		feed = 1 - m;
		// First-order high-passes, 20 Hz for mid and 60 Hz for side; the gain (a + 1) / 2 gives
		// unity at Nyquist.
		double wm = (2 * kPi / sampleRate) * 20;
		midA = (1 - Math::sin (wm)) / Math::cos (wm);
		midG = (midA + 1) * 0.5;
		double ws = (2 * kPi / sampleRate) * 60;
		sideA = (1 - Math::sin (ws)) / Math::cos (ws);
		sideG = (sideA + 1) * 0.5;
		map (true);
	}

	void map (bool initial)
	{
		const double* x = norm;
		// Runs from -36 dB at 0 to +12 dB at 1, with unity at 0.75.
		levelT = Math::pow (10.0, 2.4000000000000004 * x[0] - 1.8);
		mixT = x[1];
		// The curve alone would give 1 ms at 0, so 0 is mapped apart to mean no predelay.
		preMs = x[2] == 0 ? 0 : Math::pow (10.0, 2.3979400086720375 * x[2]);
		rvbMs = 600 * Math::pow (10.0, 1.1249387366083 * x[3]);
		sizeM3 = 1000 * Math::pow (10.0, 1.3010299956639813 * x[4]);
		diffT = x[5] == 0 ? 0 : 0.1 * Math::pow (10.0, x[5]);
		hf = 0.94 * x[6];
		lpHz = 500 * Math::pow (10.0, 1.505149978319906 * x[7]);
		if (preMs != lastPre)
			lastPre = preMs, pending = true;
		if (sizeM3 != lastSize)
			lastSize = sizeM3, pending = true;
		if (initial)
		{
			pending = false; // the rings are empty at activation: no fade
			fadeGain = fadeLevel;
			levelS = levelT;
			mixS = mixT;
			diffS = diffT;
		}
		coefficients (rvbMs * 1.145011 - 47.236978, 1 - hf, initial);
	}

	void coefficients (double T, double rho, bool force)
	{
		dry = 1 - mixS;
		const double wl = (2 * kPi / sampleRate) * lpHz;
		const double a = (1 - Math::sin (wl)) / Math::cos (wl);
		lpA = a;
		lpG = (1 - a) * 0.5;
		// While a change is pending the old delays stay, since moving a tap under sound would make
		// the output jump.
		if (!pending || force)
			preSamples = static_cast<int32_t> (spm * preMs + 0.5);
		// Diffusion 0 makes q infinite and both gains 0, which turns the allpasses into plain
		// delays. At Diffusion 1 the gains are about 0.803 and 0.847, just under the cap.
		const double q = (1.0 / 150) / diffS;
		g1 = Math::pow (10.0, 4.771 * -3 * q);
		if (!(g1 <= 0.85))
			g1 = 0.85;
		g2 = Math::pow (10.0, 3.595 * -3 * q);
		if (!(g2 <= 0.85))
			g2 = 0.85;
		groupB = 1.3 - diffS * 0.3;
		// Delays grow with the cube root of the volume: the scale is about 2.154 at 1000 m3 and
		// 5.848 at 20000 m3.
		const double scale = Math::pow (sizeM3 * 10, 0.3333333333333333) * 0.1;
		double D[16];
		for (int k = 0; k < 16; ++k)
			D[k] = kBase[k] * scale;
		if (!pending || force)
			for (int k = 0; k < 16; ++k)
				lateDelay[k] = static_cast<int32_t> (D[k] * spm + 0.5);
		double c[16], S = 0;
		for (int k = 0; k < 16; ++k)
		{
			// Loses 60 dB in T ms. D follows a new Size at once, even while lateDelay still waits
			// for the fade.
			const double g = Math::pow (10.0, D[k] * -3 * (1 / T));
			// T cancels on paper, but dropping it could change the rounding. With hf 0, p is 0 and
			// dA is 0, so there is no damping; otherwise Nyquist decays in T * rho while DC keeps
			// T.
			const double p = 1 - T / (T * rho);
			dA[k] = 1 - 2 / (1 + Math::pow (g, p));
			dB[k] = g * (1 - dA[k]);
			c[k] = 1 - dB[k];
		}
		for (int k = 0; k < 16; ++k)
			S += c[k];
		for (int k = 0; k < 16; ++k)
			w[k] = c[k] * (1 / S);
		lpG = lpG * 0.05;
	}

	int32_t back (int32_t d) const
	{
		int32_t i = writePos - d;
		return i < 0 ? i + L : i;
	}

	void render (double inL, double inR, double& outL, double& outR)
	{
		mixS = mixT * feed + pole * mixS;
		diffS = diffT * feed + pole * diffS;
		levelS = levelT * feed + pole * levelS;
		const double l = inL + 1e-18, r = inR + 1e-18;
		const double T = rvbMs * 1.145011 - 47.236978, rho = 1 - hf;
		// Runs before the fade logic, so on the sample that ends the hold it still sees pending
		// and keeps the old delays; hence the second call below.
		coefficients (T, rho, false);
		if (pending)
		{
			fadeLevel -= fadeOutStep;
			fadeIn = false;
			if (!(fadeLevel > 0))
			{
				fadeLevel = 0;
				// The sample that reaches zero already counts towards the hold. A further change
				// meanwhile does not restart it; the newest values are taken when it ends.
				if (--holdCounter == 0)
				{
					holdCounter = holdLength;
					pending = false;
					fadeIn = true;
					coefficients (T, rho, false);
				}
			}
		}
		else if (fadeIn)
		{
			fadeLevel += fadeInStep;
			if (fadeLevel > 1)
				fadeLevel = 1, fadeIn = false;
		}
		fadeGain = fadeLevel;

		// sample path
		const double s = (l + r) * fadeGain;
		const double y = (s + lpPrevIn) * lpG + lpA * lpOut;
		lpPrevIn = s;
		lpOut = y;
		// Written before it is read, so a predelay of 0 returns this very sample.
		pre[static_cast<size_t> (writePos)] = y;
		double e = pre[static_cast<size_t> (back (preSamples))];
		// early
		const int32_t r1 = back (ap1), r2 = back (ap2);
		const double y1 = (out1[static_cast<size_t> (r1)] - e) * g1 + in1[static_cast<size_t> (r1)];
		const double y2 = (out2[static_cast<size_t> (r2)] - y1) * g2 + in2[static_cast<size_t> (r2)];
		in1[static_cast<size_t> (writePos)] = e;
		out1[static_cast<size_t> (writePos)] = y1;
		in2[static_cast<size_t> (writePos)] = y1;
		out2[static_cast<size_t> (writePos)] = y2;
		e = y2;
		// late
		double v[16], h[16];
		// All lines are read before any is written, as each input depends on all sixteen outputs.
		for (int i = 0; i < 16; ++i)
			v[i] = late[i][static_cast<size_t> (back (lateDelay[i]))];
		double aL = 0, aR = 0, bL = 0, bR = 0;
		for (int i = 0; i < 8; ++i)
			aL += kSignL[i] * v[i], aR += kSignR[i] * v[i];
		for (int i = 8; i < 16; ++i)
			bL += kSignL[i] * v[i], bR += kSignR[i] * v[i];
		const double wL = groupB * bL + diffS * aL;
		const double wR = groupB * bR + diffS * aR;
		for (int i = 0; i < 16; ++i)
			h[i] = damp[i] = dB[i] * v[i] + dA[i] * damp[i];
		// Hadamard mix in four butterfly passes; the factor 0.25, 1 / sqrt (16), keeps the energy
		// unchanged.
		for (int span = 1; span < 16; span <<= 1)
			for (int b = 0; b < 16; b += 2 * span)
				for (int i = b; i < b + span; ++i)
				{
					const double p = h[i], q = h[i + span];
					h[i] = p + q;
					h[i + span] = p - q;
				}
		for (double& x : h)
			x *= 0.25;
		double sum = 0;
		for (int i = 0; i < 16; ++i)
			sum += w[i] * h[i];
		const double u = e - 0.25 * sum;
		// The fade scales the feedback as well as the input, so during the hold the lines fill
		// with zeros.
		for (int i = 0; i < 16; ++i)
			late[i][static_cast<size_t> (writePos)] = (h[i] + u) * fadeGain;
		// output
		const double M = wL + wR, Sd = wL - wR;
		const double Mh = (M - midPrevIn) * midG + midA * midOut;
		midPrevIn = M;
		midOut = Mh;
		const double Sh = (Sd - sidePrevIn) * sideG + sideA * sideOut;
		sidePrevIn = Sd;
		sideOut = Sh;
		const double oL = (Sh + Mh) * 0.5, oR = (Mh - Sh) * 0.5;
		const double yL = oL * mixS + l * dry;
		const double yR = mixS * oR + r * dry;
		// All rings share this index, so it moves only after every read and write of the sample.
		if (++writePos == L)
			writePos = 0;
		outL = levelS * yL;
		outR = levelS * yR;
	}
};

using ReferenceEngine = ReferenceEngineWith<EngineMath>;

} // namespace nqtest
