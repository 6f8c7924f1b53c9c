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
	// Four butterfly passes of span 1, 2, 4, 8, written out so the sixteen
	// values stay in registers.
	for (int span = 1; span < 16; span <<= 1)
	{
		for (int base = 0; base < 16; base += span << 1)
		{
			for (int i = base; i < base + span; ++i)
			{
				const double a = v[i];
				const double b = v[i + span];
				v[i] = a + b;
				v[i + span] = a - b;
			}
		}
	}
	for (double& x : v)
		x *= 0.25;
}

} // namespace NQ
