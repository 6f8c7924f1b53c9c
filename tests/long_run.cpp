// Long run: hours of audio through the processor at its most resonant settings,
// bursts of sound between silences, as a host drives it. Checks that the
// output stays finite and within the output limit, that every long silence
// lets the tail die away, that it is the output of an engine that never goes
// idle to within the idle bound, and reports whether the cost per block drifts.
//
//   nq_long_run [--hours H] [--rates R1,R2,...] [--seed S]
//
// Exit status 0 when every check held, 1 when one failed, 2 on bad arguments.
#include "hostkit/paramchanges.h"
#include "output_limit.h"
#include "plugids.h"
#include "plugprocessor.h"
#include "plugstate.h"

#include "engine/denormals.h"
#include "engine/engine_constants.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr int32 kBlock = 512;
/** Diffusion alternates between 0 and 1 this often (audio time). */
constexpr double kDiffusionPeriodS = 1800.0;
/** A silence this long must let the tail fall below the residue limit. */
constexpr double kLongSilenceS = 30.0;
/** -100 dB: a tail of 60 dB per 9 s has fallen far below this after 30 s. */
constexpr double kResidueLimit = 1e-5;
constexpr int kCostWindows = 10;
/** Per-block costs are kept as a histogram of 50 ns bins up to 1 ms. */
constexpr double kCostBinNs = 50.0;
// 20000 bins of 50 ns reach 1 ms. Index 20000 is one extra bin for anything slower, hence the + 1
// in the vector size.
constexpr size_t kCostBins = 20000;

/** The cost of process() over one tenth of the run. The median is what
    drift shows in; a busy machine lifts the mean more than the median. */
struct CostWindow
{
	std::vector<uint32_t> bins = std::vector<uint32_t> (kCostBins + 1, 0);
	double totalNs{0.0};
	int64_t count{0};

	void add (double ns)
	{
		totalNs += ns;
		++count;
		// 1234 ns falls in bin 24, and 3 ms would be bin 60000 but is held at 20000. The mean
		// still uses the exact time.
		++bins[std::min (kCostBins, static_cast<size_t> (ns / kCostBinNs))];
	}
	double meanUs () const { return count ? totalNs / static_cast<double> (count) * 1e-3 : 0.0; }
	double medianUs () const
	{
		int64_t seen = 0;
		// Adds up bins until they hold half of the blocks, then answers with the middle of that
		// bin: bin 24 gives 24.5 * 50 ns = 1.225 us. A result just above 1000 us comes from the
		// overflow bin and only means 1 ms or more.
		for (size_t i = 0; i < bins.size (); ++i)
			if ((seen += bins[i]) * 2 >= count)
				return (static_cast<double> (i) + 0.5) * kCostBinNs * 1e-3;
		return 0.0;
	}
};

/** xorshift64*: reproducible from the seed, cheap enough for hours of audio. */
class Random
{
public:
	// The + 1 keeps seed 0 from giving an all-zero state, which the shifts and xors could never
	// leave.
	explicit Random (uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 1) {}
	uint64_t next ()
	{
		state ^= state >> 12;
		state ^= state << 25;
		state ^= state >> 27;
		// The product is only the output; the state keeps its unmultiplied value. unit() takes the
		// top 53 bits, as many as a double holds exactly.
		return state * 0x2545F4914F6CDD1Dull;
	}
	/** Uniform in [0, 1). */
	double unit () { return static_cast<double> (next () >> 11) * 0x1.0p-53; }
	double between (double lo, double hi) { return lo + (hi - lo) * unit (); }

private:
	uint64_t state;
};

/** The input: bursts of several kinds (|x| <= 1) separated by silences. */
class Programme
{
public:
	// nextEvent uses both members set here, and finds length still 0, which makes the programme
	// open with a silence.
	Programme (double rate, uint64_t seed) : sampleRate (rate), random (seed) { nextEvent (); }

