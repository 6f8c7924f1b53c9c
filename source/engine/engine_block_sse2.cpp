//------------------------------------------------------------------------
// The audio pass two samples at a time (SSE2, every x86-64 processor).
//------------------------------------------------------------------------
#include "engine_block_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace NQ
{
namespace
{

struct Vec
{
	__m128d v;
	static constexpr int width = 2;
	static Vec load (const double* p) { return {_mm_loadu_pd (p)}; }
	static Vec load (const float* p)
	{
		return {_mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))))};
	}
	static void store (double* p, Vec a) { _mm_storeu_pd (p, a.v); }
	static void store (float* p, Vec a)
	{
		_mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (_mm_cvtpd_ps (a.v)));
	}
	static Vec set1 (double x) { return {_mm_set1_pd (x)}; }
	// x - x is 0 for every finite x and not a number otherwise.
	static Vec finiteOrZero (Vec a)
	{
		return {_mm_and_pd (a.v, _mm_cmpeq_pd (_mm_sub_pd (a.v, a.v), _mm_setzero_pd ()))};
	}
	static Vec ifLess (Vec a, Vec b, Vec x, Vec y)
	{
		const __m128d m = _mm_cmplt_pd (a.v, b.v);
		return {_mm_or_pd (_mm_and_pd (m, x.v), _mm_andnot_pd (m, y.v))};
	}
	static Vec ifLessEq (Vec a, Vec b, Vec x, Vec y)
	{
		const __m128d m = _mm_cmple_pd (a.v, b.v);
		return {_mm_or_pd (_mm_and_pd (m, x.v), _mm_andnot_pd (m, y.v))};
	}
	// n + 2^52 + 1023 holds the biased exponent in its low bits.
	static Vec pow2i (Vec n)
	{
		const __m128d biased = _mm_add_pd (n.v, _mm_set1_pd (4503599627371519.0));
		return {_mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (biased), 52))};
	}
	static Vec min (Vec a, Vec b) { return {_mm_min_pd (a.v, b.v)}; }
	static Vec max (Vec a, Vec b) { return {_mm_max_pd (a.v, b.v)}; }
	static Vec lookup32 (const double* table, Vec i)
	{
		const __m128i n = _mm_and_si128 (_mm_cvtpd_epi32 (i.v), _mm_set1_epi32 (31));
		return {_mm_set_pd (table[_mm_cvtsi128_si32 (_mm_srli_si128 (n, 4))], table[_mm_cvtsi128_si32 (n)])};
	}
	static Vec mantissaExponent (Vec x, Vec& k)
	{
		const __m128i bits = _mm_castpd_si128 (x.v);
		const __m128i e = _mm_or_si128 (_mm_srli_epi64 (bits, 52), _mm_set1_epi64x (0x4330000000000000));
		k.v = _mm_sub_pd (_mm_castsi128_pd (e), _mm_set1_pd (4503599627371519.0));
		return {_mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi64x (0x000FFFFFFFFFFFFF)),
		                                        _mm_set1_epi64x (0x3FF0000000000000)))};
	}
};
inline Vec operator+ (Vec a, Vec b)
{
	return {_mm_add_pd (a.v, b.v)};
}
inline Vec operator- (Vec a, Vec b)
{
	return {_mm_sub_pd (a.v, b.v)};
}
inline Vec operator* (Vec a, Vec b)
{
	return {_mm_mul_pd (a.v, b.v)};
}
inline Vec operator/ (Vec a, Vec b)
{
	return {_mm_div_pd (a.v, b.v)};
}

} // namespace

RunKernels runKernelsSse2 ()
{
	return kernelsOf<Vec> ();
}

} // namespace NQ
#else
// Without the instruction set the build cannot produce this path; the
// dispatch never picks it where the processor lacks it anyway.
namespace NQ
{
RunKernels runKernelsSse2 ()
{
	return kernelsOf<Lane1> ();
}
} // namespace NQ
#endif
