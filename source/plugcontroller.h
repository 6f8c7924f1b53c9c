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
	/** Follows host automation and the host's own preset menu: a value that
	    makes the settings equal a preset makes it the one loaded last. */
	Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID tag,
	                                                  Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;

	//--- the preset bar
	/** Which edition's panel this is: where it saves presets. */
	enum class Edition
	{
		Vst3,
		Lv2
	};
	void setEdition (Edition edition);
	Edition edition () const { return panelEdition; }
	/** The factory presets, then the user's of both formats (read from the
	    folders when first asked for). */
	const std::vector<PresetEntry>& availablePresets () { return presets.entries (); }
	/** Reads the preset folders again (always, or only when one changed). */
	void refreshPresets () { presets.refresh (); }
	bool refreshPresetsIfChanged () { return presets.refreshIfChanged (); }
	/** Brings every parameter the preset changes to its value as edits of the
	    user's (one group where the host offers IComponentHandler2), Bypass
	    and, with keep Mix, Mix excepted; false with a short reason. */
	bool loadPreset (const PresetEntry& entry, std::string& why);
	/** The next (+1) or previous (-1) preset after the current one, round. */
	bool stepPreset (int direction, std::string& why);
	/** The settings as a new preset of the user's in the edition's own format,
	    which becomes the current one. */
	bool saveUserPreset (const std::string& name, std::string& why);

	/** What the preset bar says: the preset whose sound the settings equal
	    (the eight sound parameters' values, as exactly as a host carries
	    them: a double, or a 32-bit float normalized or in the parameter's
	    unit; Mix too unless keep Mix is on), whoever set them; otherwise the
	    preset loaded last, changed. "Default" before any. entry: the listed
	    preset meant, or -1. */
	struct PresetStatus
	{
		std::string name;
		bool modified{false};
		int entry{-1};
	};
	PresetStatus presetStatus ();
	/** Where the user's presets are (tests point them elsewhere). */
	void setPresetFolders (const PresetFolders& folders) { presets.setFolders (folders); }
	const PresetFolders& presetFolders () const { return presets.folders (); }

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
	/** Whether the settings equal a preset's sound, as exactly as hosts carry a value. */
	bool soundsLike (const PlugState& state);
	bool isDefaultSound ();
	void remember (const std::string& name, const PlugState& state);
	PlugState lastSound () const;
	/** Makes a preset the settings equal the one loaded last. */
	void followValues ();

	PanelSettings panel;
	PresetList presets;
	Edition panelEdition{Edition::Vst3};
	/** Set while values arrive in a batch (a restore, a preset loading): the
	    settings are compared once they are all there. */
	bool inBatch{false};
};

} // namespace NQ
