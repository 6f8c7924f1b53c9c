// A mix session's reverbs: many instances, most of them silent most of the
// time. Built modules, loaded as a host loads them, play the same song in turn.
//
//   nq_bench_session [--reps N] [--seconds S] PRESET_TABLE LABEL=BUNDLE [LABEL=BUNDLE...]
//
// The song: 32 instances at 48 kHz in 128-frame 32-bit blocks, for S seconds
// (default 144, the whole song). Instance k is fed pink noise of its own (its
// own stretch of a long noise, at its own level) for one 36-second passage of
// the song, beginning 4.5k seconds in (the last ones wrap round to the start),
// so that a quarter of them sound at any time, like sends and buses that carry
// one section of a song and wait through the rest; instance k runs factory
// preset k in turn. Prints, per module, "session<TAB>label<TAB>seconds":
// the thread's processor time for the whole song less that of feeding the
// input buffers alone, the median over the repetitions. Then, for each module that flags silent output,
// "time-to-idle<TAB>label<TAB>preset<TAB>seconds": from the last sample of ten
// seconds of noise to the first block the module flags silent, for the
// defaults and for the factory preset with the longest Rvb Time.
#include "benchclock.h"
#include "hostkit/module.h"
#include "hostkit/stereoblock.h"
#include "plugids.h"
#include "plugparameters.h"
#include "plugparamtable.h"
#include "plugstate.h"
#include "presettable.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 128;
constexpr int kInstances = 32;
constexpr double kCycleSeconds = 144.0;
constexpr double kPassageSeconds = 36.0;
constexpr double kFadeSeconds = 0.01;

struct Preset
{
	std::string name;
	NQ::PlugState state;
	double rvbTimeSeconds;
};

/** The factory presets as processor states, in table order. */
std::vector<Preset> factoryPresets (const std::string& table)
{
	std::vector<Preset> presets;
	for (const velaro::PresetRow& row : velaro::readPresetTable (table))
	{
		Preset p{row.name, NQ::PlugState::startValues (), 0.0};
		for (const auto& [title, text] : row.values)
			for (const NQ::ParamDef& def : NQ::kParamTable)
				if (std::u16string (def.title) == std::u16string (title.begin (), title.end ()))
				{
					const double plain = std::stod (text);
					if (def.id == NQ::kBypassId)
						p.state.bypass = plain > 0.5;
					else
					{
						IPtr<Parameter> parameter = owned (NQ::makeParameter (def));
						p.state.normValue[def.id - 1] = parameter->toNormalized (plain);
					}
					if (def.id == NQ::kRvbTimeId)
						p.rvbTimeSeconds = plain;
				}
		presets.push_back (p);
	}
	return presets;
}

/** One processor of a module, set to a state, active, fed blocks. */
struct Instance
{
	IComponent* component{nullptr};
	IAudioProcessor* processor{nullptr};
	hostkit::StereoBlock<float> block{kBlock};

	Instance (IPluginFactory* factory, const NQ::PlugState& state)
	{
		if (factory->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
		                             reinterpret_cast<void**> (&component)) != kResultOk)
			throw std::runtime_error ("no processor");
		component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
		component->initialize (nullptr);
		SpeakerArrangement stereo = SpeakerArr::kStereo;
		processor->setBusArrangements (&stereo, 1, &stereo, 1);
		ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
		processor->setupProcessing (setup);
		MemoryStream stream;
		NQ::writeState (&stream, state);
		stream.seek (0, IBStream::kIBSeekSet, nullptr);
		component->setState (&stream);
		component->setActive (true);
		processor->setProcessing (true);
	}
	~Instance ()
	{
		processor->setProcessing (false);
		component->setActive (false);
		processor->release ();
		component->terminate ();
		component->release ();
	}
	Instance (const Instance&) = delete;
	Instance& operator= (const Instance&) = delete;
};

/** What instance k hears at frame n: its passage of noise, or silence. */
struct Song
{
	std::vector<double> noiseL, noiseR;
	Song ()
	    : noiseL (nqbench::pinkNoise (static_cast<size_t> (kRate * 7), 0x9E3779B97F4A7C15ull)),
	      noiseR (nqbench::pinkNoise (static_cast<size_t> (kRate * 7), 0xD1B54A32D192ED03ull))
	{
	}
	void fill (int k, int64_t from, hostkit::StereoBlock<float>& block) const
	{
		const auto cycle = static_cast<int64_t> (kCycleSeconds * kRate);
		const auto passage = static_cast<int64_t> (kPassageSeconds * kRate);
		const auto fade = static_cast<int64_t> (kFadeSeconds * kRate);
		const int64_t start = static_cast<int64_t> (kCycleSeconds / kInstances * kRate) * k;
		const double level = 0.5 + 0.5 * ((k * 7) % 8) / 8.0; // -6 to 0 dB of the noise
		for (int32 i = 0; i < kBlock; ++i)
		{
			const int64_t t = ((from + i - start) % cycle + cycle) % cycle;
			double gain = 0.0;
			if (t < passage)
				gain = level * std::min ({1.0, static_cast<double> (t) / static_cast<double> (fade),
				                          static_cast<double> (passage - t) / static_cast<double> (fade)});
			const size_t at =
			    static_cast<size_t> ((from + i + 5717 * k) % static_cast<int64_t> (noiseL.size ()));
			block.inL[static_cast<size_t> (i)] = static_cast<float> (gain * noiseL[at]);
			block.inR[static_cast<size_t> (i)] = static_cast<float> (gain * noiseR[at]);
		}
	}
};

