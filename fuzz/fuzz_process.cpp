//------------------------------------------------------------------------
// A host's whole life with the processor, read from the fuzz input: set-up
// at any rate and sample size, activation, blocks of any length with any
// parameter queues and buffer layouts, bypass, state restores with any
// values, deactivation and activation again. The audio is finite and bounded
// by 1; the output must stay finite and within the plug-in's output limit.
//------------------------------------------------------------------------
#include "bytereader.h"
#include "fuzzcheck.h"
#include "hostkit/paramchanges.h"
#include "output_limit.h"
#include "plugids.h"
#include "plugprocessor.h"
#include "plugstate.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using nqfuzz::ByteReader;
using nqfuzz::check;

constexpr int32 kMaxBlock = 4096;
// Bounds on the work one input may ask for, so that the fuzzer keeps its pace.
constexpr int64 kFrameBudget = 1 << 16;
constexpr int kActivationBudget = 6;

constexpr double kInf = std::numeric_limits<double>::infinity ();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();

/** The largest output magnitude seen, reported at exit when NQ_FUZZ_REPORT is set. */
struct PeakReport
{
	double peak{0.0};
	~PeakReport ()
	{
		if (std::getenv ("NQ_FUZZ_REPORT"))
			std::fprintf (stderr, "largest output magnitude: %.6g (limit %.6g)\n", peak,
			              nqtest::kOutputLimit);
	}
} peakReport;

double sampleRateFrom (ByteReader& r)
{
	static constexpr double kCommon[] = {8000,  11025, 16000,  22050,  32000,  44100,  48000,
	                                     88200, 96000, 176400, 192000, 352800, 384000, 768000};
	static constexpr double kOdd[] = {1.0,     0.5,  100.0, 1000.0, 4000.0,   7999.0,    8000.5, 0.0,   -1.0,
	                                  -44100., kNaN, kInf,  -kInf,  4000000., 4000000.5, 1e9,    5e-324};
	switch (r.pick (4))
	{
		case 0:
			return kCommon[r.pick (std::size (kCommon))];
		case 1:
			return 8000.0 + r.u32 () % 760000 + r.unit ();
		case 2:
			return kOdd[r.pick (std::size (kOdd))];
		default:
			return r.anyDouble ();
	}
}

double parameterValueFrom (ByteReader& r)
{
	// Hosts send normalized values; now and then one sends something else.
	static constexpr double kGarbage[] = {kNaN, kInf, -kInf, -1.0, 2.0, 1e300, -0.0, 5e-324};
	if (r.pick (16) == 0)
		return kGarbage[r.pick (std::size (kGarbage))];
	return r.unit ();
}

double storedValueFrom (ByteReader& r)
{
	static constexpr double kSpecial[] = {kNaN, kInf, -kInf, 1e308, -0.0, 5e-324, -1e-300};
	switch (r.pick (8))
	{
		case 4:
			return r.pick (2) ? 1.0 : 0.0;
		case 5:
			return r.unit () * 2.0 - 0.5;
		case 6:
			return r.anyDouble ();
		case 7:
			return kSpecial[r.pick (std::size (kSpecial))];
		default:
			return r.unit ();
	}
}

/** Input audio of one kind, bounded by 1 in magnitude. */
void fillSignal (ByteReader& r, std::vector<double>& x, int32 frames)
{
	const double amp = r.unit () * (r.pick (2) ? 1.0 : -1.0);
	std::fill (x.begin (), x.begin () + frames, 0.0);
	switch (r.pick (7))
	{
		case 0: // silence
			break;
		case 1: // noise
		{
			nqfuzz::Noise noise (r.u32 ());
			for (int32 k = 0; k < frames; ++k)
				x[static_cast<size_t> (k)] = amp * noise.next ();
			break;
		}
		case 2: // one impulse
			if (frames > 0)
				x[r.u16 () % static_cast<size_t> (frames)] = amp;
			break;
		case 3: // DC
			std::fill (x.begin (), x.begin () + frames, amp);
			break;
		case 4: // square wave
		{
			const int32 half = 1 + r.byte ();
			for (int32 k = 0; k < frames; ++k)
				x[static_cast<size_t> (k)] = (k / half) % 2 ? -amp : amp;
			break;
		}
		case 5: // alternating, at Nyquist
			for (int32 k = 0; k < frames; ++k)
				x[static_cast<size_t> (k)] = k % 2 ? -amp : amp;
			break;
		default: // full-scale noise
		{
			nqfuzz::Noise noise (r.u32 ());
			for (int32 k = 0; k < frames; ++k)
				x[static_cast<size_t> (k)] = noise.next ();
			break;
		}
	}
}

