//------------------------------------------------------------------------
// State streams of any content (a damaged project, another plug-in's data,
// a careless host) into the processor, idle and running, and into the
// controller. A stream is taken whole or not at all: a refused one changes
// nothing, an accepted one is what getState writes back.
//------------------------------------------------------------------------
#include "fuzzcheck.h"
#include "fuzzstream.h"
#include "plugcontroller.h"
#include "plugids.h"
#include "plugparamtable.h"
#include "plugprocessor.h"
#include "plugstate.h"

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using nqfuzz::check;
using nqfuzz::streamOf;

using Bytes = std::vector<uint8_t>;
using Values = std::array<double, NQ::kNumParams>;

constexpr size_t kStateBytes = NQ::PlugState::kStreamBytes;

Bytes stateOf (IComponent* component)
{
	MemoryStream stream;
	check (component->getState (&stream) == kResultOk, "getState succeeds");
	const auto* begin = reinterpret_cast<const uint8_t*> (stream.getData ());
	return Bytes (begin, begin + stream.getSize ());
}

Values valuesOf (IEditController* controller)
{
	Values v{};
	for (ParamID id = 0; id < NQ::kNumParams; ++id)
		v[id] = controller->getParamNormalized (id);
	return v;
}

bool sameBits (const Values& a, const Values& b)
{
	return std::memcmp (a.data (), b.data (), sizeof (double) * a.size ()) == 0;
}

int32 int32At (const uint8_t* p)
{
	uint32_t u = 0;
	for (int i = 3; i >= 0; --i)
		u = (u << 8) | p[i];
	return static_cast<int32> (u);
}

double doubleAt (const uint8_t* p)
{
	uint64_t u = 0;
	for (int i = 7; i >= 0; --i)
		u = (u << 8) | p[i];
	double d;
	std::memcpy (&d, &u, sizeof d);
	return d;
}

/** What getState writes after accepting the stream: the header as 0, every
    boolean as 0 or 1 (true when its field is above 0), the doubles bit for bit. */
Bytes canonicalImage (const uint8_t* data)
{
	Bytes image (data, data + kStateBytes);
	std::memset (image.data (), 0, 8);
	auto normaliseFlag = [&] (size_t at)
	{
		const int32 flag = int32At (data + at) > 0 ? 1 : 0;
		image[at] = static_cast<uint8_t> (flag);
		image[at + 1] = image[at + 2] = image[at + 3] = 0;
	};
	normaliseFlag (8);
	for (size_t at = 124; at < kStateBytes; at += 4)
		normaliseFlag (at);
	return image;
}

/** A record unlike the start values in every field, so that a partly applied
    restore would show. */
Bytes primingImage ()
{
	NQ::PlugState record;
	record.bypass = true;
	for (int i = 0; i < NQ::PlugState::kNumValues; ++i)
		record.normValue[i] = 0.03 + 0.07 * i;
	for (bool& f : record.reservedFlag)
		f = true;
	MemoryStream stream;
	NQ::writeState (&stream, record);
	const auto* begin = reinterpret_cast<const uint8_t*> (stream.getData ());
	return Bytes (begin, begin + stream.getSize ());
}

/** A few frames, so that a processor that is running adopts a posted restore. */
void processSomeFrames (NQ::PlugProcessor& processor)
{
	constexpr int32 kFrames = 16;
	double inL[kFrames]{}, inR[kFrames]{}, outL[kFrames]{}, outR[kFrames]{};
	double* in[2] = {inL, inR};
	double* out[2] = {outL, outR};
	AudioBusBuffers inBus{}, outBus{};
	inBus.numChannels = outBus.numChannels = 2;
	inBus.channelBuffers64 = in;
	outBus.channelBuffers64 = out;
	ProcessData data{};
	data.symbolicSampleSize = kSample64;
	data.numSamples = kFrames;
	data.numInputs = data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	check (processor.process (data) == kResultOk, "process succeeds");
	for (int32 k = 0; k < kFrames; ++k)
		check (std::isfinite (outL[k]) && std::isfinite (outR[k]), "output after a restore is finite");
}

void restoreProcessor (NQ::PlugProcessor& processor, bool running, const uint8_t* data, size_t size)
{
	const Bytes before = stateOf (&processor);
	const tresult result = processor.setState (streamOf (data, size));
	const bool whole = size >= kStateBytes;
	check (result == (whole ? kResultOk : kResultFalse), "a stream is accepted exactly when it is whole");

	const Bytes expected = whole ? canonicalImage (data) : before;
	check (stateOf (&processor) == expected,
	       whole ? "an accepted stream is written back bit for bit" : "a refused stream changes nothing");
	// The tail turns the restored Rvb Time into a sample count: no value may make that undefined.
	processor.getTailSamples ();
	if (running)
	{
		processSomeFrames (processor);
		check (stateOf (&processor) == expected, "the running processor adopts the restore unchanged");
	}
}

void restoreController (NQ::PlugController& controller, const uint8_t* data, size_t size)
{
	const Values before = valuesOf (&controller);
	const tresult result = controller.setComponentState (streamOf (data, size));
	const Values after = valuesOf (&controller);
	if (size < kStateBytes)
	{
		check (result == kResultFalse, "the controller refuses a short stream");
		check (sameBits (before, after), "a refused stream leaves the controller as it was");
		return;
	}
	check (result == kResultOk, "the controller accepts a whole stream");
	check (after[NQ::kBypassId] == (int32At (data + 8) > 0 ? 1.0 : 0.0), "Bypass follows the stream");
	for (int i = 0; i < NQ::kNumEngineParams; ++i)
	{
		const double stored = doubleAt (data + 12 + 8 * i);
		const double shown = after[static_cast<size_t> (NQ::kLevelId + i)];
		check (shown >= 0.0 && shown <= 1.0, "the controller's values are normalized");
		if (!std::isnan (stored))
			check (shown == (stored < 0.0 ? 0.0 : (stored > 1.0 ? 1.0 : stored)),
			       "the controller shows the stored value, clamped");
	}
}

struct Instances
{
	IPtr<NQ::PlugProcessor> idle = owned (new NQ::PlugProcessor);
	IPtr<NQ::PlugProcessor> running = owned (new NQ::PlugProcessor);
	IPtr<NQ::PlugController> controller = Steinberg::owned (new NQ::PlugController);

	Instances ()
	{
		idle->initialize (nullptr);
		running->initialize (nullptr);
		// The lowest rate the engine is made for keeps the rings small.
		ProcessSetup setup{kRealtime, kSample64, 16, 8000.0};
		running->setupProcessing (setup);
		check (running->setActive (true) == kResultOk, "activation at 8 kHz");
		controller->initialize (nullptr);

		const Bytes prime = primingImage ();
		idle->setState (streamOf (prime.data (), prime.size ()));
		running->setState (streamOf (prime.data (), prime.size ()));
		processSomeFrames (*running);
		controller->setComponentState (streamOf (prime.data (), prime.size ()));
	}
	~Instances ()
	{
		running->setActive (false);
		running->terminate ();
		idle->terminate ();
		controller->terminate ();
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	Instances fresh;
	restoreProcessor (*fresh.idle, false, data, size);
	restoreProcessor (*fresh.running, true, data, size);
	restoreController (*fresh.controller, data, size);
	return 0;
}
