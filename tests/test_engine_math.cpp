// The engine's own elementary functions against MPFR: over every range the
// engine evaluates them on, densely and at the edges, each result lies within
// one ulp of the correctly rounded value. The figures printed are the largest
// distance to the correctly rounded double (in ulps, an integer) and the
// largest error against the exact value (in fractions of an ulp).
#include "engine/engine_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mpfr.h>
#include <random>
#include <string>
#include <vector>

namespace
{

/** MPFR's value of one function at the precision of its variable. */
using Exact = std::function<int (mpfr_t out, double x, double y)>;

struct Figures
{
	int64_t maxUlpToRounded = 0; // distance to the correctly rounded double
	double maxUlpToExact = 0.0;  // |result - exact| / ulp at the exact value
	double worstX = 0.0, worstY = 0.0, worstExactX = 0.0;
	size_t points = 0;
};

int64_t orderedBits (double x)
{
	const auto b = std::bit_cast<int64_t> (x);
	return b < 0 ? std::numeric_limits<int64_t>::min () - b : b;
}

class Reference
{
public:
	explicit Reference (Exact f) : f (std::move (f))
	{
		mpfr_init2 (rounded, 53);
		mpfr_init2 (exact, 128);
		mpfr_init2 (diff, 128);
	}
	~Reference () { mpfr_clears (rounded, exact, diff, static_cast<mpfr_ptr> (nullptr)); }

