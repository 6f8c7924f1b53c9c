// Cost of the hall per stereo frame, through process() as a host calls it.
//
//   a  steady state, default parameters
//   b  Mix, Diffusion and Level gliding (a new value every block)
//   c  Rvb Time, HFDamp and LPCut changing every block
//   d  a Size change in progress (fade out and hold)
//   e  digital silence, five minutes after a burst: the engine idles
//   f  the floor: the same engine with its coefficients frozen
//   fdn  a bare sixteen-line FDN (reads, damping, Hadamard, compensation, writes)
//   isa  steady state on each instruction set (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512F)
#include "engine/denormals.h"
#include "engine/hadamard.h"
#include "hostkit/paramchanges.h"
#include "plugids.h"
#include "plugprocessor.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr double kRate = 48000.0;

/** Exposes the engine's sample path, for the frozen-coefficient floor. */
struct BenchProcessor : NQ::PlugProcessor
{
	// Bypasses process() and calls the reverb sample path directly, so no parameter change is read
	// and the level is used as it stands. The frame loop therefore has to move the shared write
	// position itself.
	template <typename Sample> void renderFrozen (Sample** in, Sample** out, int32 frames)
	{
		// Held for the whole loop; the guard has to outlive the last sample.
		NQ::ScopedFlushDenormals flushDenormals;
		for (int32 k = 0; k < frames; ++k)
		{
			// The 1e-18 offset vanishes in a sample of ordinary size (0.5 + 1e-18 is still 0.5 in
			// a double) but turns an exact zero into a tiny non-zero input.
			double l, r;
			processReverbSample (static_cast<double> (in[0][k]) + 1e-18,
			                     static_cast<double> (in[1][k]) + 1e-18, l, r);
			// Valid positions are 0 to delayLength - 1, so the wrap comes right after the
			// increment, before the next sample uses it.
			if (++writePos == delayLength)
				writePos = 0;
			out[0][k] = static_cast<Sample> (levelSmoothed * l);
			out[1][k] = static_cast<Sample> (levelSmoothed * r);
		}
	}
	void selectIsa (NQ::EngineIsa isa) { useEngineIsa (isa); }
	// Runs zero input through renderSample and drops the output, leaving the processor's state
	// advanced by that many frames. At kRate, 48000 frames are one second.
	void settle (int32 frames)
	{
		double l, r;
		for (int32 k = 0; k < frames; ++k)
			renderSample (0.0, 0.0, l, r);
	}
	// The fixed seed gives every run the same burst, so the state reached after the silence is
	// comparable between runs.
	void burstThenSilence (int32 burst, int64_t silence)
	{
		std::mt19937 rng (7);
		std::uniform_real_distribution<double> d (-0.5, 0.5);
		double l, r;
		for (int32 k = 0; k < burst; ++k)
			renderSample (d (rng), d (rng), l, r);
		for (int64_t k = 0; k < silence; ++k)
			renderSample (0.0, 0.0, l, r);
	}
};

// Passed as a template argument, so each scenario is its own instantiation and the choice between
// them is a compile-time constant inside the timed loop.
enum Scenario
{
	kSteady,
	kGliding,
	kDirect,
	kFade,
	kSilence,
	kFloor
};

