//------------------------------------------------------------------------
// The engine's elementary functions: 10^y, x^y, e^x, sin and cos, written
// once for any lane width. Every lane runs the same IEEE additions,
// multiplications and divisions in the same order, with no fused
// multiply-add and no call into the C library, so the scalar form and the
// SSE2, AVX2 and AVX-512F forms give the same bits as each other, on
// Linux and on Windows alike. Each platform's own pow and sin round their
// own way; a render must not depend on which one the host runs on.
//
// Method: the arguments are carried as double-doubles where their rounding
// would show (hi + lo, products split exactly with Dekker's algorithm, since
// FMA is not used) and reduced by Cody-Waite constants; exponentials step by
// 2^(1/32) through a table, and every function ends in a Taylor polynomial
// whose coefficients are 1/k!, each the exact quotient rounded once by the
// compiler. The table and the split constants were generated with MPFR:
// each entry or high part is the value rounded to nearest (high parts of
// the reduction constants cut to 37 bits, so that n times them is exact),
// and the low part is the rest, rounded to nearest; the accuracy test
// checks them. Over the engine's ranges the results are within one ulp of the
// correctly rounded value (tests/test_engine_math.cpp checks this against
// MPFR).
//
// A lane type V provides set1, + - * /, min (a < b ? a : b), max
// (a > b ? a : b), ifLess (a < b ? x : y), ifLessEq (a <= b ? x : y), pow2i
// (2^n for integer n in [-1022, 1023]), mantissaExponent (x = m 2^k with m in
// [1, 2), for positive normal x) and lookup32 (table[i] for integer i in
// [0, 31], any lane that is not such an i reading some entry of the table).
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
		// A NaN (from a NaN argument, whose result stays NaN) converts as 0.
		const double e = n.v >= -1022.0 && n.v <= 1023.0 ? n.v : 0.0;
		return {std::bit_cast<double> (static_cast<uint64_t> (static_cast<int64_t> (e) + 1023) << 52)};
	}
	static Lane1 min (Lane1 a, Lane1 b) { return a.v < b.v ? a : b; }
	static Lane1 max (Lane1 a, Lane1 b) { return a.v > b.v ? a : b; }
	static Lane1 lookup32 (const double* table, Lane1 i)
	{
		return {table[i.v >= 0.0 && i.v < 32.0 ? static_cast<int> (i.v) : 0]};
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

/** Two lane values side by side: twice the width, and two independent
    chains of the same operations, so a latency-bound formula over a short
    array (the sixteen late lines) keeps the processor busy. */
template <class V> struct Lanes2
{
	V a, b;
	static constexpr int width = 2 * V::width;
	static Lanes2 load (const double* p) { return {V::load (p), V::load (p + V::width)}; }
	static void store (double* p, Lanes2 x)
	{
		V::store (p, x.a);
		V::store (p + V::width, x.b);
	}
	static Lanes2 set1 (double x) { return {V::set1 (x), V::set1 (x)}; }
	static Lanes2 ifLess (Lanes2 p, Lanes2 q, Lanes2 x, Lanes2 y)
	{
		return {V::ifLess (p.a, q.a, x.a, y.a), V::ifLess (p.b, q.b, x.b, y.b)};
	}
	static Lanes2 ifLessEq (Lanes2 p, Lanes2 q, Lanes2 x, Lanes2 y)
	{
		return {V::ifLessEq (p.a, q.a, x.a, y.a), V::ifLessEq (p.b, q.b, x.b, y.b)};
	}
	static Lanes2 pow2i (Lanes2 n) { return {V::pow2i (n.a), V::pow2i (n.b)}; }
	static Lanes2 min (Lanes2 x, Lanes2 y) { return {V::min (x.a, y.a), V::min (x.b, y.b)}; }
	static Lanes2 max (Lanes2 x, Lanes2 y) { return {V::max (x.a, y.a), V::max (x.b, y.b)}; }
	static Lanes2 lookup32 (const double* table, Lanes2 i)
	{
		return {V::lookup32 (table, i.a), V::lookup32 (table, i.b)};
	}
	static Lanes2 mantissaExponent (Lanes2 x, Lanes2& k)
	{
		return {V::mantissaExponent (x.a, k.a), V::mantissaExponent (x.b, k.b)};
	}
};
template <class V> inline Lanes2<V> operator+ (Lanes2<V> x, Lanes2<V> y)
{
	return {x.a + y.a, x.b + y.b};
}
template <class V> inline Lanes2<V> operator- (Lanes2<V> x, Lanes2<V> y)
{
	return {x.a - y.a, x.b - y.b};
}
template <class V> inline Lanes2<V> operator* (Lanes2<V> x, Lanes2<V> y)
{
	return {x.a * y.a, x.b * y.b};
}
template <class V> inline Lanes2<V> operator/ (Lanes2<V> x, Lanes2<V> y)
{
	return {x.a / y.a, x.b / y.b};
}

namespace emath
{

// ln 2 in two parts, the first with 32 trailing zero bits so that n ln2Hi is
// exact for any |n| below 2^20 (the constants of fdlibm's exp).
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
// The exponentials' step of ln2 / 32, for natural and for decimal exponents.
constexpr double kInvLn2By32 = 0x1.71547652b82fep+5; // 32 / ln 2
constexpr double kLn2By32Hi = 0x1.62e42fefap-6;      // ln 2 / 32
constexpr double kLn2By32Lo = 0x1.cf79abc9e3b3ap-45;
constexpr double kLog2Of10By32 = 0x1.a934f0979a371p+6; // 32 log2 10
constexpr double kLog10Of2By32Hi = 0x1.34413509fp-7;   // log10(2) / 32
constexpr double kLog10Of2By32Lo = 0x1.e7fbcc47c4acdp-45;
// ln 10 as a double-double.
constexpr double kLn10Hi = 0x1.26bb1bbb55516p+1;
constexpr double kLn10Lo = -0x1.f48ad494ea3e9p-53;
/** 2^(j/32) for j from 0 to 31, as double-doubles: the high parts, then the low. */
struct Exp2Table
{
	double hi[32], lo[32];
	constexpr Exp2Table (const double (&pairs)[32][2]) : hi{}, lo{}
	{
		for (int j = 0; j < 32; ++j)
		{
			hi[j] = pairs[j][0];
			lo[j] = pairs[j][1];
		}
	}
};
constexpr double kExp2Pairs[32][2] = {{0x1p+0, 0x0p+0},
                                      {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
                                      {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
                                      {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
                                      {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
                                      {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
                                      {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
                                      {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
                                      {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
                                      {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
                                      {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
                                      {0x1.44e086061892dp+0, 0x1.89b7a04ef80dp-59},
                                      {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
                                      {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
                                      {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
                                      {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
                                      {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
                                      {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
                                      {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
                                      {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
                                      {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
                                      {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
                                      {0x1.9c49182a3f09p+0, 0x1.c7c46b071f2bep-56},
                                      {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
                                      {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
                                      {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
                                      {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
                                      {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
                                      {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
                                      {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
                                      {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
                                      {0x1.f50765b6e454p+0, 0x1.9d3e12dd8a18bp-54}};
constexpr Exp2Table kExp2By32{kExp2Pairs};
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
	// The constant first, so that a NaN passes through.
	return V::max (V::set1 (lowest), V::min (V::set1 (highest), x));
}

/** 2^(m/32) e^(s.hi + s.lo) for integer m and |s| up to about ln2/64. */
template <class V> inline V expReduced (V m, DD<V> s)
{
	// m = 32 e + j with j in [0, 31]: (m - 15.5) / 32 is never halfway.
	const V e = roundToInt ((m - V::set1 (15.5)) * V::set1 (1.0 / 32.0));
	// (A NaN argument reads some entry and stays NaN.)
	const V j = m - V::set1 (32.0) * e;
	const V tHi = V::lookup32 (kExp2By32.hi, j);
	const V tLo = V::lookup32 (kExp2By32.lo, j);

	// e^s - 1 = s + s^2 P(s); the Taylor terms up to s^7 leave under 1e-20.
	const V x = s.hi;
	V p = V::set1 (kInvFactorial.v[7]);
	for (int k = 6; k >= 2; --k)
		p = p * x + V::set1 (kInvFactorial.v[k]);
	const V q = x + (s.lo + (x * x) * p);
	// t (1 + q), with t = tHi + tLo: only the last addition rounds at full size.
	const V r = tHi + (tLo + tHi * q);

	// Scaled in two exact steps so that subnormal results round only once.
	const V e1 = roundToInt (e * V::set1 (0.5));
	const V e2 = e - e1;
	return (r * V::pow2i (e1)) * V::pow2i (e2);
}

/** e^(t.hi + t.lo), t.lo much smaller than t.hi. */
template <class V> inline V expDD (DD<V> t)
{
	// Beyond +-800 the result is 0 or infinite anyway; the clamp keeps the
	// scale factors inside the exponent range.
	const V hi = clamp (t.hi, -800.0, 800.0);
	// t = m ln2/32 + s; hi - m ln2By32Hi is exact (Sterbenz, and m below 2^16).
	// The low parts are not small beside s itself: the sum is renormalized, so
	// that e^(s.hi + s.lo) = e^s.hi (1 + s.lo) holds to the last bit.
	const V m = roundToInt (hi * V::set1 (kInvLn2By32));
	return expReduced (m, twoSum (hi - m * V::set1 (kLn2By32Hi), t.lo - m * V::set1 (kLn2By32Lo)));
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

/** 10^y, the engine's pow (10, y). */
template <class V> inline V mathExp10 (V y)
{
	using namespace emath;
	// 10^-350 is 0 and 10^310 infinite; the clamp keeps m below 2^16.
	y = clamp (y, -350.0, 310.0);
	// y = m log10(2)/32 + r, r exact as a double-double (renormalized: the low
	// part of the constant is not small beside r); then s = r ln10, whose
	// rounding at |s| < 0.011 stays far below the result's last bit.
	const V m = roundToInt (y * V::set1 (kLog2Of10By32));
	const DD<V> r = twoSum (y - m * V::set1 (kLog10Of2By32Hi), V::set1 (0.0) - m * V::set1 (kLog10Of2By32Lo));
	const V sHi = r.hi * V::set1 (kLn10Hi);
	const V sLo = r.hi * V::set1 (kLn10Lo) + r.lo * V::set1 (kLn10Hi);
	return expReduced (m, DD<V>{sHi, sLo});
}

/** x^y for positive normal x and finite y with a finite or zero result. */
template <class V> inline V mathPow (V x, V y)
{
	using namespace emath;
	const DD<V> l = logDD (x);
	const DD<V> t = twoProd (y, l.hi);
	return expDD<V> ({t.hi, t.lo + y * l.lo});
}

/** sin x and cos x, for |x| up to 2^19 pi/2, from one reduction. */
template <class V> inline void mathSinCos (V x, V& sinX, V& cosX)
{
	using namespace emath;
	V q;
	const DD<V> r = reduceHalfPi (x, q);
	const V s = sinKernel (r);
	const V c = cosKernel (r);
	sinX = byQuadrant (q, s, c);
	cosX = byQuadrant (q, c, V::set1 (-1.0) * s);
}

/** sin x, for |x| up to 2^19 pi/2. */
template <class V> inline V mathSin (V x)
{
	V s, c;
	mathSinCos (x, s, c);
	return s;
}

/** cos x, for |x| up to 2^19 pi/2. */
template <class V> inline V mathCos (V x)
{
	V s, c;
	mathSinCos (x, s, c);
	return c;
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
inline void mathSinCos (double x, double& sinX, double& cosX)
{
	Lane1 s, c;
	mathSinCos<Lane1> ({x}, s, c);
	sinX = s.v;
	cosX = c.v;
}

} // namespace
} // namespace NQ
