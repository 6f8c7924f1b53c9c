//------------------------------------------------------------------------
// The audio pass eight samples at a time (AVX-512F); built with -mavx512f
// and contraction off, so no FMA, and called only where the processor has
// AVX-512F.
//------------------------------------------------------------------------
#include "engine_block_kernel.h"

#if defined(__AVX512F__)
#include <immintrin.h>

namespace NQ
{
namespace
{

struct Vec
{
	__m512d v;
	static constexpr int width = 8;
	static Vec load (const double* p) { return {_mm512_loadu_pd (p)}; }
	// The masked conversions: the plain ones start from an undefined register,
	// which the compiler warns about.
	static Vec load (const float* p)
	{
		return {_mm512_mask_cvtps_pd (_mm512_setzero_pd (), 0xFF, _mm256_loadu_ps (p))};
	}
	static void store (double* p, Vec a) { _mm512_storeu_pd (p, a.v); }
	static void store (float* p, Vec a)
	{
		_mm256_storeu_ps (p, _mm512_mask_cvtpd_ps (_mm256_setzero_ps (), 0xFF, a.v));
	}
	static Vec set1 (double x) { return {_mm512_set1_pd (x)}; }
	// x - x is 0 for every finite x and not a number otherwise.
	static Vec finiteOrZero (Vec a)
	{
		return {_mm512_maskz_mov_pd (
		    _mm512_cmp_pd_mask (_mm512_sub_pd (a.v, a.v), _mm512_setzero_pd (), _CMP_EQ_OQ), a.v)};
	}
	static Vec ifLess (Vec a, Vec b, Vec x, Vec y)
	{
		return {_mm512_mask_blend_pd (_mm512_cmp_pd_mask (a.v, b.v, _CMP_LT_OQ), y.v, x.v)};
	}
	static Vec ifLessEq (Vec a, Vec b, Vec x, Vec y)
	{
		return {_mm512_mask_blend_pd (_mm512_cmp_pd_mask (a.v, b.v, _CMP_LE_OQ), y.v, x.v)};
	}
	// n + 2^52 + 1023 holds the biased exponent in its low bits.
	static Vec pow2i (Vec n)
	{
		const __m512d biased = _mm512_add_pd (n.v, _mm512_set1_pd (4503599627371519.0));
		return {_mm512_castsi512_pd (_mm512_maskz_slli_epi64 (0xFF, _mm512_castpd_si512 (biased), 52))};
	}
	static Vec min (Vec a, Vec b) { return {_mm512_maskz_min_pd (0xFF, a.v, b.v)}; }
	static Vec max (Vec a, Vec b) { return {_mm512_maskz_max_pd (0xFF, a.v, b.v)}; }
	// Four registers hold the table; two-source permutes pick from each half.
	// i + 2^52 holds i in its low bits, which are all the permutes read.
	static Vec lookup32 (const double* table, Vec i)
	{
		const __m512i n = _mm512_castpd_si512 (_mm512_add_pd (i.v, _mm512_set1_pd (4503599627370496.0)));
		const __m512d low = _mm512_permutex2var_pd (_mm512_loadu_pd (table), n, _mm512_loadu_pd (table + 8));
		const __m512d high =
		    _mm512_permutex2var_pd (_mm512_loadu_pd (table + 16), n, _mm512_loadu_pd (table + 24));
		return {_mm512_mask_blend_pd (_mm512_test_epi64_mask (n, _mm512_set1_epi64 (16)), low, high)};
	}
	static Vec mantissaExponent (Vec x, Vec& k)
	{
		const __m512i bits = _mm512_castpd_si512 (x.v);
		const __m512i e = _mm512_or_si512 (_mm512_maskz_srli_epi64 (0xFF, bits, 52),
		                                   _mm512_set1_epi64 (0x4330000000000000));
		k.v = _mm512_sub_pd (_mm512_castsi512_pd (e), _mm512_set1_pd (4503599627371519.0));
		return {_mm512_castsi512_pd (
		    _mm512_or_si512 (_mm512_and_si512 (bits, _mm512_set1_epi64 (0x000FFFFFFFFFFFFF)),
		                     _mm512_set1_epi64 (0x3FF0000000000000)))};
	}
};
inline Vec operator+ (Vec a, Vec b)
{
	return {_mm512_add_pd (a.v, b.v)};
}
inline Vec operator- (Vec a, Vec b)
{
	return {_mm512_sub_pd (a.v, b.v)};
}
inline Vec operator* (Vec a, Vec b)
{
	return {_mm512_mul_pd (a.v, b.v)};
}
inline Vec operator/ (Vec a, Vec b)
{
	return {_mm512_div_pd (a.v, b.v)};
}

} // namespace

RunKernels runKernelsAvx512 ()
{
	return kernelsOf<Vec> ();
}

} // namespace NQ
#else
// Without the instruction set the build cannot produce this path; the
// dispatch never picks it where the processor lacks it anyway.
namespace NQ
{
RunKernels runKernelsAvx512 ()
{
	return kernelsOf<Lane1> ();
}
} // namespace NQ
#endif
