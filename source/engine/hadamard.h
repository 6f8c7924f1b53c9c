//------------------------------------------------------------------------
// The late network's mixing matrix: the Sylvester-ordered Hadamard matrix
// of order 16 scaled by 1/4, orthonormal and symmetric, hence its own
// inverse and energy-preserving.
//------------------------------------------------------------------------
#pragma once

namespace NQ
{

/** In place: v <- 0.25 * H16 v, as a fast Walsh-Hadamard transform. */
inline void hadamard16 (double (&v)[16])
{
	// Four butterfly passes of span 1, 2, 4, 8, unrolled so the sixteen values
	// stay in registers.
#pragma GCC unroll 4
	for (int span = 1; span < 16; span <<= 1)
	{
#pragma GCC unroll 16
		for (int i = 0; i < 16; ++i)
		{
			if (i & span)
				continue;
			const double a = v[i];
			const double b = v[i + span];
			v[i] = a + b;
			v[i + span] = a - b;
		}
	}
#pragma GCC unroll 16
	for (int i = 0; i < 16; ++i)
		v[i] *= 0.25;
}

} // namespace NQ