	// Works sample by sample, so an event may begin or end anywhere in a block and continues in
	// the next call. The signal depends on rate and seed, not on the block size.
	void fill (double* l, double* r, int32 frames)
	{
		for (int32 k = 0; k < frames; ++k)
		{
			while (left == 0)
				nextEvent ();
			--left;
			// Advanced before use: the first sample of an event has position 1, which the impulse
			// case tests for.
			++position;
			double a = 0.0, b = 0.0;
			switch (kind)
			{
				case Kind::Silence:
					break;
				case Kind::Noise:
					a = amplitude * random.between (-1.0, 1.0);
					b = amplitude * random.between (-1.0, 1.0);
					break;
				case Kind::Sine:
					a = b = amplitude * std::sin (phaseStep * static_cast<double> (position));
					break;
				case Kind::Square:
					// The sign flips whenever position passes a multiple of halfPeriod. With 100,
					// positions 1 to 99 are positive and 100 to 199 negative, so the first half is
					// one sample short.
					a = b = (position / halfPeriod) % 2 ? -amplitude : amplitude;
					break;
				case Kind::Impulse:
					a = b = position == 1 ? amplitude : 0.0;
					break;
				case Kind::Dc:
					a = b = amplitude;
					break;
			}
			l[k] = a;
			r[k] = b;
		}
	}

	bool silent () const { return kind == Kind::Silence; }
	/** Samples left in the current silence, and whether it is a long one. */
	int64_t remaining () const { return left; }
	// Judged by the full length of the event, not by what is left of it, so the answer stays true
	// until the silence ends. After fill() it describes the event of the last sample written.
	bool longSilence () const
	{
		return silent () && length >= static_cast<int64_t> (kLongSilenceS * sampleRate);
	}

	int64_t bursts{0};
	int64_t silences{0};
	double longestSilenceS{0.0};

private:
	enum class Kind
	{
		Silence,
		Noise,
		Sine,
		Square,
		Impulse,
		Dc
	};

	// Alternates silence and burst. The order of the random draws is part of the programme: adding
	// or moving one changes the whole input for a given seed.
	void nextEvent ()
	{
		position = 0;
		// A length of 0 occurs only before the first event, since later ones last at least one
		// sample.
		if (kind != Kind::Silence || length == 0)
		{
			// A silence after every burst; one in eight is long enough for the tail to die.
			kind = Kind::Silence;
			const double seconds =
			    random.next () % 8 == 0 ? random.between (kLongSilenceS, 90.0) : random.between (0.05, 12.0);
			length = left = std::max<int64_t> (1, static_cast<int64_t> (seconds * sampleRate));
			++silences;
			longestSilenceS = std::max (longestSilenceS, seconds);
			return;
		}
		// Maps 0 to 4 onto Noise to Dc. Silence must stay first in the enum, and a new kind needs
		// a larger divisor.
		kind = static_cast<Kind> (1 + random.next () % 5);
		amplitude = random.between (0.05, 1.0);
		// The top frequency stays below half the sample rate: 0.45 * 44100 = 19845 Hz.
		phaseStep = 2.0 * 3.141592653589793 * random.between (20.0, 0.45 * sampleRate) / sampleRate;
		// 1 to 400 samples, which at 44100 Hz spans square waves from 22050 Hz down to about 55
		// Hz.
		halfPeriod = 1 + static_cast<int64_t> (random.next () % 400);
		const double seconds = kind == Kind::Impulse ? 0.001 : random.between (0.02, 4.0);
		length = left = std::max<int64_t> (1, static_cast<int64_t> (seconds * sampleRate));
		++bursts;
	}

	double sampleRate;
	Random random;
	Kind kind{Kind::Silence};
	int64_t length{0};
	int64_t left{0};
	int64_t position{0};
	double amplitude{0.0};
	double phaseStep{0.0};
	int64_t halfPeriod{1};
};

/** The same engine rendering every block, never idle: the output the idle
    engine is held to. */
