//------------------------------------------------------------------------
// A host's component handler that keeps every edit the controller reports.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include <string>
#include <vector>

// One recorded handler call. Only kPerform carries a meaningful value; group events store 0 for
// the id as well.
struct EditEvent
{
	enum Kind
	{
		kBegin,
		kPerform,
		kEnd,
		kGroupStart,
		kGroupEnd
	};
	Kind kind;
	Steinberg::Vst::ParamID id;
	double value;
};

/** With offersGroups, it is also an IComponentHandler2 and records group
    edits as "[" and "]". */
class EditRecorder : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2
{
public:
	// Read on each queryInterface call, so set it before the controller asks for the group
	// interface. The group methods themselves record whether it is set or not.
	bool offersGroups{false};

	Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override
	{
		return Steinberg::kResultFalse;
	}
	Steinberg::tresult PLUGIN_API startGroupEdit () override
	{
		events.push_back ({EditEvent::kGroupStart, 0, 0.});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API finishGroupEdit () override
	{
		events.push_back ({EditEvent::kGroupEnd, 0, 0.});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override
	{
		events.push_back ({EditEvent::kBegin, id, 0.});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id,
	                                           Steinberg::Vst::ParamValue value) override
	{
		events.push_back ({EditEvent::kPerform, id, value});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override
	{
		events.push_back ({EditEvent::kEnd, id, 0.});
		return Steinberg::kResultOk;
	}
	// Accepted but not recorded, like setDirty and requestOpenEditor, so such calls leave no trace
	// in summary().
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override
	{
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
	{
		// Both bases derive from FUnknown, so a direct cast to it would be ambiguous; the route
		// through IComponentHandler picks one. The macro returns on a match, otherwise control
		// falls to the next test.
		QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
		if (offersGroups)
		{
			// With the flag off, a request for this interface ends in kNoInterface and a null
			// pointer, as with a host that has no group edits.
			QUERY_INTERFACE (iid, obj, Steinberg::Vst::IComponentHandler2::iid,
			                 Steinberg::Vst::IComponentHandler2)
		}
		QUERY_INTERFACE (iid, obj, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
		*obj = nullptr;
		return Steinberg::kNoInterface;
	}
	// Lives on the test's stack; the controller's references do not own it.
	Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
	Steinberg::uint32 PLUGIN_API release () override { return 1; }

	/** "b2 p2=0.5 e2": the events in order, values to six places. */
	std::string summary () const
	{
		std::string s;
		for (const auto& e : events)
		{
			// The separator goes before an entry, so the text has no trailing space.
			if (!s.empty ())
				s += ' ';
			// Group marks carry no id: a grouped edit reads "[ b2 p2=0.5 e2 ]".
			if (e.kind == EditEvent::kGroupStart || e.kind == EditEvent::kGroupEnd)
			{
				s += e.kind == EditEvent::kGroupStart ? '[' : ']';
				continue;
			}
			s += e.kind == EditEvent::kBegin ? 'b' : e.kind == EditEvent::kEnd ? 'e' : 'p';
			s += std::to_string (e.id);
			if (e.kind == EditEvent::kPerform)
			{
				char v[32];
				// Six significant digits, without trailing zeros: 0.123456789 gives "=0.123457".
				std::snprintf (v, sizeof (v), "=%.6g", e.value);
				s += v;
			}
		}
		return s;
	}

	// In call order. Nothing here empties it, so a test that wants only later edits clears it
	// first.
	std::vector<EditEvent> events;
};
