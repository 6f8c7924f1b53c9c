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
	static void store (double* p, Vec a) { _mm_storeu_pd (p, a.v); }
	static Vec set1 (double x) { return {_mm_set1_pd (x)}; }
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

} // namespace

RunKernels runKernelsSse2 ()
{
	return kernelsOf<Vec> ();
}

} // namespace NQ
#else
namespace NQ
{
RunKernels runKernelsSse2 ()
{
	return kernelsOf<Lane1> ();
}
} // namespace NQ
#endif