	void check (Figures& fig, double got, double x, double y = 0.0)
	{
		++fig.points;
		// Correctly rounded to double, subnormals included: in the doubles'
		// exponent range only here, the differences below lie far under it.
		const mpfr_exp_t emin = mpfr_get_emin (), emax = mpfr_get_emax ();
		mpfr_set_emin (-1073);
		mpfr_set_emax (1024);
		const int inexact = f (rounded, x, y);
		mpfr_subnormalize (rounded, inexact, MPFR_RNDN);
		const double cr = mpfr_get_d (rounded, MPFR_RNDN);
		mpfr_set_emin (emin);
		mpfr_set_emax (emax);
		const int64_t d = orderedBits (got) - orderedBits (cr);
		const int64_t ulps = d < 0 ? -d : d;

		f (exact, x, y);
		mpfr_sub_d (diff, exact, got, MPFR_RNDN);
		const double ulpAt = cr == 0.0 ? std::numeric_limits<double>::denorm_min ()
		                               : std::nextafter (std::fabs (cr), INFINITY) - std::fabs (cr);
		// Divided before rounding: the difference itself may lie below the doubles.
		mpfr_div_d (diff, diff, ulpAt, MPFR_RNDN);
		const double toExact = std::fabs (mpfr_get_d (diff, MPFR_RNDN));
		if (ulps > fig.maxUlpToRounded || (ulps == fig.maxUlpToRounded && toExact > fig.maxUlpToExact))
		{
			fig.worstX = x;
			fig.worstY = y;
		}
		fig.maxUlpToRounded = std::max (fig.maxUlpToRounded, ulps);
		if (toExact > fig.maxUlpToExact)
			fig.worstExactX = x;
		fig.maxUlpToExact = std::max (fig.maxUlpToExact, toExact);
	}

private:
	Exact f;
	mpfr_t rounded, exact, diff;
};

void report (const std::string& what, const Figures& fig)
{
	std::printf ("%-48s %7zu points: max %lld ulp from correctly rounded (at %.17g, %.17g), "
	             "%.3f ulp from exact (at %.17g)\n",
	             what.c_str (), fig.points, static_cast<long long> (fig.maxUlpToRounded), fig.worstX,
	             fig.worstY, fig.maxUlpToExact, fig.worstExactX);
	EXPECT_LE (fig.maxUlpToRounded, 1) << what << " at " << fig.worstX << ", " << fig.worstY;
}

/** n points spread evenly over [a, b], both ends and their neighbours included. */
std::vector<double> sweep (double a, double b, int n)
{
	std::vector<double> xs;
	for (int i = 0; i <= n; ++i)
		xs.push_back (a + (b - a) * i / n);
	xs.push_back (std::nextafter (a, b));
	xs.push_back (std::nextafter (b, a));
	return xs;
}

/** n points spread evenly in the logarithm over [a, b], a and b positive. */
std::vector<double> logSweep (double a, double b, int n)
{
	std::vector<double> xs;
	for (int i = 0; i <= n; ++i)
		xs.push_back (a * std::pow (b / a, static_cast<double> (i) / n));
	return xs;
}

const Exact kExp10 = [] (mpfr_t out, double y, double)
{
	mpfr_t t;
	mpfr_init2 (t, 64);
	mpfr_set_d (t, y, MPFR_RNDN);
	const int inexact = mpfr_exp10 (out, t, MPFR_RNDN);
	mpfr_clear (t);
	return inexact;
};

const Exact kPow = [] (mpfr_t out, double x, double y)
{
	mpfr_t a, b;
	mpfr_inits2 (64, a, b, static_cast<mpfr_ptr> (nullptr));
	mpfr_set_d (a, x, MPFR_RNDN);
	mpfr_set_d (b, y, MPFR_RNDN);
	const int inexact = mpfr_pow (out, a, b, MPFR_RNDN);
	mpfr_clears (a, b, static_cast<mpfr_ptr> (nullptr));
	return inexact;
};

Exact unary (int (*fn) (mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
{
	return [fn] (mpfr_t out, double x, double)
	{
		mpfr_t t;
		mpfr_init2 (t, 64);
		mpfr_set_d (t, x, MPFR_RNDN);
		const int inexact = fn (out, t, MPFR_RNDN);
		mpfr_clear (t);
		return inexact;
	};
}

TEST (EngineMath, TheExponentialsTableIsTwoToTheJOver32)
{
	// Each high part is 2^(j/32) rounded to nearest, and high plus low is
	// within 2^-106 of it.
	mpfr_t exact, rest;
	mpfr_inits2 (256, exact, rest, static_cast<mpfr_ptr> (nullptr));
	for (int j = 0; j < 32; ++j)
	{
		mpfr_set_si (exact, j, MPFR_RNDN);
		mpfr_div_si (exact, exact, 32, MPFR_RNDN);
		mpfr_exp2 (exact, exact, MPFR_RNDN);
		EXPECT_EQ (NQ::emath::kExp2By32.hi[j], mpfr_get_d (exact, MPFR_RNDN)) << j;
		mpfr_sub_d (rest, exact, NQ::emath::kExp2By32.hi[j], MPFR_RNDN);
		mpfr_sub_d (rest, rest, NQ::emath::kExp2By32.lo[j], MPFR_RNDN);
		EXPECT_LE (std::fabs (mpfr_get_d (rest, MPFR_RNDN)), std::ldexp (1.0, -106)) << j;
	}
	mpfr_clears (exact, rest, static_cast<mpfr_ptr> (nullptr));
}

TEST (EngineMath, Exp10OverTheMappingsAndTheLateGains)
{
	// The mapping's exponents (Level -1.8 to 0.6, the others 0 to 2.398) and the
	// late lines' -3 D / T (about -1.12 to -0.0064).
	Reference ref (kExp10);
	Figures fig;
	for (double y : sweep (-2.0, 2.5, 100000))
		ref.check (fig, NQ::mathExp10 (y), y);
	for (double y : {-1.8, 0.6000000000000001, 2.3979400086720375, 1.1249387366083, 1.3010299956639813, 1.0,
	                 1.505149978319906, 0.0, -0.0, 1e-300, -1e-300})
		ref.check (fig, NQ::mathExp10 (y), y);
	report ("10^y, y in [-2, 2.5]", fig);
}

TEST (EngineMath, Exp10OverTheEarlyAllpassGains)
{
	// -3 t q with q = (1/150) / Diffusion: from -0.0954 at Diffusion 1 down
	// without bound as a glide to 0 nears it, through subnormal results to 0.
	Reference ref (kExp10);
	Figures fig;
	for (double d : logSweep (1e-6, 1.0, 30000))
		for (double t : {4.771, 3.595})
		{
			const double y = t * -3.0 * ((1.0 / 150.0) / d);
			ref.check (fig, NQ::mathExp10 (y), y);
		}
	for (double y : sweep (-307.0, -2.0, 30000))
		ref.check (fig, NQ::mathExp10 (y), y);
	report ("10^y, y in [-95420, -0.0954]", fig);
	Figures tiny;
	for (double y : sweep (-324.5, -307.0, 10000))
		ref.check (tiny, NQ::mathExp10 (y), y);
	report ("10^y, y in [-324.5, -307] (subnormal results)", tiny);

	EXPECT_EQ (NQ::mathExp10 (-std::numeric_limits<double>::infinity ()), 0.0) << "Diffusion 0";
	EXPECT_EQ (NQ::mathExp10 (-400.0), 0.0);
	EXPECT_EQ (NQ::mathExp10 (400.0), std::numeric_limits<double>::infinity ());
	EXPECT_TRUE (std::isnan (NQ::mathExp10 (std::numeric_limits<double>::quiet_NaN ())));
}

TEST (EngineMath, PowOverTheDampingExponents)
{
	// g^p with g = 10^(-3 D / T) (0.077 to 0.986) and p = 1 - 1/rho
	// (-15.67 to 0, 0 exactly without HF damping).
	Reference ref (kPow);
	Figures fig;
	const std::vector<double> gs = sweep (0.07, 0.99, 300);
	const std::vector<double> ps = sweep (-16.0, 0.0, 300);
	for (double g : gs)
		for (double p : ps)
			ref.check (fig, NQ::mathPow (g, p), g, p);
	std::mt19937_64 rng (7);
	std::uniform_real_distribution<double> g01 (0.05, 1.0), p01 (-16.0, 0.0);
	for (int i = 0; i < 50000; ++i)
	{
		const double g = g01 (rng), p = p01 (rng);
		ref.check (fig, NQ::mathPow (g, p), g, p);
	}
	report ("x^y, x in [0.05, 1], y in [-16, 0]", fig);
	EXPECT_EQ (NQ::mathPow (0.5, 0.0), 1.0);
	EXPECT_EQ (NQ::mathPow (1.0, -15.0), 1.0);
	EXPECT_EQ (NQ::mathPow (0.25, -2.0), 16.0);
}

TEST (EngineMath, PowOverTheRoomScale)
{
	// (10 sizeM3)^0.3333333333333333, sizeM3 from 1000 to 20000.
	Reference ref (kPow);
	Figures fig;
	for (double x : sweep (1e4, 2e5, 100000))
		ref.check (fig, NQ::mathPow (x, 0.3333333333333333), x, 0.3333333333333333);
	report ("x^0.3333333333333333, x in [1e4, 2e5]", fig);
	EXPECT_EQ (NQ::mathPow (1e4, 0.3333333333333333) * 0.1, 2.1544346900318834);
	EXPECT_EQ (NQ::mathPow (2e5, 0.3333333333333333) * 0.1, 5.848035476425731);
}

TEST (EngineMath, ExpOverTheSmootherPoles)
{
	// -2200 / (50 rate) for rates of 1 Hz to 4 MHz.
	Reference ref (unary (mpfr_exp));
	Figures fig;
	for (double x : sweep (-45.0, 0.0, 80000))
		ref.check (fig, NQ::mathExp (x), x);
	for (double r : logSweep (1.0, 4e6, 20000))
		ref.check (fig, NQ::mathExp (-2200.0 / (r * 50.0)), -2200.0 / (r * 50.0));
	report ("e^x, x in [-45, 0]", fig);
	EXPECT_EQ (NQ::mathExp (0.0), 1.0);
	EXPECT_EQ (NQ::mathExp (-2200.0 / (44100.0 * 50.0)), 0.9990027651431992);
}

TEST (EngineMath, SinAndCosOverTheFilterAngles)
{
	// (2 pi / rate) f for the filters' cut-offs, up to 0.49 of the rate.
	Reference sinRef (unary (mpfr_sin)), cosRef (unary (mpfr_cos));
	Figures s, c;
	std::vector<double> ws = sweep (0.0, 3.08, 100000);
	for (double w : logSweep (1e-9, 1.0, 10000))
		ws.push_back (w);
	for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 4e6})
		for (double f : {20.0, 60.0, 500.0, 2500.0, 16000.0})
			ws.push_back ((2.0 * 3.141592653589793 / rate) * f);
	for (double w : ws)
	{
		sinRef.check (s, NQ::mathSin (w), w);
		cosRef.check (c, NQ::mathCos (w), w);
		// The filters take both from one reduction: the same bits.
		double sinW, cosW;
		NQ::mathSinCos (w, sinW, cosW);
		ASSERT_EQ (std::bit_cast<uint64_t> (sinW), std::bit_cast<uint64_t> (NQ::mathSin (w))) << w;
		ASSERT_EQ (std::bit_cast<uint64_t> (cosW), std::bit_cast<uint64_t> (NQ::mathCos (w))) << w;
	}
	report ("sin x, x in [0, 3.08]", s);
	report ("cos x, x in [0, 3.08]", c);
	EXPECT_EQ (NQ::mathSin (0.0), 0.0);
	EXPECT_EQ (NQ::mathCos (0.0), 1.0);
}

} // namespace