struct NeverIdle : NQ::PlugProcessor
{
	// Calls renderBlock directly instead of process(), so no parameter queue is read here;
	// diffusion changes arrive through setDiffusion.
	void render (const double* inL, const double* inR, double* outL, double* outR, int32 frames)
	{
		// Lives to the end of the call and so covers the whole block.
		NQ::ScopedFlushDenormals flushDenormals;
		renderBlock (inL, inR, outL, outR, frames);
	}
	// Stores the value, then maps it to the engine. Call it before render() for the block in which
	// the other processor gets the same change, or the two outputs part.
	void setDiffusion (double value)
	{
		plugState.normValue[NQ::kDiffusionId - 1] = value;
		mapParameters (false);
	}
};

/** The processor's state with the most resonant settings (wet only, 0 dB). */
void restoreResonantSettings (IComponent& component)
{
	// Starting from the defaults keeps the parameters not set below, and the reserved slots, at
	// their normal values. Slots are indexed by id - 1.
	NQ::PlugState s = NQ::PlugState::startValues ();
	s.normValue[NQ::kLevelId - 1] = 0.75;  // 0 dB
	s.normValue[NQ::kMixId - 1] = 1.0;     // 100 % wet
	s.normValue[NQ::kRvbTimeId - 1] = 1.0; // 8 s
	s.normValue[NQ::kSizeId - 1] = 1.0;    // 20000 m3
	s.normValue[NQ::kDiffusionId - 1] = 0.0;
	s.normValue[NQ::kHFDampId - 1] = 0.0;
	s.normValue[NQ::kLPCutId - 1] = 1.0; // 16 kHz
	auto stream = owned (new MemoryStream);
	NQ::writeState (stream, s);
	// setState reads from the current position, which writeState has left behind the last byte.
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	component.setState (stream);
}

// What one rate yields. When runAt returns early, after a refused activation or an output over the
// limit, the block and burst counts, costs and wall time are still 0.
struct RunResult
{
	bool ok{true};
	double peak{0.0};
	double lastHourPeak{0.0};
	double worstResidue{0.0};
	int64_t longSilencesChecked{0};
	double medianCostUs[kCostWindows]{};
	double meanCostUs[kCostWindows]{};
	double wallSeconds{0.0};
	int64_t blocks{0};
	int64_t bursts{0};
	int64_t silences{0};
	double longestSilenceS{0.0};
	int64_t idleBlocks{0};
	int64_t wakes{0};
	double largestDifference{0.0};
};

