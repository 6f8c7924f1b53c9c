//------------------------------------------------------------------------
// The LV2 plug-in: our processor behind LV2's calls. Control ports become
// parameter changes when they move, audio ports the processor's buffers,
// the state extension its state stream.
//------------------------------------------------------------------------
#include "lv2ports.h"
#include "lv2values.h"

#include "plugprocessor.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/common/memorystream.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace NQ::Lv2
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

/** At most one point per parameter and block: the port's value when run() starts. */
class BlockChanges : public IParameterChanges
{
public:
	void clear () { count = 0; }
	void add (ParamID id, ParamValue value)
	{
		if (count < static_cast<int32> (kNumParams))
			queues[count++].set (id, value);
	}

	int32 PLUGIN_API getParameterCount () override { return count; }
	IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
	{
		return index >= 0 && index < count ? &queues[index] : nullptr;
	}
	IParamValueQueue* PLUGIN_API addParameterData (const ParamID&, int32& index) override
	{
		index = 0;
		return nullptr;
	}

	// Lives inside the instance; no reference counting.
	tresult PLUGIN_API queryInterface (const TUID, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return 1; }
	uint32 PLUGIN_API release () override { return 1; }

private:
	class Queue : public IParamValueQueue
	{
	public:
		void set (ParamID newId, ParamValue newValue)
		{
			id = newId;
			value = newValue;
		}
		ParamID PLUGIN_API getParameterId () override { return id; }
		int32 PLUGIN_API getPointCount () override { return 1; }
		tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& out) override
		{
			if (index != 0)
				return kResultFalse;
			sampleOffset = 0;
			out = value;
			return kResultOk;
		}
		tresult PLUGIN_API addPoint (int32, ParamValue, int32& index) override
		{
			index = 0;
			return kResultFalse;
		}
		tresult PLUGIN_API queryInterface (const TUID, void** obj) override
		{
			*obj = nullptr;
			return kNoInterface;
		}
		uint32 PLUGIN_API addRef () override { return 1; }
		uint32 PLUGIN_API release () override { return 1; }

	private:
		ParamID id{0};
		ParamValue value{0.0};
	};

	Queue queues[kNumParams];
	int32 count{0};
};

// Big enough for every block a host sends; the processor itself takes any length.
constexpr int32 kDefaultMaxBlock = 8192;

struct Instance
{
	IPtr<PlugProcessor> processor;
	PortValues values;
	double sampleRate{44100.0};
	int32 maxBlock{kDefaultMaxBlock};
	bool active{false};
	/** Activated, and run() not called since: the ports' values are the start. */
	bool firstRun{false};

	const float* params[kNumParams]{};
	const float* inputs[2]{};
	float* outputs[2]{};
	float* latency{nullptr};
	/** The value each control port had when last taken in, as the host wrote it. */
	float taken[kNumParams]{};

	LV2_URID stateKey{0};
	LV2_URID chunkType{0};

	BlockChanges changes;
	std::atomic<bool> portsFollowState{false};

	bool setUp ()
	{
		processor = owned (new (std::nothrow) PlugProcessor);
		if (!processor || processor->initialize (nullptr) != kResultOk)
			return false;
		SpeakerArrangement stereo[] = {SpeakerArr::kStereo};
		if (processor->setBusArrangements (stereo, 1, stereo + 0, 1) != kResultTrue)
			return false;
		ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
		if (processor->setupProcessing (setup) != kResultOk)
			return false;
		// The ports start at the description's defaults, which are the
		// processor's start values: nothing to deliver until one moves.
		for (uint32_t id = 0; id < kNumParams; ++id)
			taken[id] = values.defaultPort (id);
		return true;
	}

	/** The ports that moved since the last block, as the processor's changes. */
	void takeControlPorts ()
	{
		changes.clear ();
		const bool afterRestore = portsFollowState.exchange (false, std::memory_order_acq_rel);
		for (uint32_t id = 0; id < kNumParams; ++id)
		{
			if (!params[id])
				continue;
			const float value = *params[id];
			if (afterRestore)
			{
				taken[id] = value;
				continue;
			}
			// Bit patterns, so that a NaN held on a port is not seen anew every block.
			if (std::memcmp (&value, &taken[id], sizeof value) == 0)
				continue;
			taken[id] = value;
			double normalized = 0.0;
			if (values.portToNormalized (id, value, normalized))
				changes.add (id, normalized);
		}
	}

	void run (uint32_t frames)
	{
		if (latency)
			*latency = 0.f;
		const bool audio = inputs[0] && inputs[1] && outputs[0] && outputs[1];
		if (!active)
		{
			// A host that runs before activating: silence, and the ports left
			// unread, so their changes reach the first block after activation.
			for (float* out : outputs)
				if (out)
					std::fill (out, out + frames, 0.f);
			return;
		}
		takeControlPorts ();
		if (firstRun)
		{
			// What the host set before this block held from the activation on:
			// the processor starts there instead of gliding from where it was.
			processor->setStartValues (&changes);
			changes.clear ();
			firstRun = false;
		}
		AudioBusBuffers in{};
		AudioBusBuffers out{};
		in.numChannels = out.numChannels = 2;
		in.channelBuffers32 = const_cast<float**> (inputs);
		out.channelBuffers32 = outputs;

		ProcessData data{};
		data.processMode = kRealtime;
		data.symbolicSampleSize = kSample32;
		data.numSamples = static_cast<int32> (std::min<uint32_t> (frames, INT32_MAX));
		data.numInputs = audio ? 1 : 0;
		data.numOutputs = audio ? 1 : 0;
		data.inputs = &in;
		data.outputs = &out;
		data.inputParameterChanges = &changes;
		processor->process (data);
	}

