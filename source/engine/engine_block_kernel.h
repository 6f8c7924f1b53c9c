//------------------------------------------------------------------------
// The audio pass over one run, written once for any lane width. Each
// instruction set's source defines its lane type Vec (load, store, set1,
// +, -, *) and includes this file; everything here has internal linkage, so
// each instruction set's copy keeps its own code generation.
//
// Every lane computes one sample with exactly the operations, in exactly
// the order, of the per-sample path: lanes only put independent samples
// side by side, so the results are the same bits at every width.
//------------------------------------------------------------------------
#pragma once

#include "engine_block.h"

namespace NQ
{
namespace
{

/** One sample per lane: the remainder of a run, and the scalar path. */
struct Lane1
{
	double v;
	static constexpr int width = 1;
	static Lane1 load (const double* p) { return {*p}; }
	static void store (double* p, Lane1 a) { *p = a.v; }
	static Lane1 set1 (double x) { return {x}; }
};
inline Lane1 operator+ (Lane1 a, Lane1 b)
{
	return {a.v + b.v};
}
inline Lane1 operator- (Lane1 a, Lane1 b)
{
	return {a.v - b.v};
}
inline Lane1 operator* (Lane1 a, Lane1 b)
{
	return {a.v * b.v};
}

constexpr int kLines = 16;

/** Runs stage.at<V> on whole lanes of V, then stage.at<Lane1> on the rest. */
template <class V, class Stage> inline void forEachLane (int32_t frames, const Stage& stage)
{
	int32_t k = 0;
	if constexpr (V::width > 1)
		for (; k + V::width <= frames; k += V::width)
			stage.template at<V> (k);
	for (; k < frames; ++k)
		stage.template at<Lane1> (k);
}

/** Late network output taps, from the raw line outputs: group A weighted by
    Diffusion, group B by its own gain. The damping's feed-forward products
    need nothing of the previous sample, so they are taken here too. */
struct TapStage
{
	const double* const* lateRead;
	const double* dampB;
	const RunControls& c;
	RunScratch& s;

	template <class T> void at (int32_t k) const
	{
		T v[kLines];
		for (int i = 0; i < kLines; ++i)
		{
			v[i] = T::load (lateRead[i] + k);
			T::store (s.damped[i] + k, T::set1 (dampB[i]) * v[i]);
		}
		const T zero = T::set1 (0.0);
		const T aL = zero + v[0] + v[1] + v[2] + v[3] + v[4] - v[5] + v[6] - v[7];
		const T aR = zero + v[0] - v[1] + v[2] - v[3] + v[4] + v[5] + v[6] + v[7];
		const T bL = zero + v[8] - v[9] + v[10] - v[11] + v[12] + v[13] + v[14] + v[15];
		const T bR = zero + v[8] + v[9] + v[10] + v[11] + v[12] - v[13] + v[14] - v[15];
		const T gainA = T::load (c.groupAGain + k);
		const T gainB = T::load (c.groupBGain + k);
		T::store (s.wetL + k, gainB * bL + gainA * aL);
		T::store (s.wetR + k, gainB * bR + gainA * aR);
	}
};

/** Early diffusion: two allpasses in series, y = x[n-D] + g (y[n-D] - x[n]),
    on the predelayed samples in place. */
struct EarlyStage
{
	const double* in1;
	const double* out1;
	const double* in2;
	const double* out2;
	double* in1w;
	double* out1w;
	double* in2w;
	double* out2w;
	const RunControls& c;
	RunScratch& s;

	template <class T> void at (int32_t k) const
	{
		const T x = T::load (s.diffused + k);
		const T y1 = (T::load (out1 + k) - x) * T::load (c.earlyApGain1 + k) + T::load (in1 + k);
		const T y2 = (T::load (out2 + k) - y1) * T::load (c.earlyApGain2 + k) + T::load (in2 + k);
		T::store (in1w + k, x);
		T::store (out1w + k, y1);
		T::store (in2w + k, y1);
		T::store (out2w + k, y2);
		T::store (s.diffused + k, y2);
	}
};

/** Late network feedback: Hadamard mix of the damped outputs, minus a quarter
    of their loss-weighted mean, plus the input, into every line through the fade. */
struct FeedbackStage
{
	double* const* lateWrite;
	const double* weight;
	const RunControls& c;
	const RunScratch& s;

