//------------------------------------------------------------------------
// Host-side parameter change queues for ProcessData. Storage is reserved
// up front so that handing changes to process() allocates nothing.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include <vector>

namespace hostkit
{

// One parameter's points for a block, kept in the order they were added. Nothing sorts them by
// offset, so the caller has to add them in rising sample order.
class ParamQueue : public Steinberg::Vst::IParamValueQueue
{
public:
	// Room for 64 points means that adding up to that many does not allocate.
	explicit ParamQueue (Steinberg::Vst::ParamID id = 0) : paramId (id) { points.reserve (64); }
	virtual ~ParamQueue () = default;

	// Makes the queue ready for another parameter. Clearing a vector keeps its capacity, so a
	// reused queue still has its reserved room.
	void reset (Steinberg::Vst::ParamID id)
	{
		paramId = id;
		points.clear ();
	}

	Steinberg::Vst::ParamID PLUGIN_API getParameterId () SMTG_OVERRIDE { return paramId; }
	Steinberg::int32 PLUGIN_API getPointCount () SMTG_OVERRIDE
	{
		return static_cast<Steinberg::int32> (points.size ());
	}
	Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
	                                        Steinberg::Vst::ParamValue& value) SMTG_OVERRIDE
	{
		// An index out of range leaves both output arguments untouched.
		if (index < 0 || index >= getPointCount ())
			return Steinberg::kResultFalse;
		sampleOffset = points[static_cast<size_t> (index)].offset;
		value = points[static_cast<size_t> (index)].value;
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
	                                        Steinberg::int32& index) SMTG_OVERRIDE
	{
		// Taken before the append, so it is the new point's own position: the third point gets
		// index 2.
		index = getPointCount ();
		points.push_back ({sampleOffset, value});
		return Steinberg::kResultOk;
	}

	// Lives inside ParamChanges, which owns it; no reference counting.
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) SMTG_OVERRIDE
	{
		*obj = nullptr;
		return Steinberg::kNoInterface;
	}
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return 1; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return 1; }

private:
	struct Point
	{
		Steinberg::int32 offset;
		Steinberg::Vst::ParamValue value;
	};
	Steinberg::Vst::ParamID paramId;
	std::vector<Point> points;
};

// A pool of queues of which only the first used ones are live. Queues beyond that stay
// constructed, with their storage, for later blocks.
class ParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
	explicit ParamChanges (size_t capacity = 32) : queues (capacity) {}
	virtual ~ParamChanges () = default;

	// Only the count goes back to zero; old points stay in their queues until newQueue resets each
	// one on its next use.
	void clear () { used = 0; }
	/** Appends one point for id (to its queue, created if needed). */
	void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 offset = 0)
	{
		Steinberg::int32 index = 0;
		queueFor (id).addPoint (offset, value, index);
	}
	/** A queue with no points, as some hosts send. */
	void addEmptyQueue (Steinberg::Vst::ParamID id) { newQueue (id); }

	Steinberg::int32 PLUGIN_API getParameterCount () SMTG_OVERRIDE
	{
		return static_cast<Steinberg::int32> (used);
	}
	// The pointer refers into the vector, so it holds only until the pool has to grow.
	Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) SMTG_OVERRIDE
	{
		if (index < 0 || static_cast<size_t> (index) >= used)
			return nullptr;
		return &queues[static_cast<size_t> (index)];
	}
	Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
	                                                               Steinberg::int32& index) SMTG_OVERRIDE
	{
		index = static_cast<Steinberg::int32> (used);
		return &queueFor (id);
	}

	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) SMTG_OVERRIDE
	{
		*obj = nullptr;
		return Steinberg::kNoInterface;
	}
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return 1; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return 1; }

private:
	// Takes the next queue of the pool without looking for one that already has this id. With the
	// default capacity, the 33rd queue makes the vector grow, which allocates and relocates the
	// queues, so pointers handed out before are then invalid.
	ParamQueue& newQueue (Steinberg::Vst::ParamID id)
	{
		if (used == queues.size ())
			queues.emplace_back ();
		ParamQueue& q = queues[used++];
		q.reset (id);
		return q;
	}
	// A linear search over the live queues, which keeps points for the same id together. If an
	// empty queue was added for the id, the next point lands in that one.
	ParamQueue& queueFor (Steinberg::Vst::ParamID id)
	{
		for (size_t i = 0; i < used; ++i)
			if (queues[i].getParameterId () == id)
				return queues[i];
		return newQueue (id);
	}

	std::vector<ParamQueue> queues;
	size_t used{0};
};

} // namespace hostkit