class HostScript
{
public:
	explicit HostScript (ByteReader& reader) : r (reader)
	{
		check (processor->initialize (nullptr) == kResultOk, "initialize succeeds");
		for (auto& channel : audio)
			channel.resize (kMaxBlock + 1);
		for (auto& channel : audio32)
			channel.resize (kMaxBlock + 1);
	}

	~HostScript ()
	{
		if (activated)
			processor->setActive (false);
		processor->terminate ();
	}

	void run ()
	{
		while (!r.exhausted () && framesLeft > 0)
		{
			switch (r.pick (16))
			{
				case 0:
					setup ();
					break;
				case 1:
					arrangements ();
					break;
				case 2:
					activate ();
					break;
				case 3:
					deactivate ();
					break;
				case 4:
					restore ();
					break;
				case 5:
					save ();
					break;
				case 6:
					processor->setProcessing (static_cast<TBool> (r.pick (2)));
					break;
				default:
					block ();
					break;
			}
		}
	}

private:
	void setup ()
	{
		if (activated)
			return; // hosts set up only while inactive
		static constexpr int32 kSizes[] = {kSample32, kSample64, 2, -1};
		ProcessSetup setup{static_cast<int32> (r.pick (3)), kSizes[r.pick (4)], 1 + r.u16 () % kMaxBlock,
		                   sampleRateFrom (r)};
		if (processor->setupProcessing (setup) == kResultOk)
			sampleSize = setup.symbolicSampleSize;
	}

	void arrangements ()
	{
		if (activated)
			return;
		static constexpr SpeakerArrangement kMasks[] = {SpeakerArr::kStereo, SpeakerArr::kMono, 0,
		                                                SpeakerArr::kStereoSurround, SpeakerArr::k51};
		SpeakerArrangement ins[2], outs[2];
		for (SpeakerArrangement* side : {ins, outs})
			for (int i = 0; i < 2; ++i)
				side[i] = r.pick (6) == 5 ? r.u64 () : kMasks[r.pick (std::size (kMasks))];
		processor->setBusArrangements (ins, static_cast<int32> (r.pick (3)), outs,
		                               static_cast<int32> (r.pick (3)));
	}

	void activate ()
	{
		if (activated || activationsLeft == 0)
			return;
		--activationsLeft;
		// Hosts rarely look at the answer: a refused activation is processed all the same.
		processor->setActive (true);
		activated = true;
	}

	void deactivate ()
	{
		if (!activated)
			return;
		processor->setActive (false);
		activated = false;
	}

	void restore ()
	{
		uint8_t image[NQ::PlugState::kStreamBytes + 8];
		size_t size = NQ::PlugState::kStreamBytes;
		if (r.pick (8) == 0)
			size = r.pick (2) ? r.pick (NQ::PlugState::kStreamBytes) : size + 1 + r.pick (8);
		MemoryStream fields;
		IBStreamer out (&fields, kLittleEndian);
		out.writeInt64 (static_cast<int64> (r.u64 ()));
		static constexpr int32 kFlags[] = {0, 1, -1, 2, std::numeric_limits<int32>::min ()};
		const int32 bypassField = r.pick (6) == 5 ? static_cast<int32> (r.u32 ()) : kFlags[r.pick (5)];
		out.writeInt32 (bypassField);
		for (int i = 0; i < NQ::PlugState::kNumValues; ++i)
			out.writeDouble (storedValueFrom (r));
		for (int i = 0; i < NQ::PlugState::kNumFlags; ++i)
			out.writeInt32 (static_cast<int32> (r.u32 ()));
		for (size_t k = 0; k < sizeof image; ++k)
			image[k] = k < static_cast<size_t> (fields.getSize ())
			               ? static_cast<uint8_t> (fields.getData ()[k])
			               : r.byte ();

		auto stream = owned (new MemoryStream);
		int32 written = 0;
		stream->write (image, static_cast<int32> (size), &written);
		stream->seek (0, IBStream::kIBSeekSet, nullptr);
		const tresult result = processor->setState (stream);
		check (result == (size >= NQ::PlugState::kStreamBytes ? kResultOk : kResultFalse),
		       "a restore is accepted exactly when the stream is whole");
		if (result == kResultOk)
			bypassed = bypassField > 0;
	}

	void save ()
	{
		MemoryStream stream;
		check (processor->getState (&stream) == kResultOk, "getState succeeds");
		check (stream.getSize () == NQ::PlugState::kStreamBytes, "the state is 140 bytes");
	}

