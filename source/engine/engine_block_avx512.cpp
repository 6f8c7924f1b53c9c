//------------------------------------------------------------------------
// The audio pass eight samples at a time (AVX-512F); built with -mavx512f,
// contraction off so no FMA, and called only where the processor has AVX-512F.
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
	static void store (double* p, Vec a) { _mm512_storeu_pd (p, a.v); }
	static Vec set1 (double x) { return {_mm512_set1_pd (x)}; }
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

} // namespace

RunKernels runKernelsAvx512 ()
{
	return kernelsOf<Vec> ();
}

} // namespace NQ
#else
namespace NQ
{
RunKernels runKernelsAvx512 ()
{
	return kernelsOf<Lane1> ();
}
} // namespace NQ
#endif
