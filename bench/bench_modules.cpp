// Side-by-side cost of built modules, loaded as a host loads them: every
// scenario runs on every module in turn, repetition after repetition, so
// the modules share whatever else the machine is doing. Needs nothing but
// the host library, so the Windows build runs it under wine too.
//
//   nq_bench_modules [--reps N] [--rep-seconds S] LABEL=BUNDLE [LABEL=BUNDLE...]
//
// Prints one line per scenario and module: "scenario<TAB>label<TAB>ns per
// stereo frame", the median over the repetitions at 48 kHz with pink noise
// (each repetition runs every scenario on every module in turn);
// the loop that copies the noise into the input buffers is its own line
// ("copy"), to be subtracted. Time is the thread's processor time, so other
// work on a shared machine does not count; Windows counts it in coarse ticks,
// hence longer repetitions there.
#include "benchclock.h"
#include "hostkit/module.h"
#include "hostkit/paramchanges.h"
#include "hostkit/stereoblock.h"
#include "plugids.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr double kRate = 48000.0;

enum class Kind
{
	steady,
	gliding, // Mix, Diffusion and Level: a new target every block
	direct,  // Rvb Time, HFDamp and LPCut: a new value every block
	fade,    // Size: a structural change always in progress
	silence, // digital silence five minutes after a burst
	copy     // no module: the cost of feeding the buffers
};

struct Scenario
{
	const char* name;
	Kind kind;
	int32 frames;
	bool wide;
};

constexpr Scenario kScenarios[] = {
    {"steady-64bit-256", Kind::steady, 256, true}, {"steady-32bit-256", Kind::steady, 256, false},
    {"steady-64bit-128", Kind::steady, 128, true}, {"gliding-256", Kind::gliding, 256, true},
    {"direct-128", Kind::direct, 128, true},       {"fade-256", Kind::fade, 256, true},
    {"silence-256", Kind::silence, 256, true},     {"copy-64bit-256", Kind::copy, 256, true},
    {"copy-64bit-128", Kind::copy, 128, true},     {"copy-32bit-256", Kind::copy, 256, false},
};

using nqbench::pinkNoise;
using nqbench::threadSeconds;

#if defined(_WIN32)
constexpr double kDefaultRepSeconds = 0.3;
#else
constexpr double kDefaultRepSeconds = 0.05;
#endif

struct Loaded
{
	std::string label;
	std::unique_ptr<hostkit::Module> module;
};

/** One processor of one module running one scenario. */
struct AnyRunner
{
	virtual ~AnyRunner () = default;
	virtual void run (int64_t blocks) = 0;
};

template <typename Sample> struct Runner : AnyRunner
{
	const Scenario& scenario;
	IComponent* component{nullptr};
	IAudioProcessor* processor{nullptr};
	hostkit::StereoBlock<Sample> block;
	hostkit::ParamChanges changes;
	const std::vector<double>& noiseL;
	const std::vector<double>& noiseR;
	const std::vector<double> silence;
	const std::vector<double>* source{nullptr};
	size_t at{0};
	int64_t blocks{0};

	Runner (const Scenario& s, IPluginFactory* factory, const std::vector<double>& l,
	        const std::vector<double>& r)
	    : scenario (s), block (s.frames), noiseL (l), noiseR (r), silence (l.size (), 0.0)
	{
		if (!factory)
			return;
		if (factory->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
		                             reinterpret_cast<void**> (&component)) != kResultOk)
			return;
		component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
		component->initialize (nullptr);
		SpeakerArrangement stereo = SpeakerArr::kStereo;
		processor->setBusArrangements (&stereo, 1, &stereo, 1);
		ProcessSetup setup{kRealtime, sizeof (Sample) == 8 ? kSample64 : kSample32, s.frames, kRate};
		processor->setupProcessing (setup);
		component->setActive (true);
		processor->setProcessing (true);
		// Past the fade that follows activation.
		run (static_cast<int64_t> (kRate) / s.frames, false);
		if (s.kind == Kind::silence)
		{
			run (static_cast<int64_t> (kRate) / s.frames, true);
			std::fill (block.inL.begin (), block.inL.end (), Sample (0));
			std::fill (block.inR.begin (), block.inR.end (), Sample (0));
			for (int64_t k = 0; k < static_cast<int64_t> (kRate * 300) / s.frames; ++k)
				block.run (processor, nullptr);
			// The timed blocks copy silence from a buffer as large as the noise's,
			// so the copy loop weighs on the caches as in the other scenarios.
			source = &silence;
		}
	}
	~Runner () override
	{
		if (processor)
		{
			processor->setProcessing (false);
			component->setActive (false);
			processor->release ();
		}
		if (component)
		{
			component->terminate ();
			component->release ();
		}
	}

	void run (int64_t count) override { run (count, true); }
	void run (int64_t count, bool feed)
	{
		for (int64_t b = 0; b < count; ++b, ++blocks)
		{
			if (feed)
			{
				if (at + static_cast<size_t> (scenario.frames) > noiseL.size ())
					at = 0;
				const std::vector<double>& fromL = source ? *source : noiseL;
				const std::vector<double>& fromR = source ? *source : noiseR;
				for (int32 k = 0; k < scenario.frames; ++k)
				{
					block.inL[static_cast<size_t> (k)] =
					    static_cast<Sample> (fromL[at + static_cast<size_t> (k)]);
					block.inR[static_cast<size_t> (k)] =
					    static_cast<Sample> (fromR[at + static_cast<size_t> (k)]);
				}
				at += static_cast<size_t> (scenario.frames);
			}
			if (!processor)
				continue; // the copy loop alone
			changes.clear ();
			const double flip = (blocks & 1) ? 0.2 : 0.8;
			switch (scenario.kind)
			{
				case Kind::gliding:
					changes.add (NQ::kMixId, flip);
					changes.add (NQ::kDiffusionId, 1.0 - flip);
					changes.add (NQ::kLevelId, 0.5 + 0.25 * flip);
					break;
				case Kind::direct:
					changes.add (NQ::kRvbTimeId, flip);
					changes.add (NQ::kHFDampId, 1.0 - flip);
					changes.add (NQ::kLPCutId, 0.3 + 0.5 * flip);
					break;
				case Kind::fade:
					changes.add (NQ::kSizeId, 0.3 + 0.5 * flip);
					break;
				default:
					break;
			}
			block.run (processor, changes.getParameterCount () ? &changes : nullptr);
		}
	}
};