	/** Queues of any kind: valid ids, ids out of range, empty queues, many points. */
	IParameterChanges* parameterChanges ()
	{
		const uint32_t queues = r.pick (6);
		if (queues == 0)
			return r.pick (2) ? nullptr : &changes;
		static constexpr ParamID kOddIds[] = {NQ::kNumParams, 1000, 0x80000000u, 0xFFFFFFFFu};
		for (uint32_t q = 0; q < queues; ++q)
		{
			const uint32_t pick = r.pick (static_cast<uint32_t> (NQ::kNumParams + std::size (kOddIds)));
			const ParamID id = pick < NQ::kNumParams ? pick : kOddIds[pick - NQ::kNumParams];
			const uint32_t points = r.pick (4);
			if (points == 0)
				changes.addEmptyQueue (id);
			for (uint32_t p = 0; p < points; ++p)
				changes.add (id, parameterValueFrom (r), static_cast<int32> (r.u16 ()) - 64);
		}
		// The processor's reading of the queues: the last point of each, in order.
		for (int32 i = 0; i < changes.getParameterCount (); ++i)
		{
			IParamValueQueue* queue = changes.getParameterData (i);
			int32 offset = 0;
			ParamValue value = 0.0;
			if (queue->getParameterId () == NQ::kBypassId && queue->getPointCount () > 0 &&
			    queue->getPoint (queue->getPointCount () - 1, offset, value) == kResultOk)
				bypassed = value > 0.5;
		}
		return &changes;
	}

	int32 blockLength ()
	{
		switch (r.pick (5))
		{
			case 0:
				return 1;
			case 1:
				return static_cast<int32> (r.pick (65));
			case 2:
				return kMaxBlock;
			default:
				return static_cast<int32> (r.u16 () % (kMaxBlock + 1));
		}
	}

	void block ()
	{
		if (!activated)
			return; // hosts process only after activating
		changes.clear ();
		const int32 frames = std::min<int32> (blockLength (), static_cast<int32> (framesLeft));
		framesLeft -= frames > 0 ? frames : 1;
		for (auto& channel : audio)
			fillSignal (r, channel, frames);
		if (sampleSize == kSample64)
			runBlock<Sample64> (frames, audio);
		else
		{
			for (size_t c = 0; c < audio.size (); ++c)
				for (int32 k = 0; k < frames; ++k)
					audio32[c][static_cast<size_t> (k)] =
					    static_cast<float> (audio[c][static_cast<size_t> (k)]);
			runBlock<Sample32> (frames, audio32);
		}
	}

