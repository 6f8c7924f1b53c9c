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

	/** Adds Bypass and the eight continuous parameters, in id order. */
	Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
	/** Follows the processor's state stream; all or nothing. */
	Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* stream) SMTG_OVERRIDE;

private:
	void addParameters ();
};

} // namespace NQ
