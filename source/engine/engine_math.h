//------------------------------------------------------------------------
// The engine's elementary functions: 10^y, x^y, e^x, sin and cos, written
// once for any lane width. Every lane runs the same IEEE additions,
// multiplications and divisions in the same order, with no fused
// multiply-add and no call into the C library, so the scalar form and the
// SSE2, AVX2 and AVX-512F forms give the same bits as each other, on
// Linux and on Windows alike. Each platform's own pow and sin round their
// own way; a render must not depend on which one the host runs on.
//
// Method: the arguments are carried as double-doubles (hi + lo, products
// split exactly with Dekker's algorithm, since FMA is not used), reduced by
// Cody-Waite constants, and finished with Taylor polynomials whose
// coefficients are 1/k!, each the exact quotient rounded once by the
// compiler. Over the engine's ranges the results are within one ulp of the
// correctly rounded value (tests/test_engine_math.cpp checks this against
// MPFR).
//
// A lane type V provides set1, + - * /, ifLess (a < b ? x : y),
// ifLessEq (a <= b ? x : y), pow2i (2^n for integer n in [-1022, 1023]) and
// mantissaExponent (x = m 2^k with m in [1, 2), for positive normal x).
// Everything here has internal linkage, so each instruction set's source
// keeps its own code generation.
//------------------------------------------------------------------------
#pragma once

#include <bit>
#include <cstdint>