	template <typename Sample> void runBlock (int32 frames, std::vector<std::vector<Sample>>& in)
	{
		// One sample past the block in every buffer holds a marker that must survive.
		constexpr Sample kMarker = 7777;
		const auto end = static_cast<size_t> (frames);
		std::vector<std::vector<Sample>> out (3, std::vector<Sample> (end + 1, 0));
		for (size_t c = 0; c < 3; ++c)
			in[c][end] = out[c][end] = kMarker;
		Sample* inPtr[3] = {in[0].data (), in[1].data (), in[2].data ()};
		Sample* outPtr[3] = {out[0].data (), out[1].data (), out[2].data ()};
		AudioBusBuffers inBus{}, outBus{};
		inBus.numChannels = outBus.numChannels = 2;
		ProcessData data{};
		data.numInputs = data.numOutputs = 1;

		enum Layout
		{
			kSeparate,
			kInPlace,
			kMonoIn,
			kMonoOut,
			kMonoInPlace,
			kThreeChannels,
			kNullChannel,
			kNoChannelArray,
			kNoBusses,
			kLayouts
		};
		const auto layout = static_cast<Layout> (r.pick (kLayouts + 3) % kLayouts);
		Sample** inChannels = inPtr;
		Sample** outChannels = outPtr;
		switch (layout)
		{
			case kInPlace:
				outChannels = inPtr;
				break;
			case kMonoIn:
				inBus.numChannels = 1;
				break;
			case kMonoOut:
				outBus.numChannels = 1;
				break;
			case kMonoInPlace:
				inBus.numChannels = outBus.numChannels = 1;
				outChannels = inPtr;
				break;
			case kThreeChannels:
				inBus.numChannels = outBus.numChannels = 3;
				break;
			case kNullChannel:
				(r.pick (2) ? inPtr : outPtr)[r.pick (2)] = nullptr;
				break;
			case kNoChannelArray:
				(r.pick (2) ? inChannels : outChannels) = nullptr;
				break;
			case kNoBusses:
				(r.pick (2) ? data.numInputs : data.numOutputs) = 0;
				break;
			default:
				break;
		}
		if constexpr (sizeof (Sample) == 8)
		{
			inBus.channelBuffers64 = inChannels;
			outBus.channelBuffers64 = outChannels;
			data.symbolicSampleSize = kSample64;
		}
		else
		{
			inBus.channelBuffers32 = inChannels;
			outBus.channelBuffers32 = outChannels;
			data.symbolicSampleSize = kSample32;
		}
		data.inputs = &inBus;
		data.outputs = &outBus;
		data.numSamples = frames;

		// Now and then the host flags input channels as silent and leaves
		// anything in their buffers; and it may leave stale flags on the output.
		if (r.pick (4) == 0)
		{
			inBus.silenceFlags = r.pick (4) == 0 ? r.u64 () : r.pick (4);
			static constexpr double kGarbage[] = {kNaN, kInf, 1e30, -3.0};
			for (size_t c = 0; c < 3; ++c)
				if (inBus.silenceFlags & (uint64 (1) << c))
					for (size_t k = 0; k < end; ++k)
						in[c][k] = static_cast<Sample> (kGarbage[(k + c) % std::size (kGarbage)]);
		}
		if (r.pick (4) == 0)
			outBus.silenceFlags = r.u64 ();
		const auto silentIn = [&] (size_t c) { return (inBus.silenceFlags >> c) & 1; };

		// The input as it was (zeros where flagged), for the bypass check after an in-place block.
		std::vector<Sample> inL (in[0].begin (), in[0].begin () + frames);
		std::vector<Sample> inR (in[1].begin (), in[1].begin () + frames);
		if (silentIn (0))
			std::fill (inL.begin (), inL.end (), Sample (0));
		if (silentIn (1))
			std::fill (inR.begin (), inR.end (), Sample (0));

		data.inputParameterChanges = parameterChanges ();
		check (processor->process (data) == kResultOk, "process always succeeds");

		for (size_t c = 0; c < 3; ++c)
			check (in[c][end] == kMarker && out[c][end] == kMarker, "nothing is written past the block");
		// Channels the plug-in leaves alone hold 0 or the input, so every one is
		// checked, but for an input the host flagged silent that nothing wrote over.
		const bool inPlace = outChannels == inPtr;
		for (const auto* buffers : {&in, &out})
			for (size_t c = 0; c < 3; ++c)
			{
				// (in place, the processor writes its two outputs over them)
				const bool written = inPlace && c < 2 && static_cast<int32> (c) < outBus.numChannels &&
				                     data.numInputs > 0 && data.numOutputs > 0;
				if (buffers == &in && silentIn (c) && !written)
					continue;
				for (size_t k = 0; k < end; ++k)
				{
					const double v = std::fabs (static_cast<double> ((*buffers)[c][k]));
					check (std::isfinite (v), "the output is finite");
					check (v <= nqtest::kOutputLimit, "the output is within the output limit");
					if (buffers == (inPlace ? &in : &out))
						peakReport.peak = std::max (peakReport.peak, v);
				}
			}
		// An output channel flagged silent holds zeros.
		if (frames > 0 && data.numInputs > 0 && data.numOutputs > 0 && outChannels)
			for (int32 c = 0; c < std::min (outBus.numChannels, 3); ++c)
				if (((outBus.silenceFlags >> c) & 1) && outChannels[c])
					check (std::all_of (outChannels[c], outChannels[c] + frames,
					                    [] (Sample x) { return x == 0; }),
					       "an output flagged silent holds zeros");
		// Bypassed with separate buffers, a channel with a source is a copy of it.
		if (bypassed && data.numInputs > 0 && data.numOutputs > 0 && inChannels && outChannels == outPtr)
			for (int32 c = 0; c < std::min (inBus.numChannels, outBus.numChannels) && c < 2; ++c)
				if (inChannels[c] && outChannels[c])
					check (std::equal (outChannels[c], outChannels[c] + frames, (c ? inR : inL).begin ()),
					       "a bypassed block is a copy of its input");
	}

	ByteReader& r;
	IPtr<NQ::PlugProcessor> processor = owned (new NQ::PlugProcessor);
	hostkit::ParamChanges changes;
	std::vector<std::vector<double>> audio = std::vector<std::vector<double>> (3);
	std::vector<std::vector<float>> audio32 = std::vector<std::vector<float>> (3);
	int32 sampleSize{kSample32}; // the processor's set-up starts at 32-bit samples
	bool activated{false};
	bool bypassed{false};
	int64 framesLeft{kFrameBudget};
	int activationsLeft{kActivationBudget};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	ByteReader reader (data, size);
	HostScript script (reader);
	script.run ();
	return 0;
}
