//------------------------------------------------------------------------
// PlugController: the edit controller with the nine parameters.
//------------------------------------------------------------------------
#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace NQ
{

class PlugController : public Steinberg::Vst::EditController
{
public:
	static Steinberg::FUnknown* createInstance (void* /*context*/);

	Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* stream) SMTG_OVERRIDE;
};

} // namespace NQ
