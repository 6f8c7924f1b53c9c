//------------------------------------------------------------------------
// PlugController: the edit controller with the nine parameters.
//------------------------------------------------------------------------
#pragma once

#include "panel/panelsettings.h"
#include "panel/presetlibrary.h"
#include "plugstate.h"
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

	//--- the preset bar
	/** The factory presets of the bundle, then the user's. */
	std::vector<PresetEntry> availablePresets () const;
	/** Brings every parameter the preset changes to its value as edits of the
	    user's (one group where the host offers IComponentHandler2), Bypass
	    and, with keep Mix, Mix excepted; false with a short reason. */
	bool loadPreset (const PresetEntry& entry, std::string& why);
	/** The next (+1) or previous (-1) preset after the current one, round. */
	bool stepPreset (int direction, std::string& why);
	/** The settings as a new preset of the user's, which becomes the current one. */
	bool saveUserPreset (const std::string& name, std::string& why);
	/** The current preset's name ("Default" before any), and whether the
	    settings have moved away from it since. */
	std::string presetName () const;
	const std::string& currentPresetPath () const { return currentPreset.path; }
	bool presetModified ();
	/** Where the user's presets go (tests point it elsewhere). */
	void setUserPresetFolder (const std::string& folder) { userPresets = folder; }
	const std::string& userPresetFolder () const { return userPresets; }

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
	PresetEntry currentPreset;
	PlugState currentPresetState{PlugState::startValues ()};
	std::string userPresets{PresetLibrary::userFolder ()};
};

} // namespace NQ
