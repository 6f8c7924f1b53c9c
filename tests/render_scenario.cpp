// One fixed render through a built module, as a host drives it: the Linux and
// the Windows module must produce the same samples (the C runtimes' exp and pow
// may differ in the last bit) and the same state bytes.
//
//   nq_render_scenario BUNDLE SAMPLES_FILE STATE_FILE
//
// SAMPLES_FILE receives the output as little-endian 64-bit floats, left and
// right interleaved; STATE_FILE the processor's saved state.
#include "hostkit/module.h"
#include "hostkit/paramchanges.h"
#include "hostkit/stereoblock.h"
#include "plugids.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/common/memorystream.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int32 kBlockFrames = 480; // 10 ms
constexpr int kNoiseBlocks = 150;   // 1.5 s of noise...
constexpr int kTotalBlocks = 400;   // ...then silence until 4 s, through the tail

struct Change
{
	int block;
	ParamID id;
	ParamValue value;
};

// Every continuous parameter moves at least once; Predelay and Size change
// while audio runs, so the structural-change fade is part of the render.
constexpr Change kChanges[] = {
    {0, NQ::kLevelId, 0.8},     {0, NQ::kMixId, 0.6},        {0, NQ::kPredelayId, 0.3},
    {0, NQ::kRvbTimeId, 0.55},  {0, NQ::kSizeId, 0.5},       {0, NQ::kDiffusionId, 0.7},
    {0, NQ::kHFDampId, 0.4},    {0, NQ::kLPCutId, 0.85},     {50, NQ::kSizeId, 0.2},
    {50, NQ::kPredelayId, 0.7}, {90, NQ::kMixId, 0.9},       {120, NQ::kDiffusionId, 0.25},
    {120, NQ::kHFDampId, 0.75}, {170, NQ::kSizeId, 0.9},     {170, NQ::kRvbTimeId, 0.8},
    {230, NQ::kLPCutId, 0.3},   {260, NQ::kPredelayId, 0.0}, {300, NQ::kLevelId, 1.0},
};

/** Uniform noise in [-0.5, 0.5) from xorshift64: the same on every platform. */
struct Noise
{
	uint64_t s;
	double next ()
	{
		s ^= s << 13;
		s ^= s >> 7;
		s ^= s << 17;
		return static_cast<double> (s >> 11) * 0x1p-53 - 0.5;
	}
};

int fail (const char* what)
{
	std::fprintf (stderr, "nq_render_scenario: %s\n", what);
	return 1;
}

} // namespace

int main (int argc, char** argv)
{
	static_assert (std::endian::native == std::endian::little, "the files are written in memory order");
	if (argc != 4)
		return fail ("usage: nq_render_scenario BUNDLE SAMPLES_FILE STATE_FILE");

	hostkit::Module module;
	if (!module.load (argv[1]))
		return fail (module.error ().c_str ());
	IComponent* component = nullptr;
	if (module.factory ()->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
	                                       reinterpret_cast<void**> (&component)) != kResultOk)
		return fail ("no processor");
	FUnknownPtr<IAudioProcessor> processor (component);
	if (!processor || component->initialize (nullptr) != kResultOk)
		return fail ("the processor did not initialise");

	SpeakerArrangement stereo = SpeakerArr::kStereo;
	ProcessSetup setup{kOffline, kSample64, kBlockFrames, kSampleRate};
	if (processor->setBusArrangements (&stereo, 1, &stereo, 1) != kResultTrue ||
	    processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
		return fail ("the processor refused the set-up");
	processor->setProcessing (true);

	hostkit::StereoBlock<double> block (kBlockFrames);
	block.data.processMode = kOffline;
	hostkit::ParamChanges changes;

	Noise noise{0x9E3779B97F4A7C15ull};
	std::vector<double> rendered;
	rendered.reserve (static_cast<size_t> (kTotalBlocks) * kBlockFrames * 2);
	for (int b = 0; b < kTotalBlocks; ++b)
	{
		changes.clear ();
		for (const Change& c : kChanges)
			if (c.block == b)
				changes.add (c.id, c.value);
		for (int32 k = 0; k < kBlockFrames; ++k)
		{
			block.inL[static_cast<size_t> (k)] = b < kNoiseBlocks ? noise.next () : 0.0;
			block.inR[static_cast<size_t> (k)] = b < kNoiseBlocks ? noise.next () : 0.0;
		}
		if (block.run (processor, &changes) != kResultOk)
			return fail ("process failed");
		for (int32 k = 0; k < kBlockFrames; ++k)
		{
			rendered.push_back (block.outL[static_cast<size_t> (k)]);
			rendered.push_back (block.outR[static_cast<size_t> (k)]);
		}
	}
	processor->setProcessing (false);
	component->setActive (false);

	MemoryStream state;
	if (component->getState (&state) != kResultOk)
		return fail ("getState failed");
	component->terminate ();
	component->release ();

	std::ofstream samples (argv[2], std::ios::binary);
	samples.write (reinterpret_cast<const char*> (rendered.data ()),
	               static_cast<std::streamsize> (rendered.size () * sizeof (double)));
	std::ofstream stateFile (argv[3], std::ios::binary);
	stateFile.write (state.getData (), static_cast<std::streamsize> (state.getSize ()));
	if (!samples || !stateFile)
		return fail ("could not write the output files");
	return 0;
}