// Feeds the same input and diffusion changes to a normal processor and to one that never idles,
// and compares them sample by sample. The second has its own output buffers and is not part of the
// measured cost.
RunResult runAt (double sampleRate, double hours, uint64_t seed)
{
	RunResult result;
	auto processor = owned (new NQ::PlugProcessor);
	processor->initialize (nullptr);
	ProcessSetup setup{kRealtime, kSample64, kBlock, sampleRate};
	processor->setupProcessing (setup);
	restoreResonantSettings (*processor);
	if (processor->setActive (true) != kResultOk)
	{
		std::fprintf (stderr, "activation at %.0f Hz refused\n", sampleRate);
		result.ok = false;
		return result;
	}
	processor->setProcessing (true);
	auto never = owned (new NeverIdle);
	never->initialize (nullptr);
	never->setupProcessing (setup);
	restoreResonantSettings (*never);
	never->setActive (true);

	std::vector<double> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock), refL (kBlock),
	    refR (kBlock);
	// These point into the vectors, which must not be resized during the run. The process data is
	// set up once and reused; only the samples and the parameter changes differ between blocks.
	double* in[2] = {inL.data (), inR.data ()};
	double* out[2] = {outL.data (), outR.data ()};
	// No silence flag is set on the input bus, so blocks of zeros are not announced as silent.
	AudioBusBuffers inBus{}, outBus{};
	inBus.numChannels = outBus.numChannels = 2;
	inBus.channelBuffers64 = in;
	outBus.channelBuffers64 = out;
	hostkit::ParamChanges changes;
	ProcessData data{};
	data.symbolicSampleSize = kSample64;
	data.numSamples = kBlock;
	data.numInputs = data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	data.inputParameterChanges = &changes;

	// Fractions of a block are dropped. At 44100 Hz, 24 hours make 7441875 blocks, one hour
	// 310078, a diffusion period 155039 and the last second 86.
	const auto totalBlocks = static_cast<int64_t> (hours * 3600.0 * sampleRate / kBlock);
	const auto blocksPerHour = static_cast<int64_t> (3600.0 * sampleRate / kBlock);
	const auto diffusionBlocks = static_cast<int64_t> (kDiffusionPeriodS * sampleRate / kBlock);
	const auto residueBlocks = static_cast<int64_t> (sampleRate / kBlock); // the last second
	std::vector<CostWindow> cost (kCostWindows);
	Programme programme (sampleRate, seed);
	bool diffusionOn = false;
	bool wasIdle = false;
	const auto start = std::chrono::steady_clock::now ();

	for (int64_t b = 0; b < totalBlocks; ++b)
	{
		// Without this, an earlier diffusion change would be sent again with each block.
		changes.clear ();
		// Block 0 is left out because both engines already start with diffusion 0, matching
		// diffusionOn.
		if (b > 0 && b % diffusionBlocks == 0)
		{
			diffusionOn = !diffusionOn;
			changes.add (NQ::kDiffusionId, diffusionOn ? 1.0 : 0.0);
			never->setDiffusion (diffusionOn ? 1.0 : 0.0);
		}
		// Leaves the programme at the block's last sample, which the window test below relies on.
		// At 44100 Hz a block counts when fewer than 86 * 512 = 44032 samples of a long silence
		// remain.
		programme.fill (inL.data (), inR.data (), kBlock);
		// Whether this block ends within the last second of a long silence.
		const bool residueWindow = programme.longSilence () &&
		                           programme.remaining () < residueBlocks * kBlock &&
		                           programme.remaining () >= 0;

		const auto t0 = std::chrono::steady_clock::now ();
		processor->process (data);
		const auto t1 = std::chrono::steady_clock::now ();
		// Multiplied before the division to keep whole numbers exact. As b stays below
		// totalBlocks, the result stays at 9 or less.
		const int window = static_cast<int> (b * kCostWindows / totalBlocks);
		cost[static_cast<size_t> (window)].add (std::chrono::duration<double, std::nano> (t1 - t0).count ());
		never->render (inL.data (), inR.data (), refL.data (), refR.data (), kBlock);
		// Idling is read from the silence flags on the output bus, where one flagged channel is
		// enough.
		const bool idle = outBus.silenceFlags != 0;
		// A wake is a block with sound right after an idle one, so this must come before wasIdle
		// is updated.
		result.wakes += (!idle && result.idleBlocks > 0 && wasIdle) ? 1 : 0;
		result.idleBlocks += idle ? 1 : 0;
		wasIdle = idle;
		for (int32 k = 0; k < kBlock; ++k)
			result.largestDifference =
			    std::max ({result.largestDifference,
			               std::fabs (outL[static_cast<size_t> (k)] - refL[static_cast<size_t> (k)]),
			               std::fabs (outR[static_cast<size_t> (k)] - refR[static_cast<size_t> (k)])});

		double blockPeak = 0.0;
		for (int32 k = 0; k < kBlock; ++k)
		{
			const double y = std::max (std::fabs (outL[static_cast<size_t> (k)]),
			                           std::fabs (outR[static_cast<size_t> (k)]));
			if (!(y <= nqtest::kOutputLimit)) // also catches NaN
			{
				std::fprintf (stderr, "%.0f Hz: output %g at %.3f s is not finite or over the limit\n",
				              sampleRate, y, static_cast<double> (b * kBlock + k) / sampleRate);
				result.ok = false;
				return result;
			}
			blockPeak = std::max (blockPeak, y);
		}
		result.peak = std::max (result.peak, blockPeak);
		// In a run of an hour or less the threshold is not above 0, so each block counts as part
		// of the last hour.
		if (b >= totalBlocks - blocksPerHour)
			result.lastHourPeak = std::max (result.lastHourPeak, blockPeak);
		if (residueWindow)
		{
			result.worstResidue = std::max (result.worstResidue, blockPeak);
			// Blocks end 512 samples apart, so just one of them leaves fewer than 512 of a given
			// silence. That counts the silence once, while the residue above gathers its whole
			// last second.
			if (programme.remaining () < kBlock)
				++result.longSilencesChecked;
		}

		// Progress goes to stderr and leaves the summary on stdout undisturbed.
		if (blocksPerHour > 0 && (b + 1) % blocksPerHour == 0)
			std::fprintf (stderr, "  %.0f Hz: %lld h of audio, peak so far %.4g\n", sampleRate,
			              static_cast<long long> ((b + 1) / blocksPerHour), result.peak);
	}
	// Covers both engines, the input and the checks, so the speed printed from it is that of the
	// test, not of process() alone.
	result.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
	processor->setProcessing (false);
	processor->setActive (false);
	processor->terminate ();

	never->setActive (false);
	never->terminate ();
	// The difference must be strictly below the bound, whereas a residue equal to its limit
	// passes. Neither failure returns, so both can be reported and the costs are still filled in.
	if (!(result.largestDifference < NQ::kIdleOutputBound))
	{
		std::fprintf (stderr,
		              "%.0f Hz: the output differs from the never idle engine's by %g, not below %g\n",
		              sampleRate, result.largestDifference, NQ::kIdleOutputBound);
		result.ok = false;
	}
	if (result.worstResidue > kResidueLimit)
	{
		std::fprintf (stderr, "%.0f Hz: a long silence ended with output %g, above %g\n", sampleRate,
		              result.worstResidue, kResidueLimit);
		result.ok = false;
	}
	for (int w = 0; w < kCostWindows; ++w)
	{
		result.medianCostUs[w] = cost[static_cast<size_t> (w)].medianUs ();
		result.meanCostUs[w] = cost[static_cast<size_t> (w)].meanUs ();
	}
	result.blocks = totalBlocks;
	result.bursts = programme.bursts;
	result.silences = programme.silences;
	result.longestSilenceS = programme.longestSilenceS;
	return result;
}

