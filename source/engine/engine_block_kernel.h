//------------------------------------------------------------------------
// The audio pass over one run, written once for any lane width. Each
// instruction set's source defines its lane type Vec (load and store of
// doubles and floats, set1, finiteOrZero, + - * /, and what engine_math.h
// asks of a lane) and includes this file; everything here has internal
// linkage, so each instruction set's copy keeps its own code generation.
//
// Every lane computes one sample with exactly the operations, in exactly
// the order, of the per-sample path: lanes only put independent samples
// side by side, so the results are the same bits at every width.
//------------------------------------------------------------------------
#pragma once

#include "engine_block.h"
#include "engine_gains.h"
#include "engine_math.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace NQ
{
namespace
{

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

/** The input: a non-finite sample enters as silence, the offset keeps the
    recirculating state out of the subnormal range, and the mono sum is gated
    by the fade. */
template <typename Sample> struct InputStage
{
	const Sample* inL;
	const Sample* inR;
	const RunControls& c;
	RunScratch& s;

	template <class T> void at (int32_t k) const
	{
		const T l = T::finiteOrZero (T::load (inL + k)) + T::set1 (1e-18);
		const T r = T::finiteOrZero (T::load (inR + k)) + T::set1 (1e-18);
		T::store (s.dryL + k, l);
		T::store (s.dryR + k, r);
		T::store (s.mono + 1 + k, (l + r) * T::load (c.fadeGain + k));
	}
};

/** Late network output taps, from the raw line outputs: group A weighted by
    Diffusion, group B by its own gain, then to mid and side. The damping's
    feed-forward products need nothing of the previous sample, so they are
    taken here too. */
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
		const T wL = gainB * bL + gainA * aL;
		const T wR = gainB * bR + gainA * aR;
		T::store (s.mid + 1 + k, wL + wR);
		T::store (s.side + 1 + k, wL - wR);
	}
};

/** The non-recursive halves of the three first-order filters: input
    low-pass g (x + x1), output high-passes g (x - x1). */
struct FeedStage
{
	double lpGain, midGain, sideGain;
	RunScratch& s;

	template <class T> void at (int32_t k) const
	{
		T::store (s.lpFeed + k, (T::load (s.mono + 1 + k) + T::load (s.mono + k)) * T::set1 (lpGain));
		T::store (s.midFeed + k, (T::load (s.mid + 1 + k) - T::load (s.mid + k)) * T::set1 (midGain));
		T::store (s.sideFeed + k, (T::load (s.side + 1 + k) - T::load (s.side + k)) * T::set1 (sideGain));
	}
};

