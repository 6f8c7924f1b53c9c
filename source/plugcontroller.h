//------------------------------------------------------------------------
// PlugController: the edit controller with the nine parameters.
//------------------------------------------------------------------------
#pragma once

#include "panelsettings.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vstgui/plugin-bindings/vst3editor.h"

namespace NQ
{

class PlugController : public Steinberg::Vst::EditController, public VSTGUI::VST3EditorDelegate
{
public:
	static Steinberg::FUnknown* createInstance (void* /*context*/);

	/** Adds Bypass and the eight continuous parameters, in id order. */
	Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
	/** Follows the processor's state stream; all or nothing. */
	Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* stream) SMTG_OVERRIDE;
	/** The editor from "plug.uidesc", for the view name "editor" only. */
	Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) SMTG_OVERRIDE;
	/** The panel's own settings (not the sound's): see PanelSettings. */
	Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) SMTG_OVERRIDE;

	const PanelSettings& panelSettings () const { return panel; }
	void setKeepMix (bool state) { panel.keepMix = state; }

	/** The decay display ("DecayDisplay") and the resize grip ("ResizeGrip"). */
	VSTGUI::CView* createCustomView (VSTGUI::UTF8StringPtr name, const VSTGUI::UIAttributes& attributes,
	                                 const VSTGUI::IUIDescription* description,
	                                 VSTGUI::VST3Editor* editor) override;
	/** The about area's controller, for "AboutController" only. */
	VSTGUI::IController* createSubController (VSTGUI::UTF8StringPtr name,
	                                          const VSTGUI::IUIDescription* description,
	                                          VSTGUI::VST3Editor* editor) override;

	void onZoomChanged (VSTGUI::VST3Editor* editor, double zoomFactor) override;

private:
	void addParameters ();

	PanelSettings panel;
};

} // namespace NQ