void printSummary (double sampleRate, double hours, const RunResult& r)
{
	// Counted from the blocks actually run, not from the hours asked for.
	const double audioSeconds = static_cast<double> (r.blocks) * kBlock / sampleRate;
	std::printf ("%.0f Hz, %.2f h of audio (%lld blocks of %d frames, 64-bit):\n", sampleRate, hours,
	             static_cast<long long> (r.blocks), kBlock);
	std::printf ("  input: %lld bursts (noise, sines, squares, impulses, DC; |x| <= 1), %lld silences "
	             "(longest %.1f s)\n",
	             static_cast<long long> (r.bursts), static_cast<long long> (r.silences), r.longestSilenceS);
	std::printf ("  output: %s; peak |y| %.4g (limit %.0f), peak in the last hour %.4g\n",
	             r.ok ? "finite throughout" : "CHECK FAILED", r.peak, nqtest::kOutputLimit, r.lastHourPeak);
	// A residue of exactly 0 has no logarithm and is printed as minus infinity. The limit of 1e-5
	// prints as -100 dBFS.
	std::printf ("  tail: %lld silences of %.0f s or more, largest output in their last second %.3g "
	             "(%.1f dBFS; limit %.0f dBFS)\n",
	             static_cast<long long> (r.longSilencesChecked), kLongSilenceS, r.worstResidue,
	             r.worstResidue > 0.0 ? 20.0 * std::log10 (r.worstResidue) : -INFINITY,
	             20.0 * std::log10 (kResidueLimit));
	std::printf (
	    "  idle: %lld of the blocks (%.1f %%), woken %lld times; largest difference from the engine\n"
	    "  that never idles %.3g (bound %.3g)\n",
	    static_cast<long long> (r.idleBlocks),
	    r.blocks ? 100.0 * static_cast<double> (r.idleBlocks) / static_cast<double> (r.blocks) : 0.0,
	    static_cast<long long> (r.wakes), r.largestDifference, NQ::kIdleOutputBound);
	std::printf ("  cost of process() per block, by tenths of the run (us):\n    median");
	for (double c : r.medianCostUs)
		std::printf (" %.2f", c);
	std::printf ("\n    mean  ");
	for (double c : r.meanCostUs)
		std::printf (" %.2f", c);
	// Compares medians of the first and last tenth. The 1.1 threshold only picks the wording;
	// drift does not fail the run. The guard avoids dividing by 0 after an early return.
	const double first = r.medianCostUs[0], last = r.medianCostUs[kCostWindows - 1];
	const double ratio = first > 0.0 ? last / first : 0.0;
	std::printf ("\n  median of the last tenth / first tenth: %.3f (%s)\n", ratio,
	             ratio > 1.1 ? "slower: drift, or a busy machine" : "no drift");
	std::printf ("  wall time %.1f s, %.0fx real time\n", r.wallSeconds,
	             r.wallSeconds > 0.0 ? audioSeconds / r.wallSeconds : 0.0);
}

} // namespace

