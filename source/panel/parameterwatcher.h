//------------------------------------------------------------------------
// Calls back when any of some parameters changes: the SDK's dependency
// mechanism, through which the editor's own controls follow the host too.
//------------------------------------------------------------------------
#pragma once

#include "base/source/fobject.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <functional>
#include <vector>

namespace NQ
{

class ParameterWatcher : public Steinberg::FObject
{
public:
	ParameterWatcher (Steinberg::Vst::EditController* controller, std::vector<Steinberg::Vst::ParamID> ids,
	                  std::function<void ()> onChange)
	    : controller (controller), ids (std::move (ids)), onChange (std::move (onChange))
	{
		for (auto id : this->ids)
			if (auto* p = controller ? controller->getParameterObject (id) : nullptr)
				p->addDependent (this);
	}
	/** Stops the calls and lets go of the parameters; also when the owner goes. */
	void stop ()
	{
		onChange = nullptr;
		for (auto id : ids)
			if (auto* p = controller ? controller->getParameterObject (id) : nullptr)
				p->removeDependent (this);
		ids.clear ();
	}
	void PLUGIN_API update (Steinberg::FUnknown*, Steinberg::int32 message) override
	{
		if (onChange && message == IDependent::kChanged)
			onChange ();
	}

private:
	Steinberg::Vst::EditController* controller;
	std::vector<Steinberg::Vst::ParamID> ids;
	std::function<void ()> onChange;
};

} // namespace NQ
