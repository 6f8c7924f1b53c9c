//------------------------------------------------------------------------
// Flush-to-zero for the duration of a processing call. A decaying tail or a
// held fade leaves filter memories sinking through the subnormal range,
// where every operation costs tens of cycles; zero sounds the same.
//------------------------------------------------------------------------
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define NQ_HAVE_MXCSR 1
#endif

namespace NQ
{

class ScopedFlushDenormals
{
public:
#if NQ_HAVE_MXCSR
	// Flush-to-zero (bit 15) and denormals-are-zero (bit 6); the host's mode comes back on return.
	ScopedFlushDenormals () : saved (_mm_getcsr ())
	{
		_mm_setcsr (saved | 0x8040u);
	}
	~ScopedFlushDenormals ()
	{
		_mm_setcsr (saved);
	}

private:
	unsigned int saved;
#endif
};

} // namespace NQ