int main (int argc, char** argv)
{
	double hours = 24.0;
	std::vector<double> rates{44100.0, 192000.0};
	uint64_t seed = 1;
	for (int i = 1; i < argc; ++i)
	{
		const std::string arg = argv[i];
		// Each option takes a value, so arguments are read in pairs. This test precedes the name
		// check: a lone last argument is reported as wanting a value even if it is unknown.
		if (i + 1 >= argc)
		{
			std::fprintf (stderr, "%s wants a value\n", arg.c_str ());
			return 2;
		}
		const std::string value = argv[++i];
		if (arg == "--hours")
			hours = std::atof (value.c_str ());
		else if (arg == "--seed")
			seed = std::strtoull (value.c_str (), nullptr, 10);
		else if (arg == "--rates")
		{
			rates.clear ();
			// "44100,192000" is cut at index 5 and resumes at 6; the last item runs to the end of
			// the text. A trailing comma adds nothing, while an empty item before a comma becomes
			// 0 and is refused below.
			for (size_t at = 0; at < value.size ();)
			{
				const size_t comma = value.find (',', at);
				rates.push_back (std::atof (value.substr (at, comma - at).c_str ()));
				at = comma == std::string::npos ? value.size () : comma + 1;
			}
		}
		else
		{
			std::fprintf (stderr, "unknown option %s\n", arg.c_str ());
			return 2;
		}
	}
	// atof gives 0 for text that is no number, which fails here. The negated comparisons also turn
	// away NaN.
	if (!(hours > 0.0) || rates.empty () ||
	    std::any_of (rates.begin (), rates.end (), [] (double r) { return !(r >= 8000.0); }))
	{
		std::fprintf (stderr, "usage: nq_long_run [--hours H] [--rates R1,R2,...] [--seed S]\n");
		return 2;
	}

	std::printf ("Long run: Rvb Time 8 s, Size 20000 m3, HFDamp 0, LPCut 16 kHz, Mix 100 %%, Level 0 dB,\n"
	             "Diffusion 0 and 1 in turn every %.0f min; seed %llu.\n",
	             kDiffusionPeriodS / 60.0, static_cast<unsigned long long> (seed));
	bool ok = true;
	// A failed rate does not stop the others. Each starts from the same seed, so a rate can be
	// rerun alone with the same input.
	for (double rate : rates)
	{
		const RunResult r = runAt (rate, hours, seed);
		printSummary (rate, hours, r);
		// A rate can take hours, so its summary is pushed out before the next one starts.
		std::fflush (stdout);
		ok = ok && r.ok;
	}
	std::printf ("%s\n", ok ? "all checks held" : "A CHECK FAILED");
	return ok ? 0 : 1;
}