	template <class T> void at (int32_t k) const
	{
		T h[kLines];
		for (int i = 0; i < kLines; ++i)
			h[i] = T::load (s.damped[i] + k);
		for (int span = 1; span < kLines; span <<= 1)
			for (int i = 0; i < kLines; ++i)
			{
				if (i & span)
					continue;
				const T a = h[i];
				const T b = h[i + span];
				h[i] = a + b;
				h[i + span] = a - b;
			}
		const T quarter = T::set1 (0.25);
		for (int i = 0; i < kLines; ++i)
			h[i] = h[i] * quarter;
		// The sum runs in line order in each lane, as one sample's sum does.
		T sum = T::set1 (0.0);
		for (int i = 0; i < kLines; ++i)
			sum = sum + T::set1 (weight[i]) * h[i];
		const T u = T::load (s.diffused + k) - quarter * sum;
		const T fade = T::load (c.fadeGain + k);
		for (int i = 0; i < kLines; ++i)
			T::store (lateWrite[i] + k, (h[i] + u) * fade);
	}
};

/** The recursions, sample by sample: input guard and low-pass, predelay
    (which may read what this run wrote), the sixteen damping one-poles, and
    the output high-passes with the mix and level. */
template <typename Sample>
void runRecursions (const RunJob& job, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR)
{
	const RunControls& c = *job.controls;
	RunScratch& s = *job.scratch;
	const int32_t n = job.writePos;
	double lpPrevIn = *job.inputLpPrevIn, lpOut = *job.inputLpOut;
	double midPrevIn = *job.midHpPrevIn, midOut = *job.midHpOut;
	double sidePrevIn = *job.sideHpPrevIn, sideOut = *job.sideHpOut;
	double dampA[kLines], damp[kLines];
	for (int i = 0; i < kLines; ++i)
	{
		dampA[i] = job.lateDampA[i];
		damp[i] = job.lateDampState[i];
	}
	const double lpGain = job.inputLpGain, lpPole = job.inputLpPole;
	const double midGain = job.midHpGain, midPole = job.midHpPole;
	const double sideGain = job.sideHpGain, sidePole = job.sideHpPole;
	double* const predelay = job.predelayLine;
	for (int32_t k = 0; k < job.frames; ++k)
	{
		// A non-finite input enters as silence; the offset keeps the
		// recirculating state out of the subnormal range.
		double l = static_cast<double> (inL[k]);
		double r = static_cast<double> (inR[k]);
		if (!__builtin_isfinite (l))
			l = 0.0;
		if (!__builtin_isfinite (r))
			r = 0.0;
		l = l + 1e-18;
		r = r + 1e-18;

		const double mono = (l + r) * c.fadeGain[k];
		const double y = (mono + lpPrevIn) * lpGain + lpPole * lpOut;
		lpPrevIn = mono;
		lpOut = y;
		predelay[n + k] = y;
		int32_t at = n + k - job.predelaySamples;
		if (at < 0)
			at += job.delayLength;
		s.diffused[k] = predelay[at];

		for (int i = 0; i < kLines; ++i)
		{
			const double yd = s.damped[i][k] + dampA[i] * damp[i];
			damp[i] = yd;
			s.damped[i][k] = yd;
		}

		const double wL = s.wetL[k], wR = s.wetR[k];
		const double M = wL + wR;
		const double S = wL - wR;
		const double Mh = (M - midPrevIn) * midGain + midPole * midOut;
		midPrevIn = M;
		midOut = Mh;
		const double Sh = (S - sidePrevIn) * sideGain + sidePole * sideOut;
		sidePrevIn = S;
		sideOut = Sh;
		const double oL = (Sh + Mh) * 0.5;
		const double oR = (Mh - Sh) * 0.5;
		const double mix = c.mix[k], dry = c.dryGain[k], level = c.level[k];
		const double yL = oL * mix + l * dry;
		const double yR = mix * oR + r * dry;
		outL[k] = static_cast<Sample> (level * yL);
		outR[k] = static_cast<Sample> (level * yR);
	}
	*job.inputLpPrevIn = lpPrevIn;
	*job.inputLpOut = lpOut;
	*job.midHpPrevIn = midPrevIn;
	*job.midHpOut = midOut;
	*job.sideHpPrevIn = sidePrevIn;
	*job.sideHpOut = sideOut;
	for (int i = 0; i < kLines; ++i)
		job.lateDampState[i] = damp[i];
}

template <class V, typename Sample>
void runEngine (const RunJob& job, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR)
{
	const int32_t n = job.writePos;
	const int32_t length = job.delayLength;
	// A delay d is read at writePos - d, wrapped once; the run never crosses a wrap.
	auto readAt = [n, length] (double* ring, int32_t d) -> const double*
	{
		const int32_t r = n - d;
		return ring + (r < 0 ? r + length : r);
	};
	const double* lateRead[kLines];
	double* lateWrite[kLines];
	for (int i = 0; i < kLines; ++i)
	{
		lateRead[i] = readAt (job.lateLine[i], job.lateDelay[i]);
		lateWrite[i] = job.lateLine[i] + n;
	}
	const RunControls& c = *job.controls;
	RunScratch& s = *job.scratch;

	forEachLane<V> (job.frames, TapStage{lateRead, job.lateDampB, c, s});
	runRecursions (job, inL, inR, outL, outR);
	forEachLane<V> (
	    job.frames,
	    EarlyStage{readAt (job.earlyApIn1, job.earlyApDelay1), readAt (job.earlyApOut1, job.earlyApDelay1),
	               readAt (job.earlyApIn2, job.earlyApDelay2), readAt (job.earlyApOut2, job.earlyApDelay2),
	               job.earlyApIn1 + n, job.earlyApOut1 + n, job.earlyApIn2 + n, job.earlyApOut2 + n, c, s});
	forEachLane<V> (job.frames, FeedbackStage{lateWrite, job.lateInjectWeight, c, s});
}

template <class V> RunKernels kernelsOf ()
{
	return {&runEngine<V, double>, &runEngine<V, float>};
}

} // namespace
} // namespace NQ