/** Back to left and right, the wet/dry mix and the output level. */
template <typename Sample> struct OutputStage
{
	Sample* outL;
	Sample* outR;
	const RunControls& c;
	const RunScratch& s;

	template <class T> void at (int32_t k) const
	{
		const T Mh = T::load (s.midFeed + k);
		const T Sh = T::load (s.sideFeed + k);
		const T half = T::set1 (0.5);
		const T oL = (Sh + Mh) * half;
		const T oR = (Mh - Sh) * half;
		const T mix = T::load (c.mix + k);
		const T dry = T::load (c.dryGain + k);
		const T level = T::load (c.level + k);
		T::store (outL + k, level * (oL * mix + T::load (s.dryL + k) * dry));
		T::store (outR + k, level * (mix * oR + T::load (s.dryR + k) * dry));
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

/** The recursions, sample by sample: the feedback halves of the input
    low-pass, the sixteen damping one-poles and the two output high-passes,
    and the predelay, which may read what this run wrote. */
inline void runRecursions (const RunJob& job)
{
	RunScratch& s = *job.scratch;
	const int32_t n = job.writePos;
	double lpOut = *job.inputLpOut, midOut = *job.midHpOut, sideOut = *job.sideHpOut;
	const double lpPole = job.inputLpPole, midPole = job.midHpPole, sidePole = job.sideHpPole;
	double dampA[kLines], damp[kLines];
	for (int i = 0; i < kLines; ++i)
	{
		dampA[i] = job.lateDampA[i];
		damp[i] = job.lateDampState[i];
	}
	double* const predelay = job.predelayLine;
	for (int32_t k = 0; k < job.frames; ++k)
	{
		lpOut = s.lpFeed[k] + lpPole * lpOut;
		predelay[n + k] = lpOut;
		int32_t at = n + k - job.predelaySamples;
		if (at < 0)
			at += job.delayLength;
		s.diffused[k] = predelay[at];

		for (int i = 0; i < kLines; ++i)
		{
			damp[i] = s.damped[i][k] + dampA[i] * damp[i];
			s.damped[i][k] = damp[i];
		}

		midOut = s.midFeed[k] + midPole * midOut;
		s.midFeed[k] = midOut;
		sideOut = s.sideFeed[k] + sidePole * sideOut;
		s.sideFeed[k] = sideOut;
	}
	*job.inputLpOut = lpOut;
	*job.midHpOut = midOut;
	*job.sideHpOut = sideOut;
	for (int i = 0; i < kLines; ++i)
		job.lateDampState[i] = damp[i];
}

template <class V, typename Sample>
void runEngine (const RunJob& job, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR)
{
	const int32_t n = job.writePos;
	const int32_t length = job.delayLength;
	const int32_t frames = job.frames;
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

	s.mono[0] = *job.inputLpPrevIn;
	s.mid[0] = *job.midHpPrevIn;
	s.side[0] = *job.sideHpPrevIn;
	forEachLane<V> (frames, InputStage<Sample>{inL, inR, c, s});
	forEachLane<V> (frames, TapStage{lateRead, job.lateDampB, c, s});
	forEachLane<V> (frames, FeedStage{job.inputLpGain, job.midHpGain, job.sideHpGain, s});
	*job.inputLpPrevIn = s.mono[frames];
	*job.midHpPrevIn = s.mid[frames];
	*job.sideHpPrevIn = s.side[frames];

	runRecursions (job);

	// Every input of the run has been read: in-place buffers may take the output.
	forEachLane<V> (frames, OutputStage<Sample>{outL, outR, c, s});
	forEachLane<V> (frames, EarlyStage{readAt (job.earlyApIn1, job.earlyApDelay1),
	                                   readAt (job.earlyApOut1, job.earlyApDelay1),
	                                   readAt (job.earlyApIn2, job.earlyApDelay2),
	                                   readAt (job.earlyApOut2, job.earlyApDelay2), job.earlyApIn1 + n,
	                                   job.earlyApOut1 + n, job.earlyApIn2 + n, job.earlyApOut2 + n, c, s});
	forEachLane<V> (frames, FeedbackStage{lateWrite, job.lateInjectWeight, c, s});
}

/** Applies f to whole lanes of V over [0, n), then to single values. */
template <class V, class F> inline void overLanes (int32_t n, const F& f)
{
	int32_t k = 0;
	if constexpr (V::width > 1)
		for (; k + V::width <= n; k += V::width)
			f.template operator()<V> (k);
	for (; k < n; ++k)
		f.template operator()<Lane1> (k);
}

template <class V> void exp10Run (const double* y, double* out, int32_t n)
{
	overLanes<V> (n, [=]<class T> (int32_t k) { T::store (out + k, mathExp10 (T::load (y + k))); });
}

template <class V> void powRun (const double* x, const double* y, double* out, int32_t n)
{
	overLanes<V> (n, [=]<class T> (int32_t k)
	              { T::store (out + k, mathPow (T::load (x + k), T::load (y + k))); });
}

template <class V> void expRun (const double* x, double* out, int32_t n)
{
	overLanes<V> (n, [=]<class T> (int32_t k) { T::store (out + k, mathExp (T::load (x + k))); });
}

template <class V> void sinRun (const double* x, double* out, int32_t n)
{
	overLanes<V> (n, [=]<class T> (int32_t k) { T::store (out + k, mathSin (T::load (x + k))); });
}

template <class V> void cosRun (const double* x, double* out, int32_t n)
{
	overLanes<V> (n, [=]<class T> (int32_t k) { T::store (out + k, mathCos (T::load (x + k))); });
}

template <class V>
void earlyGainsRun (const double* diffusion, int32_t n, double time1, double time2, double* gain1,
                    double* gain2)
{
	overLanes<V> (n,
	              [=]<class T> (int32_t k)
	              {
		              T g1, g2;
		              earlyApGains (T::load (diffusion + k), time1, time2, g1, g2);
		              T::store (gain1 + k, g1);
		              T::store (gain2 + k, g2);
	              });
}

template <class V>
void lateDampingRun (const double* delayMs, double decayMs, double hfRatio, double* dampA, double* dampB,
                     int32_t n)
{
	// Each value is one long chain of dependent operations (an exponential, a
	// logarithm, another exponential, a division); two registers at a time
	// give the processor two chains to interleave.
	overLanes<Lanes2<V>> (n,
	                      [=]<class T> (int32_t k)
	                      {
		                      T a, b;
		                      lateDamping (T::load (delayMs + k), decayMs, hfRatio, a, b);
		                      T::store (dampA + k, a);
		                      T::store (dampB + k, b);
	                      });
}

/** The three smoothers, Mix, Diffusion and Level, stepped side by side: one
    vector of four where the instruction set has one (the fourth lane idles
    at 0), three doubles otherwise. Each lane runs exactly a smoother's own
    step, x = target feed + pole x. */
struct Smoothers
{
#if defined(__AVX__)
	using Lanes = double __attribute__ ((vector_size (32)));
	Lanes v;
	Smoothers (double mix, double diffusion, double level) : v{mix, diffusion, level, 0.0} {}
	void step (const Smoothers& feedTo, const Smoothers& pole)
	{
		v = feedTo.v + pole.v * v;
	}
	bool operator== (const Smoothers& o) const
	{
		return _mm256_movemask_pd (_mm256_cmp_pd (v, o.v, _CMP_EQ_OQ)) == 15;
	}
	double mix () const
	{
		return v[0];
	}
	double diffusion () const
	{
		return v[1];
	}
	double level () const
	{
		return v[2];
	}
#else
	double m, d, l;
	Smoothers (double mix, double diffusion, double level) : m (mix), d (diffusion), l (level) {}
	void step (const Smoothers& feedTo, const Smoothers& pole)
	{
		m = feedTo.m + pole.m * m;
		d = feedTo.d + pole.d * d;
		l = feedTo.l + pole.l * l;
	}
	bool operator== (const Smoothers& o) const
	{
		return m == o.m && d == o.d && l == o.l;
	}
	double mix () const
	{
		return m;
	}
	double diffusion () const
	{
		return d;
	}
	double level () const
	{
		return l;
	}
#endif
};

template <class V> int32_t glideRun (GlideJob& job)
{
	// Only the three recursions go sample by sample, side by side, a chunk of
	// frames at a time with nothing but the steps and their records in the
	// loop: a step that repeats the one before has settled, and every later
	// step repeats it too, so one compare at the chunk's end tells whether it
	// settled within the chunk, and where is found again only then. The early
	// gains of a gliding Diffusion depend on nothing else: each chunk's are
	// computed as soon as its frames are stepped, so their long chains (a
	// division, two exponentials) run while the recursions go on.
	constexpr int32_t chunk = kRunGainsPad;
	static_assert (chunk % V::width == 0);
	RunControls& c = *job.controls;
	const Smoothers feedTo (job.mixTo * job.feed, job.diffusionTo * job.feed, job.levelTo * job.feed);
	const Smoothers pole (job.pole, job.pole, job.pole);
	Smoothers smoothed (job.mix, job.diffusion, job.level);
	bool moved = false, settled = false;
	// Frames before the first move hold the cached Diffusion, whose gains the
	// formula gives again.
	auto gainsOf = [&c, &job, &moved] (int32_t from, int32_t n)
	{
		// Whole lanes of V: the records have room past a run for the lanes beyond n.
		if (moved)
			earlyGainsRun<V> (c.groupAGain + from, n + (-n & (V::width - 1)), job.time1, job.time2,
			                  c.earlyApGain1 + from, c.earlyApGain2 + from);
		else
			for (int32_t j = from; j < from + n; ++j)
			{
				c.earlyApGain1[j] = job.gain1;
				c.earlyApGain2[j] = job.gain2;
			}
	};
	auto record = [&c] (int32_t k, const Smoothers& s)
	{
		c.mix[k] = s.mix ();
		c.groupAGain[k] = s.diffusion ();
		c.level[k] = s.level ();
	};
	const int32_t to = job.to;
	int32_t k = job.from, gainsFrom = job.from;
	while (k < to)
	{
		const Smoothers chunkStart = smoothed;
		Smoothers before = smoothed;
		int32_t end = k + chunk <= to ? k + chunk : to;
		for (int32_t j = k; j < end; ++j)
		{
			before = smoothed;
			smoothed.step (feedTo, pole);
			record (j, smoothed);
		}
		if (smoothed == before)
		{
			// The first step that repeated its predecessor ends the glide.
			smoothed = chunkStart;
			for (end = k;; ++end)
			{
				before = smoothed;
				smoothed.step (feedTo, pole);
				if (smoothed == before)
					break;
			}
			settled = true;
		}
		// The cached Diffusion follows every step that moves it (the settling
		// step repeats the one before).
		for (int32_t j = k; j < end && !moved; ++j)
			moved = c.groupAGain[j] != job.cachedDiffusion;
		if (settled)
		{
			k = end + 1;
			break;
		}
		k = end;
		// One chunk behind: a wide load of values stored one by one just now
		// would wait for every store to land.
		if (k - gainsFrom == 2 * chunk)
		{
			gainsOf (gainsFrom, chunk);
			gainsFrom += chunk;
		}
	}
	gainsOf (gainsFrom, k - gainsFrom);
	const double mix = smoothed.mix (), diffusion = smoothed.diffusion (), level = smoothed.level ();
	// Once moved, the cached Diffusion is the last step's.
	const double cached = moved ? diffusion : job.cachedDiffusion;
	// With the coefficients current, dryGain is 1 - Mix and the group B gain
	// follows the cached Diffusion, which equals Diffusion; a step keeps this,
	// and the step that settles changes nothing. So each frame's values are
	// those formulas of its own Mix and Diffusion.
	overLanes<V> (k - job.from,
	              [&]<class T> (int32_t i)
	              {
		              const int32_t j = job.from + i;
		              T::store (c.fadeGain + j, T::set1 (job.fade));
		              T::store (c.dryGain + j, T::set1 (1.0) - T::load (c.mix + j));
		              T::store (c.groupBGain + j, T::set1 (1.3) - T::load (c.groupAGain + j) * T::set1 (0.3));
	              });
	job.mix = mix;
	job.diffusion = diffusion;
	job.level = level;
	job.cachedDiffusion = cached;
	if (k > job.from)
	{
		job.gain1 = c.earlyApGain1[k - 1];
		job.gain2 = c.earlyApGain2[k - 1];
	}
	job.settled = settled;
	return k;
}

template <class V> RunKernels kernelsOf ()
{
	RunKernels kernels{};
	kernels.run64 = &runEngine<V, double>;
	kernels.run32 = &runEngine<V, float>;
	kernels.glide = &glideRun<V>;
	kernels.earlyGains = &earlyGainsRun<V>;
	kernels.lateDamping = &lateDampingRun<V>;
	kernels.math = {&exp10Run<V>, &powRun<V>, &expRun<V>, &sinRun<V>, &cosRun<V>};
	return kernels;
}

} // namespace
} // namespace NQ
