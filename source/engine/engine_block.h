//------------------------------------------------------------------------
// The engine over a run of samples: what the control pass hands the audio
// pass, and the audio pass compiled once per instruction set.
//
// Within a run no longer than the shortest delay in use, every ring read
// lands on samples written before the run began, so a stage can compute all
// of the run's samples side by side. Only the true recursions (input
// low-pass, damping one-poles, output high-passes) go sample by sample.
//------------------------------------------------------------------------
#pragma once

#include <cstdint>

namespace NQ
{

/** Longest run the audio pass takes at once; its scratch holds this many frames. */
inline constexpr int32_t kMaxRunFrames = 64;

/** Room after a run's Diffusion and early gain records, so their formula
    always runs on whole registers of eight. */
inline constexpr int32_t kRunGainsPad = 8;

enum class EngineIsa : int32_t
{
	scalar, // one sample at a time: the reference for the wider paths
	sse2,
	avx2,
	avx512,
	count
};

/** What the control pass recorded per sample of a run. */
struct RunControls
{
	alignas (64) double fadeGain[kMaxRunFrames];
	alignas (64) double mix[kMaxRunFrames];
	alignas (64) double dryGain[kMaxRunFrames];
	alignas (64) double level[kMaxRunFrames];
	alignas (64) double groupAGain[kMaxRunFrames + kRunGainsPad]; // diffusionSmoothed
	alignas (64) double groupBGain[kMaxRunFrames];
	alignas (64) double earlyApGain1[kMaxRunFrames + kRunGainsPad];
	alignas (64) double earlyApGain2[kMaxRunFrames + kRunGainsPad];
};

/** Intermediate signals of a run, sample-indexed rows. The rows that a
    first-order filter differences carry the previous run's last input in
    their first entry. */
struct RunScratch
{
	alignas (64) double dryL[kMaxRunFrames];
	alignas (64) double dryR[kMaxRunFrames];
	alignas (64) double mono[kMaxRunFrames + 1];
	alignas (64) double mid[kMaxRunFrames + 1];
	alignas (64) double side[kMaxRunFrames + 1];
	alignas (64) double lpFeed[kMaxRunFrames];
	alignas (64) double midFeed[kMaxRunFrames];
	alignas (64) double sideFeed[kMaxRunFrames];
	alignas (64) double diffused[kMaxRunFrames];
	alignas (64) double damped[16][kMaxRunFrames];
};

/** One run of the audio pass: the engine's rings, coefficients and signal
    state, by address, so the pass updates the engine in place. */
struct RunJob
{
	int32_t frames;
	int32_t writePos;
	int32_t delayLength;

	double* predelayLine;
	double* earlyApIn1;
	double* earlyApOut1;
	double* earlyApIn2;
	double* earlyApOut2;
	double* const* lateLine;
	int32_t predelaySamples;
	int32_t earlyApDelay1;
	int32_t earlyApDelay2;
	const int32_t* lateDelay;

	double inputLpGain;
	double inputLpPole;
	const double* lateDampA;
	const double* lateDampB;
	const double* lateInjectWeight;
	double midHpGain;
	double midHpPole;
	double sideHpGain;
	double sideHpPole;

	double* inputLpPrevIn;
	double* inputLpOut;
	double* lateDampState;
	double* midHpPrevIn;
	double* midHpOut;
	double* sideHpPrevIn;
	double* sideHpOut;

	const RunControls* controls;
	RunScratch* scratch;
};

using RunKernel64 = void (*) (const RunJob&, const double* inL, const double* inR, double* outL,
                              double* outR);
using RunKernel32 = void (*) (const RunJob&, const float* inL, const float* inR, float* outL, float* outR);

/** The elementary functions over arrays, in lanes: the same bits as the
    scalar forms of engine_math.h, value by value. */
struct MathKernels
{
	void (*exp10) (const double* y, double* out, int32_t n);
	void (*pow) (const double* x, const double* y, double* out, int32_t n);
	void (*exp) (const double* x, double* out, int32_t n);
	void (*sin) (const double* x, double* out, int32_t n);
	void (*cos) (const double* x, double* out, int32_t n);
};

/** The early allpass gains for n values of the smoothed Diffusion. */
using EarlyGainsKernel = void (*) (const double* diffusion, int32_t n, double time1, double time2,
                                   double* gain1, double* gain2);
/** The late damping filters for n lines of the given delays (ms). */
using LateDampingKernel = void (*) (const double* delayMs, double decayMs, double hfRatio, double* dampA,
                                    double* dampB, int32_t n);

/** The three smoothers' glide over frames from..to-1 of a run while nothing
    else moves: their state in and out, and what it leaves in the records. */
struct GlideJob
{
	double mixTo, diffusionTo, levelTo; // targets
	double feed, pole;                  // the smoothers' one-pole
	double fade;                        // the fade gain, at rest
	double time1, time2;                // the early allpasses' delays (ms)
	double mix, diffusion, level;       // smoothed values
	double cachedDiffusion;             // the Diffusion the early gains are for
	double gain1, gain2;                // those gains
	int32_t from, to;
	bool settled;
	RunControls* controls;
};

/** Steps the glide until to or until the smoothers settle; returns the first
    frame not stepped. */
using GlideKernel = int32_t (*) (GlideJob&);

struct RunKernels
{
	RunKernel64 run64;
	RunKernel32 run32;
	GlideKernel glide;
	EarlyGainsKernel earlyGains;
	LateDampingKernel lateDamping;
	MathKernels math;
};

// One per instruction set; each is built with its own code generation and
// must only be called when the processor has it (engineIsaSupported).
RunKernels runKernelsScalar ();
RunKernels runKernelsSse2 ();
RunKernels runKernelsAvx2 ();
RunKernels runKernelsAvx512 ();

bool engineIsaSupported (EngineIsa isa);
/** The widest instruction set this processor runs. */
EngineIsa widestEngineIsa ();
RunKernels runKernelsFor (EngineIsa isa);

} // namespace NQ
