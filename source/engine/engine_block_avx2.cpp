//------------------------------------------------------------------------
// The audio pass four samples at a time (AVX2); built with -mavx2 only,
// never with FMA, and called only where the processor has AVX2.
//------------------------------------------------------------------------
#include "engine_block_kernel.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace NQ
{
namespace
{

struct Vec
{
	__m256d v;
	static constexpr int width = 4;
	static Vec load (const double* p) { return {_mm256_loadu_pd (p)}; }
	static Vec load (const float* p) { return {_mm256_cvtps_pd (_mm_loadu_ps (p))}; }
	static void store (double* p, Vec a) { _mm256_storeu_pd (p, a.v); }
	static void store (float* p, Vec a) { _mm_storeu_ps (p, _mm256_cvtpd_ps (a.v)); }
	static Vec set1 (double x) { return {_mm256_set1_pd (x)}; }
	// x - x is 0 for every finite x and not a number otherwise.
	static Vec finiteOrZero (Vec a)
	{
		return {
		    _mm256_and_pd (a.v, _mm256_cmp_pd (_mm256_sub_pd (a.v, a.v), _mm256_setzero_pd (), _CMP_EQ_OQ))};
	}
	static Vec ifLess (Vec a, Vec b, Vec x, Vec y)
	{
		return {_mm256_blendv_pd (y.v, x.v, _mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ))};
	}
	static Vec ifLessEq (Vec a, Vec b, Vec x, Vec y)
	{
		return {_mm256_blendv_pd (y.v, x.v, _mm256_cmp_pd (a.v, b.v, _CMP_LE_OQ))};
	}
	// n + 2^52 + 1023 holds the biased exponent in its low bits.
	static Vec pow2i (Vec n)
	{
		const __m256d biased = _mm256_add_pd (n.v, _mm256_set1_pd (4503599627371519.0));
		return {_mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (biased), 52))};
	}
	static Vec min (Vec a, Vec b) { return {_mm256_min_pd (a.v, b.v)}; }
	static Vec max (Vec a, Vec b) { return {_mm256_max_pd (a.v, b.v)}; }
	static Vec lookup32 (const double* table, Vec i)
	{
		// The masked gather: the plain one starts from an undefined register.
		const __m128i n = _mm_and_si128 (_mm256_cvtpd_epi32 (i.v), _mm_set1_epi32 (31));
		return {_mm256_mask_i32gather_pd (_mm256_setzero_pd (), table, n,
		                                  _mm256_castsi256_pd (_mm256_set1_epi64x (-1)), 8)};
	}
	static Vec mantissaExponent (Vec x, Vec& k)
	{
		const __m256i bits = _mm256_castpd_si256 (x.v);
		const __m256i e =
		    _mm256_or_si256 (_mm256_srli_epi64 (bits, 52), _mm256_set1_epi64x (0x4330000000000000));
		k.v = _mm256_sub_pd (_mm256_castsi256_pd (e), _mm256_set1_pd (4503599627371519.0));
		return {_mm256_castsi256_pd (
		    _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000FFFFFFFFFFFFF)),
		                     _mm256_set1_epi64x (0x3FF0000000000000)))};
	}
};
inline Vec operator+ (Vec a, Vec b)
{
	return {_mm256_add_pd (a.v, b.v)};
}
inline Vec operator- (Vec a, Vec b)
{
	return {_mm256_sub_pd (a.v, b.v)};
}
inline Vec operator* (Vec a, Vec b)
{
	return {_mm256_mul_pd (a.v, b.v)};
}
inline Vec operator/ (Vec a, Vec b)
{
	return {_mm256_div_pd (a.v, b.v)};
}

} // namespace

RunKernels runKernelsAvx2 ()
{
	return kernelsOf<Vec> ();
}

} // namespace NQ
#else
// Without the instruction set the build cannot produce this path; the
// dispatch never picks it where the processor lacks it anyway.
namespace NQ
{
RunKernels runKernelsAvx2 ()
{
	return kernelsOf<Lane1> ();
}
} // namespace NQ
#endif