/** The whole song through one module's instances (none: the feeding alone);
    the thread's processor time. Reading that clock is a system call, so it is
    read once for the song rather than around every block. */
double playSong (IPluginFactory* factory, const std::vector<Preset>& presets, const Song& song,
                 double seconds)
{
	std::vector<std::unique_ptr<Instance>> instances;
	for (int k = 0; factory && k < kInstances; ++k)
		instances.push_back (
		    std::make_unique<Instance> (factory, presets[static_cast<size_t> (k) % presets.size ()].state));
	const auto frames = static_cast<int64_t> (seconds * kRate);
	hostkit::StereoBlock<float> scratch (kBlock);
	const double t0 = nqbench::threadSeconds ();
	for (int64_t from = 0; from < frames; from += kBlock)
		for (int k = 0; k < kInstances; ++k)
		{
			if (!factory)
			{
				song.fill (k, from, scratch);
				continue;
			}
			Instance& in = *instances[static_cast<size_t> (k)];
			song.fill (k, from, in.block);
			in.block.run (in.processor);
		}
	return nqbench::threadSeconds () - t0;
}

/** Seconds from the last sample of ten seconds of noise to the first block
    flagged silent; negative if none is within two minutes. */
double timeToIdle (IPluginFactory* factory, const NQ::PlugState& state, const Song& song)
{
	Instance in (factory, state);
	const auto noise = static_cast<int64_t> (10.0 * kRate);
	for (int64_t from = 0; from < noise; from += kBlock)
	{
		for (int32 i = 0; i < kBlock; ++i)
		{
			in.block.inL[static_cast<size_t> (i)] =
			    static_cast<float> (song.noiseL[static_cast<size_t> (from + i) % song.noiseL.size ()]);
			in.block.inR[static_cast<size_t> (i)] =
			    static_cast<float> (song.noiseR[static_cast<size_t> (from + i) % song.noiseR.size ()]);
		}
		in.block.run (in.processor);
	}
	std::fill (in.block.inL.begin (), in.block.inL.end (), 0.f);
	std::fill (in.block.inR.begin (), in.block.inR.end (), 0.f);
	for (int64_t from = 0; from < static_cast<int64_t> (120.0 * kRate); from += kBlock)
	{
		in.block.run (in.processor);
		if (in.block.outBus.silenceFlags == 3)
			return static_cast<double> (from) / kRate;
	}
	return -1.0;
}

int usage ()
{
	std::fprintf (stderr, "usage: nq_bench_session [--reps N] [--seconds S] PRESET_TABLE LABEL=BUNDLE...\n");
	return 2;
}

} // namespace

int main (int argc, char** argv)
{
	int reps = 3;
	double seconds = kCycleSeconds;
	std::string table;
	std::vector<std::pair<std::string, std::unique_ptr<hostkit::Module>>> modules;
	for (int i = 1; i < argc; ++i)
	{
		const std::string a = argv[i];
		if (a == "--reps" && i + 1 < argc)
			reps = std::atoi (argv[++i]);
		else if (a == "--seconds" && i + 1 < argc)
			seconds = std::atof (argv[++i]);
		else if (table.empty ())
			table = a;
		else
		{
			const size_t eq = a.find ('=');
			if (eq == std::string::npos)
				return usage ();
			auto module = std::make_unique<hostkit::Module> ();
			if (!module->load (a.substr (eq + 1)))
			{
				std::fprintf (stderr, "nq_bench_session: %s\n", module->error ().c_str ());
				return 1;
			}
			modules.emplace_back (a.substr (0, eq), std::move (module));
		}
	}
	if (modules.empty () || reps < 1 || !(seconds > 0.0))
		return usage ();

	const std::vector<Preset> presets = factoryPresets (table);
	const Song song;
	// The modules take turns, repetition after repetition.
	std::vector<std::vector<double>> times (modules.size ());
	for (int rep = 0; rep < reps; ++rep)
	{
		const double feeding = playSong (nullptr, presets, song, seconds);
		for (size_t m = 0; m < modules.size (); ++m)
			times[m].push_back (playSong (modules[m].second->factory (), presets, song, seconds) - feeding);
	}
	for (size_t m = 0; m < modules.size (); ++m)
	{
		std::sort (times[m].begin (), times[m].end ());
		std::printf ("session\t%s\t%.3f\n", modules[m].first.c_str (), times[m][times[m].size () / 2]);
	}

	const auto longest = std::max_element (presets.begin (), presets.end (),
	                                       [] (const Preset& a, const Preset& b)
	                                       { return a.rvbTimeSeconds < b.rvbTimeSeconds; });
	const std::pair<std::string, NQ::PlugState> cases[] = {{"defaults", NQ::PlugState::startValues ()},
	                                                       {longest->name, longest->state}};
	for (auto& [label, module] : modules)
		for (const auto& [name, state] : cases)
		{
			const double t = timeToIdle (module->factory (), state, song);
			if (t >= 0.0)
				std::printf ("time-to-idle\t%s\t%s\t%.2f\n", label.c_str (), name.c_str (), t);
		}
	return 0;
}