	/** A restored state outranks the ports: hosts write the ports they saved
	    with it, whose plain values need not map back to the state's exact
	    normalized values, or leave the ports as they were. So the values the
	    ports hold at the next block are taken as they are, and only a port
	    that moves after that is delivered. */
	void followState () { portsFollowState.store (true, std::memory_order_release); }
};
//------------------------------------------------------------------------
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
	// The engine's delay memory is sized for the rate; a rate it cannot hold is refused.
	if (!(rate >= 1000.0 && rate <= 1536000.0))
		return nullptr;
	auto* self = new (std::nothrow) Instance;
	if (!self)
		return nullptr;
	self->sampleRate = rate;

	const LV2_URID_Map* map = nullptr;
	const LV2_Options_Option* options = nullptr;
	for (int i = 0; features && features[i]; ++i)
	{
		if (!std::strcmp (features[i]->URI, LV2_URID__map))
			map = static_cast<const LV2_URID_Map*> (features[i]->data);
		else if (!std::strcmp (features[i]->URI, LV2_OPTIONS__options))
			options = static_cast<const LV2_Options_Option*> (features[i]->data);
	}
	if (map)
	{
		self->stateKey = map->map (map->handle, kStateKey);
		self->chunkType = map->map (map->handle, LV2_ATOM__Chunk);
		const LV2_URID maxLength = map->map (map->handle, "http://lv2plug.in/ns/ext/buf-size#maxBlockLength");
		const LV2_URID intType = map->map (map->handle, LV2_ATOM__Int);
		for (const LV2_Options_Option* o = options; o && o->key; ++o)
			if (o->key == maxLength && o->type == intType && o->size == sizeof (int32_t) && o->value)
				self->maxBlock = std::max (self->maxBlock, *static_cast<const int32_t*> (o->value));
	}
	if (!self->setUp ())
	{
		delete self;
		return nullptr;
	}
	return self;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
	auto* self = static_cast<Instance*> (handle);
	if (port < kNumParams)
		self->params[port] = static_cast<const float*> (data);
	else if (port == kAudioInLeft || port == kAudioInRight)
		self->inputs[port - kAudioInLeft] = static_cast<const float*> (data);
	else if (port == kAudioOutLeft || port == kAudioOutRight)
		self->outputs[port - kAudioOutLeft] = static_cast<float*> (data);
	else if (port == kLatencyPort)
		self->latency = static_cast<float*> (data);
}

void activate (LV2_Handle handle)
{
	auto* self = static_cast<Instance*> (handle);
	if (self->active)
		self->processor->setActive (false);
	self->processor->setActive (true);
	self->active = true;
	self->firstRun = true;
}

void run (LV2_Handle handle, uint32_t frames)
{
	static_cast<Instance*> (handle)->run (frames);
}

void deactivate (LV2_Handle handle)
{
	auto* self = static_cast<Instance*> (handle);
	if (self->active)
		self->processor->setActive (false);
	self->active = false;
}

void cleanup (LV2_Handle handle)
{
	auto* self = static_cast<Instance*> (handle);
	deactivate (handle);
	self->processor->terminate ();
	delete self;
}

//------------------------------------------------------------------------
LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                            uint32_t, const LV2_Feature* const*)
{
	auto* self = static_cast<Instance*> (handle);
	if (!self->stateKey)
		return LV2_STATE_ERR_NO_FEATURE;
	MemoryStream stream;
	if (self->processor->getState (&stream) != kResultOk || stream.getSize () != kStateSize)
		return LV2_STATE_ERR_UNKNOWN;
	return store (state, self->stateKey, stream.getData (), kStateSize, self->chunkType,
	              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                               LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
	auto* self = static_cast<Instance*> (handle);
	if (!self->stateKey)
		return LV2_STATE_ERR_NO_FEATURE;
	size_t size = 0;
	uint32_t type = 0;
	uint32_t flags = 0;
	const void* data = retrieve (state, self->stateKey, &size, &type, &flags);
	if (!data)
		return LV2_STATE_ERR_NO_PROPERTY;
	if (type != self->chunkType)
		return LV2_STATE_ERR_BAD_TYPE;
	// Exactly one state stream: anything else was not written by us.
	if (size != kStateSize)
		return LV2_STATE_ERR_UNKNOWN;

	MemoryStream stream (const_cast<void*> (data), static_cast<TSize> (size));
	if (self->processor->setState (&stream) != kResultOk)
		return LV2_STATE_ERR_UNKNOWN;
	self->followState ();
	return LV2_STATE_SUCCESS;
}

const void* extensionData (const char* uri)
{
	static const LV2_State_Interface stateInterface{saveState, restoreState};
	if (!std::strcmp (uri, LV2_STATE__interface))
		return &stateInterface;
	return nullptr;
}

const LV2_Descriptor descriptor{kPluginUri, instantiate, connectPort, activate,
                                run,        deactivate,  cleanup,     extensionData};

} // namespace
} // namespace NQ::Lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
	return index == 0 ? &NQ::Lv2::descriptor : nullptr;
}