struct Measured
{
	std::vector<double> nsPerFrame;
	double median ()
	{
		std::sort (nsPerFrame.begin (), nsPerFrame.end ());
		return nsPerFrame.empty () ? 0.0 : nsPerFrame[nsPerFrame.size () / 2];
	}
};

/** One scenario on every module (or the copy loop alone), with repetitions
    calibrated to repSeconds on the first. */
struct Timed
{
	const Scenario& scenario;
	std::vector<std::unique_ptr<AnyRunner>> runners;
	std::vector<Measured> results;
	int64_t blocksPerRep{64};

	template <typename Sample>
	void make (std::vector<Loaded>& modules, const std::vector<double>& noiseL,
	           const std::vector<double>& noiseR)
	{
		for (Loaded& m : modules)
		{
			runners.push_back (std::make_unique<Runner<Sample>> (
			    scenario, scenario.kind == Kind::copy ? nullptr : m.module->factory (), noiseL, noiseR));
			if (scenario.kind == Kind::copy)
				break;
		}
		results.resize (runners.size ());
	}

	void calibrate (double repSeconds)
	{
		for (;;)
		{
			const double t0 = threadSeconds ();
			runners[0]->run (blocksPerRep);
			const double t = threadSeconds () - t0;
			if (t >= repSeconds * 0.5)
			{
				blocksPerRep = static_cast<int64_t> (static_cast<double> (blocksPerRep) * repSeconds / t) + 1;
				return;
			}
			blocksPerRep *= 2;
		}
	}

	void repeat ()
	{
		for (size_t m = 0; m < runners.size (); ++m)
		{
			const double t0 = threadSeconds ();
			runners[m]->run (blocksPerRep);
			const double t = threadSeconds () - t0;
			results[m].nsPerFrame.push_back (t * 1e9 / static_cast<double> (blocksPerRep * scenario.frames));
		}
	}
};

} // namespace

int main (int argc, char** argv)
{
	int reps = 15;
	double repSeconds = kDefaultRepSeconds;
	std::vector<Loaded> modules;
	for (int i = 1; i < argc; ++i)
	{
		const std::string a = argv[i];
		if (a == "--reps" && i + 1 < argc)
			reps = std::atoi (argv[++i]);
		else if (a == "--rep-seconds" && i + 1 < argc)
			repSeconds = std::atof (argv[++i]);
		else
		{
			const size_t eq = a.find ('=');
			if (eq == std::string::npos)
			{
				std::fprintf (stderr,
				              "usage: nq_bench_modules [--reps N] [--rep-seconds S] LABEL=BUNDLE...\n");
				return 2;
			}
			Loaded m{a.substr (0, eq), std::make_unique<hostkit::Module> ()};
			if (!m.module->load (a.substr (eq + 1)))
			{
				std::fprintf (stderr, "nq_bench_modules: %s\n", m.module->error ().c_str ());
				return 1;
			}
			modules.push_back (std::move (m));
		}
	}
	if (modules.empty () || reps < 1 || !(repSeconds > 0.0))
	{
		std::fprintf (stderr, "usage: nq_bench_modules [--reps N] [--rep-seconds S] LABEL=BUNDLE...\n");
		return 2;
	}

	const std::vector<double> noiseL = pinkNoise (static_cast<size_t> (kRate), 0x9E3779B97F4A7C15ull);
	const std::vector<double> noiseR = pinkNoise (static_cast<size_t> (kRate), 0xD1B54A32D192ED03ull);
	// Every repetition visits every scenario and module, so slow spells of a
	// shared machine fall on all of them alike.
	std::vector<std::unique_ptr<Timed>> timed;
	for (const Scenario& s : kScenarios)
	{
		timed.push_back (std::make_unique<Timed> (Timed{s, {}, {}}));
		if (s.wide)
			timed.back ()->make<double> (modules, noiseL, noiseR);
		else
			timed.back ()->make<float> (modules, noiseL, noiseR);
		timed.back ()->calibrate (repSeconds);
	}
	for (int rep = 0; rep < reps; ++rep)
		for (auto& t : timed)
			t->repeat ();
	for (auto& t : timed)
		for (size_t m = 0; m < t->runners.size (); ++m)
			std::printf ("%s\t%s\t%.3f\n", t->scenario.name,
			             t->scenario.kind == Kind::copy ? "copy" : modules[m].label.c_str (),
			             t->results[m].median ());
	return 0;
}