// Setup, settling and any burst happen before the timed loop; only the parameter edits and the
// rendering of one block are timed per iteration.
template <typename Sample, Scenario scenario> void BM_Process (benchmark::State& state)
{
	const auto frames = static_cast<int32> (state.range (0));
	auto* p = new BenchProcessor;
	p->initialize (nullptr);
	ProcessSetup setup{kRealtime, sizeof (Sample) == 8 ? kSample64 : kSample32, frames, kRate};
	p->setupProcessing (setup);
	p->setActive (true);
	p->settle (static_cast<int32> (kRate)); // past the activation fade

	// The vectors start zeroed, and the silence scenario relies on it: it skips the noise fill
	// below and feeds these zeros.
	std::vector<Sample> inL (static_cast<size_t> (frames)), inR (inL), outL (inL), outR (inL);
	std::mt19937 rng (1);
	std::uniform_real_distribution<double> d (-0.5, 0.5);
	if (scenario != kSilence)
		for (size_t k = 0; k < inL.size (); ++k)
			inL[k] = static_cast<Sample> (d (rng)), inR[k] = static_cast<Sample> (d (rng));
	// One second of noise, then 48000 * 300 = 14,400,000 silent frames, all untimed. The timed
	// blocks carry on from that state.
	if (scenario == kSilence)
		p->burstThenSilence (static_cast<int32> (kRate), static_cast<int64_t> (kRate * 300));

	Sample* in[2] = {inL.data (), inR.data ()};
	Sample* out[2] = {outL.data (), outR.data ()};
	AudioBusBuffers inBus{}, outBus{};
	inBus.numChannels = outBus.numChannels = 2;
	// The buffer pointers must match symbolicSampleSize. The branch is resolved at compile time
	// because in and out are Sample**, which would not convert to the other width's pointer type.
	if constexpr (sizeof (Sample) == 8)
		inBus.channelBuffers64 = in, outBus.channelBuffers64 = out;
	else
		inBus.channelBuffers32 = in, outBus.channelBuffers32 = out;
	ProcessData data{};
	data.symbolicSampleSize = setup.symbolicSampleSize;
	data.numSamples = frames;
	data.numInputs = data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	hostkit::ParamChanges changes;

	int64_t block = 0;
	for (auto _ : state)
	{
		changes.clear ();
		// Alternates so that every block brings a different value: block 0 has 0.8 and block 1 has
		// 0.2, which makes Level 0.7 then 0.55, and Size 0.7 then 0.45.
		const double flip = (block & 1) ? 0.2 : 0.8;
		switch (scenario)
		{
			case kGliding:
				changes.add (NQ::kMixId, flip);
				changes.add (NQ::kDiffusionId, 1.0 - flip);
				changes.add (NQ::kLevelId, 0.5 + 0.25 * flip);
				break;
			case kDirect:
				changes.add (NQ::kRvbTimeId, flip);
				changes.add (NQ::kHFDampId, 1.0 - flip);
				changes.add (NQ::kLPCutId, 0.3 + 0.5 * flip);
				break;
			case kFade:
				changes.add (NQ::kSizeId, 0.3 + 0.5 * flip);
				break;
			default:
				break;
		}
		// Scenarios without edits pass null, not an empty list.
		data.inputParameterChanges = changes.getParameterCount () ? &changes : nullptr;
		if (scenario == kFloor)
			p->renderFrozen (in, out, frames);
		else
			p->process (data);
		// Makes the output count as used, so the compiler cannot drop the rendering.
		benchmark::DoNotOptimize (outL.data ());
		benchmark::ClobberMemory ();
		++block;
	}
	// Frames times iterations over elapsed time, inverted, is seconds per frame; the console adds
	// the SI prefix. A 128-frame block taking 12.8 us shows as 100n.
	state.counters["ns_per_frame"] =
	    benchmark::Counter (static_cast<double> (frames),
	                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	p->setActive (false);
	p->terminate ();
	// The object was made with new and is reference counted, so release() ends its life; it must
	// come last.
	p->release ();
}

/** The bare network: the arithmetic any 16-line FDN of this shape must do. */
void BM_BareFdn (benchmark::State& state)
{
	const auto frames = static_cast<int32> (state.range (0));
	constexpr int32 kLen = 12012;
	const int32 delays[16] = {9024, 6197, 5108, 3873, 3648, 3559, 3284, 3086,
	                          2939, 2930, 2706, 2655, 2419, 2376, 2337, 2014};
	// Line i starts at i * 12020, and the loop uses only its first kLen slots as a ring.
	std::vector<double> lines (16 * (kLen + 8), 0.0);
	double* line[16];
	for (int i = 0; i < 16; ++i)
		line[i] = lines.data () + i * (kLen + 8);
	double a[16], b[16], w[16], z[16] = {};
	for (int i = 0; i < 16; ++i)
		a[i] = 0.3, b[i] = 0.6, w[i] = 1.0 / 16;
	std::vector<double> in (static_cast<size_t> (frames)), outL (in), outR (in);
	std::mt19937 rng (1);
	std::uniform_real_distribution<double> d (-0.5, 0.5);
	for (double& x : in)
		x = d (rng);
	int32 pos = 0;
	for (auto _ : state)
	{
		for (int32 k = 0; k < frames; ++k)
		{
			double v[16];
			for (int i = 0; i < 16; ++i)
			{
				int32 r = pos - delays[i];
				if (r < 0)
					r += kLen;
				v[i] = line[i][r];
			}
			// The outputs are tapped before damping; the right one flips the sign of odd lines, so
			// the two channels differ.
			double L = 0.0, R = 0.0;
			for (int i = 0; i < 16; ++i)
				L += v[i], R += (i & 1) ? -v[i] : v[i];
			// One-pole lowpass per line, with z keeping the last output between frames. Its gain
			// at DC is 0.6 / (1 - 0.3), about 0.86.
			for (int i = 0; i < 16; ++i)
				v[i] = z[i] = b[i] * v[i] + a[i] * z[i];
			NQ::hadamard16 (v);
			// With all weights at 1/16, s is the mean of the mixed lines. A quarter of it is taken
			// from the input, and the same u goes into every line.
			double s = 0.0;
			for (int i = 0; i < 16; ++i)
				s += w[i] * v[i];
			const double u = in[static_cast<size_t> (k)] - 0.25 * s;
			for (int i = 0; i < 16; ++i)
				line[i][pos] = v[i] + u;
			if (++pos == kLen)
				pos = 0;
			outL[static_cast<size_t> (k)] = L;
			outR[static_cast<size_t> (k)] = R;
		}
		benchmark::DoNotOptimize (outL.data ());
		benchmark::ClobberMemory ();
	}
	state.counters["ns_per_frame"] =
	    benchmark::Counter (static_cast<double> (frames),
	                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Steady state on each instruction set this processor runs. */
void BM_SteadyOnIsa (benchmark::State& state)
{
	const auto isa = static_cast<NQ::EngineIsa> (state.range (0));
	const int32 frames = 128;
	// Checked before the processor is created, so the early return leaves nothing to release.
	if (!NQ::engineIsaSupported (isa))
	{
		state.SkipWithError ("not supported here");
		return;
	}
	auto* p = new BenchProcessor;
	p->initialize (nullptr);
	ProcessSetup setup{kRealtime, kSample64, frames, kRate};
	p->setupProcessing (setup);
	p->setActive (true);
	// Chosen before settling, so the warm-up already runs on the instruction set being timed.
	p->selectIsa (isa);
	p->settle (static_cast<int32> (kRate));
	std::vector<double> inL (static_cast<size_t> (frames)), inR (inL), outL (inL), outR (inL);
	std::mt19937 rng (1);
	std::uniform_real_distribution<double> d (-0.5, 0.5);
	for (size_t k = 0; k < inL.size (); ++k)
		inL[k] = d (rng), inR[k] = d (rng);
	double* in[2] = {inL.data (), inR.data ()};
	double* out[2] = {outL.data (), outR.data ()};
	AudioBusBuffers inBus{}, outBus{};
	inBus.numChannels = outBus.numChannels = 2;
	inBus.channelBuffers64 = in, outBus.channelBuffers64 = out;
	ProcessData data{};
	data.symbolicSampleSize = kSample64;
	data.numSamples = frames;
	data.numInputs = data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	for (auto _ : state)
	{
		p->process (data);
		benchmark::DoNotOptimize (outL.data ());
		benchmark::ClobberMemory ();
	}
	state.counters["ns_per_frame"] =
	    benchmark::Counter (static_cast<double> (frames),
	                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	p->setActive (false);
	p->terminate ();
	p->release ();
}

// Expands to a chain of calls on the registration that BENCHMARK yields, so it must stand directly
// before the semicolon.
#define NQ_BLOCKS ->Arg (32)->Arg (128)->Arg (512)->Arg (1024)->Arg (4096)
BENCHMARK_TEMPLATE (BM_Process, double, kSteady) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, float, kSteady) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, double, kGliding) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, float, kGliding) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, double, kDirect) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, float, kDirect) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, double, kFade) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, float, kFade) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, double, kSilence) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, float, kSilence) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, double, kFloor) NQ_BLOCKS;
BENCHMARK_TEMPLATE (BM_Process, float, kFloor) NQ_BLOCKS;
BENCHMARK (BM_BareFdn) NQ_BLOCKS;
// DenseRange includes both ends, hence the - 1 to stay below count.
BENCHMARK (BM_SteadyOnIsa)->DenseRange (0, static_cast<int> (NQ::EngineIsa::count) - 1);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN ();