namespace NQ
{
namespace
{

/** One value per lane: the scalar form, and the remainder of a run. */
struct Lane1
{
	double v;
	static constexpr int width = 1;
	static Lane1 load (const double* p) { return {*p}; }
	static Lane1 load (const float* p) { return {static_cast<double> (*p)}; }
	static void store (double* p, Lane1 a) { *p = a.v; }
	static void store (float* p, Lane1 a) { *p = static_cast<float> (a.v); }
	static Lane1 set1 (double x) { return {x}; }
	static Lane1 finiteOrZero (Lane1 a) { return {__builtin_isfinite (a.v) ? a.v : 0.0}; }
	static Lane1 ifLess (Lane1 a, Lane1 b, Lane1 x, Lane1 y) { return a.v < b.v ? x : y; }
	static Lane1 ifLessEq (Lane1 a, Lane1 b, Lane1 x, Lane1 y) { return a.v <= b.v ? x : y; }
	static Lane1 pow2i (Lane1 n)
	{
		return {std::bit_cast<double> (static_cast<uint64_t> (static_cast<int64_t> (n.v) + 1023) << 52)};
	}
	static Lane1 mantissaExponent (Lane1 x, Lane1& k)
	{
		const uint64_t bits = std::bit_cast<uint64_t> (x.v);
		k.v = static_cast<double> (static_cast<int64_t> (bits >> 52) - 1023);
		return {std::bit_cast<double> ((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull)};
	}
};
inline Lane1 operator+ (Lane1 a, Lane1 b)
{
	return {a.v + b.v};
}
inline Lane1 operator- (Lane1 a, Lane1 b)
{
	return {a.v - b.v};
}
inline Lane1 operator* (Lane1 a, Lane1 b)
{
	return {a.v * b.v};
}
inline Lane1 operator/ (Lane1 a, Lane1 b)
{
	return {a.v / b.v};
}

namespace emath
{

// ln 2 in two parts, the first with 32 trailing zero bits so that n ln2Hi is
// exact for any |n| below 2^20 (the constants of fdlibm's exp).
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
// ln 10 as a double-double: the double nearest, and the rest.
constexpr double kLn10Hi = 2.302585092994045901e+00;
constexpr double kLn10Lo = -2.1707562233822493508e-16;
// pi/2 in three parts of 33 bits and a tail (fdlibm's rem_pio2), and 2/pi.
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_2t = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// sqrt(2), where the logarithm's mantissa is folded to [sqrt(1/2), sqrt(2)].
constexpr double kSqrt2 = 1.4142135623730951;
// 2/3 as a double-double.
constexpr double kTwoThirdsHi = 6.66666666666666629659e-01;
constexpr double kTwoThirdsLo = 3.70074341541718826e-17;
// Adding and subtracting 1.5 * 2^52 rounds any |x| < 2^51 to an integer.
constexpr double kRoundMagic = 6755399441055744.0;

/** 1/k!, the Taylor coefficients of exp, sin and cos: k! is exact in a
    double up to 22!, and the compiler rounds each quotient once. */
struct InvFactorials
{
	double v[21];
	constexpr InvFactorials () : v{}
	{
		double f = 1.0;
		for (int k = 0; k < 21; ++k)
		{
			f *= k > 1 ? k : 1;
			v[k] = 1.0 / f;
		}
	}
};
constexpr InvFactorials kInvFactorial{};

template <class V> struct DD
{
	V hi, lo;
};

template <class V> inline V roundToInt (V x)
{
	const V magic = V::set1 (kRoundMagic);
	return (x + magic) - magic;
}

/** a + b exactly, as hi + lo (Knuth). */
template <class V> inline DD<V> twoSum (V a, V b)
{
	const V s = a + b;
	const V bb = s - a;
	const V e = (a - (s - bb)) + (b - bb);
	return {s, e};
}

/** a + b exactly where |a| >= |b| or a is 0 (Dekker). */
template <class V> inline DD<V> fastTwoSum (V a, V b)
{
	const V s = a + b;
	return {s, b - (s - a)};
}

/** a split into two halves of 26 bits (Veltkamp). */
template <class V> inline DD<V> split (V a)
{
	const V c = V::set1 (134217729.0) * a; // 2^27 + 1
	const V hi = c - (c - a);
	return {hi, a - hi};
}

/** a b exactly, as hi + lo (Dekker), without a fused multiply-add. */
template <class V> inline DD<V> twoProd (V a, V b)
{
	const V p = a * b;
	const DD<V> as = split (a);
	const DD<V> bs = split (b);
	const V e = (((as.hi * bs.hi - p) + as.hi * bs.lo) + as.lo * bs.hi) + as.lo * bs.lo;
	return {p, e};
}

template <class V> inline V clamp (V x, double lowest, double highest)
{
	// Written so that a NaN passes through.
	x = V::ifLess (x, V::set1 (lowest), V::set1 (lowest), x);
	return V::ifLess (V::set1 (highest), x, V::set1 (highest), x);
}

/** e^(t.hi + t.lo), t.lo much smaller than t.hi. */
template <class V> inline V expDD (DD<V> t)
{
	// Beyond +-800 the result is 0 or infinite anyway; the clamp keeps the
	// scale factors below inside the exponent range.
	const V hi = clamp (t.hi, -800.0, 800.0);
	// t = n ln2 + s with |s| <= ln2 / 2; hi - n ln2Hi is exact (Sterbenz).
	const V n = roundToInt (hi * V::set1 (kInvLn2));
	const DD<V> s = twoSum (hi - n * V::set1 (kLn2Hi), t.lo - n * V::set1 (kLn2Lo));

	// e^s = 1 + s + s^2 P(s); the Taylor terms up to s^14 leave under 1e-19.
	const V x = s.hi;
	V p = V::set1 (kInvFactorial.v[14]);
	for (int k = 13; k >= 2; --k)
		p = p * x + V::set1 (kInvFactorial.v[k]);
	const V u = (x * x) * p;
	// e^(x + lo) = e^x (1 + lo): the low part and its product with x count.
	const DD<V> one = fastTwoSum (V::set1 (1.0), x);
	const V e = one.lo + (s.lo + (s.lo * x + u));
	const V r = one.hi + e;

	// Scaled in two exact steps so that subnormal results round only once.
	const V n1 = roundToInt (n * V::set1 (0.5));
	const V n2 = n - n1;
	return (r * V::pow2i (n1)) * V::pow2i (n2);
}

/** ln x as a double-double, for positive normal x. */
template <class V> inline DD<V> logDD (V x)
{
	V k;
	V m = V::mantissaExponent (x, k);
	// Fold m to [sqrt(1/2), sqrt(2)], so that |f| below stays under 0.172.
	const V big = V::ifLess (V::set1 (kSqrt2), m, V::set1 (1.0), V::set1 (0.0));
	m = m * (V::set1 (1.0) - big * V::set1 (0.5));
	k = k + big;

	// ln m = 2 atanh f with f = (m - 1) / (m + 1) = 2 (f + f^3/3 + f^5/5 + ...).
	const V num = m - V::set1 (1.0); // exact
	const DD<V> den = twoSum (m, V::set1 (1.0));
	const V fHi = num / den.hi;
	const DD<V> back = twoProd (fHi, den.hi);
	const V fLo = (((num - back.hi) - back.lo) - fHi * den.lo) / den.hi;

	// f^3 as a double-double, times 2/3 + z R(z) with z = f^2; the terms of R
	// up to f^25 leave under 2^-70.
	const DD<V> z = twoProd (fHi, fHi);
	const DD<V> f3a = twoProd (z.hi, fHi);
	const V f3Lo = f3a.lo + (z.lo * fHi + V::set1 (3.0) * z.hi * fLo);
	V r = V::set1 (2.0 / 25.0);
	for (int j = 23; j >= 5; j -= 2)
		r = r * z.hi + V::set1 (2.0 / j);
	const DD<V> w = fastTwoSum (V::set1 (kTwoThirdsHi), z.hi * r + V::set1 (kTwoThirdsLo));
	const DD<V> tail = twoProd (f3a.hi, w.hi);
	const V tailLo = tail.lo + (f3a.hi * w.lo + f3Lo * w.hi);

	// k ln2 + 2f + tail, largest parts first.
	const DD<V> sm = twoSum (V::set1 (2.0) * fHi, tail.hi);
	const V smLo = sm.lo + (V::set1 (2.0) * fLo + tailLo);
	const DD<V> l = twoSum (k * V::set1 (kLn2Hi), sm.hi);
	return fastTwoSum (l.hi, l.lo + (smLo + k * V::set1 (kLn2Lo)));
}

/** sin and cos of r.hi + r.lo, |r| <= pi/4. */
template <class V> inline V sinKernel (DD<V> r)
{
	// sin(x + lo) = sin x + lo cos x, with cos x ~ 1 - x^2/2 at this size of lo.
	const V x = r.hi;
	const V z = x * x;
	V p = V::set1 (-kInvFactorial.v[19]);
	for (int k = 17; k >= 5; k -= 2)
		p = p * z + V::set1 ((k / 2) % 2 ? -kInvFactorial.v[k] : kInvFactorial.v[k]);
	p = p * z - V::set1 (kInvFactorial.v[3]);
	const V c = x * z * p + r.lo * (V::set1 (1.0) - V::set1 (0.5) * z);
	return x + c;
}

template <class V> inline V cosKernel (DD<V> r)
{
	// cos(x + lo) = cos x - lo sin x; 1 - x^2/2 is carried exactly (fdlibm's
	// kernel_cos), and x^2 itself is exact as a double-double.
	const V x = r.hi;
	const DD<V> z = twoProd (x, x);
	V p = V::set1 (kInvFactorial.v[20]);
	for (int k = 18; k >= 4; k -= 2)
		p = p * z.hi + V::set1 ((k / 2) % 2 ? -kInvFactorial.v[k] : kInvFactorial.v[k]);
	const V hz = V::set1 (0.5) * z.hi;
	const V w = V::set1 (1.0) - hz;
	const V tail = (z.hi * z.hi * p - V::set1 (0.5) * z.lo) - x * r.lo;
	return w + (((V::set1 (1.0) - w) - hz) + tail);
}

/** x = n pi/2 + r, with |r| <= pi/4 as a double-double; n mod 4 in quadrant. */
template <class V> inline DD<V> reduceHalfPi (V x, V& quadrant)
{
	const V n = roundToInt (x * V::set1 (kTwoOverPi));
	// n pio2_1 and n pio2_2 are exact for |n| < 2^20; x - n pio2_1 is exact.
	const V a = x - n * V::set1 (kPio2_1);
	const DD<V> r = twoSum (a, V::set1 (0.0) - n * V::set1 (kPio2_2));
	// n mod 4 from n: (n - 1.5) / 4 never lies halfway between integers.
	quadrant = n - V::set1 (4.0) * roundToInt ((n - V::set1 (1.5)) * V::set1 (0.25));
	return fastTwoSum (r.hi, r.lo - n * V::set1 (kPio2_2t));
}

/** The value for quadrants 0, 1, 2 and 3: a, b, -a, -b. */
template <class V> inline V byQuadrant (V quadrant, V a, V b)
{
	const V minusOne = V::set1 (-1.0);
	return V::ifLess (quadrant, V::set1 (0.5), a,
	                  V::ifLess (quadrant, V::set1 (1.5), b,
	                             V::ifLess (quadrant, V::set1 (2.5), minusOne * a, minusOne * b)));
}

} // namespace emath

/** e^x. */
template <class V> inline V mathExp (V x)
{
	return emath::expDD<V> ({x, V::set1 (0.0)});
}

/** 10^y, the engine's pow (10, y): within an ulp of it for every y. */
template <class V> inline V mathExp10 (V y)
{
	using namespace emath;
	// 10^-350 is 0 and 10^310 infinite; the clamp keeps y ln10 finite.
	y = clamp (y, -350.0, 310.0);
	const DD<V> t = twoProd (y, V::set1 (kLn10Hi));
	return expDD<V> ({t.hi, t.lo + y * V::set1 (kLn10Lo)});
}

/** x^y for positive normal x and finite y with a finite or zero result. */
template <class V> inline V mathPow (V x, V y)
{
	using namespace emath;
	const DD<V> l = logDD (x);
	const DD<V> t = twoProd (y, l.hi);
	return expDD<V> ({t.hi, t.lo + y * l.lo});
}

/** sin x, for |x| up to 2^19 pi/2. */
template <class V> inline V mathSin (V x)
{
	using namespace emath;
	V q;
	const DD<V> r = reduceHalfPi (x, q);
	return byQuadrant (q, sinKernel (r), cosKernel (r));
}

/** cos x, for |x| up to 2^19 pi/2. */
template <class V> inline V mathCos (V x)
{
	using namespace emath;
	V q;
	const DD<V> r = reduceHalfPi (x, q);
	return byQuadrant (q, cosKernel (r), V::set1 (-1.0) * sinKernel (r));
}

// The scalar forms.
inline double mathExp (double x)
{
	return mathExp<Lane1> ({x}).v;
}
inline double mathExp10 (double y)
{
	return mathExp10<Lane1> ({y}).v;
}
inline double mathPow (double x, double y)
{
	return mathPow<Lane1> ({x}, {y}).v;
}
inline double mathSin (double x)
{
	return mathSin<Lane1> ({x}).v;
}
inline double mathCos (double x)
{
	return mathCos<Lane1> ({x}).v;
}

} // namespace
} // namespace NQ
