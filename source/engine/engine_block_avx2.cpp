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
	static void store (double* p, Vec a) { _mm256_storeu_pd (p, a.v); }
	static Vec set1 (double x) { return {_mm256_set1_pd (x)}; }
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

} // namespace

RunKernels runKernelsAvx2 ()
{
	return kernelsOf<Vec> ();
}

} // namespace NQ
#else
namespace NQ
{
RunKernels runKernelsAvx2 ()
{
	return kernelsOf<Lane1> ();
}
} // namespace NQ
#endif
