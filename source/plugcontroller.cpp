#include "plugcontroller.h"
#include "panel/decaydisplay.h"
#include "panel/presetbar.h"
#include "panel/resizegrip.h"
#include "plugaboutcontroller.h"
#include "plugparameters.h"
#include "plugparamtable.h"
#include "plugstate.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace NQ
{

using namespace Steinberg;
using namespace Steinberg::Vst;

FUnknown* PlugController::createInstance (void*)
{
	auto* c = new (std::nothrow) PlugController;
	return c ? static_cast<IEditController*> (c) : nullptr;
}

tresult PLUGIN_API PlugController::initialize (FUnknown* context)
{
	// The base refuses a second initialize without terminate; the parameters are
	// there already then. Without a host context the base does not refuse, so the
	// container is checked too: a second set would publish every id twice.
	if (EditController::initialize (context) == kResultOk && parameters.getParameterCount () == 0)
		addParameters ();
	return kResultOk;
}

void PlugController::addParameters ()
{
	// Added in id order, so that the container's index equals the id.
	for (const ParamDef& def : kParamTable)
		parameters.addParameter (makeParameter (def));
}

tresult PLUGIN_API PlugController::setComponentState (IBStream* stream)
{
	PlugState record;
	const tresult result = readState (stream, record);
	if (result != kResultOk)
		return result;

	// The host is restoring, so nothing is reported back to it as an edit.
	// A stored value that is not a number shows as the start value, which is
	// also what the processor plays for it.
	setParamNormalized (kBypassId, record.bypass ? 1.0 : 0.0);
	for (int i = 0; i < kNumEngineParams; ++i)
	{
		const double value = record.normValue[i];
		setParamNormalized (static_cast<ParamID> (kLevelId + i),
		                    std::isnan (value) ? kParamTable[kLevelId + i].startNorm : value);
	}
	return kResultOk;
}

IPlugView* PLUGIN_API PlugController::createView (FIDString name)
{
	if (!name || std::strcmp (name, ViewType::kEditor) != 0)
		return nullptr;
	setKnobMode (kLinearMode);
	auto* editor = new (std::nothrow) VSTGUI::VST3Editor (this, "view", "plug.uidesc");
	// A damaged or missing description gives the host no editor rather than an
	// empty window; the host then offers its own parameter list.
	if (editor && !editor->isValid ())
	{
		editor->release ();
		return nullptr;
	}
	// Reopens at the size it was left at; one the editor does not offer is ignored.
	if (editor)
		editor->setZoomFactor (panel.editorZoom);
	return editor;
}

tresult PLUGIN_API PlugController::setState (IBStream* state)
{
	return readPanelSettings (state, panel);
}

tresult PLUGIN_API PlugController::getState (IBStream* state)
{
	return writePanelSettings (state, panel);
}

std::vector<PresetEntry> PlugController::availablePresets () const
{
	return PresetLibrary::scan (PresetLibrary::factoryFolder (), userPresets);
}

bool PlugController::loadPreset (const PresetEntry& entry, std::string& why)
{
	PlugState state;
	if (!PresetLibrary::read (entry.path, state, why))
		return false;
	// One undo step in hosts that group edits.
	FUnknownPtr<IComponentHandler2> group (componentHandler);
	if (group)
		group->startGroupEdit ();
	for (int i = 0; i < kNumEngineParams; ++i)
	{
		const auto id = static_cast<ParamID> (kLevelId + i);
		if (id == kMixId && panel.keepMix)
			continue;
		const double stored = state.normValue[i];
		const double value = std::isnan (stored) ? kParamTable[id].startNorm : std::clamp (stored, 0.0, 1.0);
		if (value == getParamNormalized (id))
			continue;
		beginEdit (id);
		setParamNormalized (id, value);
		performEdit (id, getParamNormalized (id));
		endEdit (id);
	}
	if (group)
		group->finishGroupEdit ();
	currentPreset = entry;
	currentPresetState = state;
	return true;
}

bool PlugController::stepPreset (int direction, std::string& why)
{
	const auto all = availablePresets ();
	if (all.empty ())
	{
		why = "no presets found";
		return false;
	}
	const auto it = std::find (all.begin (), all.end (), currentPreset);
	const auto n = static_cast<std::ptrdiff_t> (all.size ());
	std::ptrdiff_t next = direction > 0 ? 0 : n - 1;
	if (it != all.end ())
		next = ((it - all.begin ()) + (direction > 0 ? 1 : -1) + n) % n;
	return loadPreset (all[static_cast<size_t> (next)], why);
}

bool PlugController::saveUserPreset (const std::string& name, std::string& why)
{
	PlugState state = PlugState::startValues ();
	state.bypass = getParamNormalized (kBypassId) > 0.5;
	for (int i = 0; i < kNumEngineParams; ++i)
		state.normValue[i] = getParamNormalized (static_cast<ParamID> (kLevelId + i));
	std::string path;
	if (!PresetLibrary::write (userPresets, name, state, path, why))
		return false;
	currentPreset = {name, path, false};
	currentPresetState = state;
	return true;
}

std::string PlugController::presetName () const
{
	return currentPreset.name.empty () ? "Default" : currentPreset.name;
}

bool PlugController::presetModified ()
{
	for (int i = 0; i < kNumEngineParams; ++i)
	{
		const auto id = static_cast<ParamID> (kLevelId + i);
		if (id == kMixId && panel.keepMix)
			continue;
		const double stored = currentPresetState.normValue[i];
		const double value = std::isnan (stored) ? kParamTable[id].startNorm : std::clamp (stored, 0.0, 1.0);
		// The display's own rounding: a value typed back as shown is no change.
		if (std::abs (getParamNormalized (id) - value) > 1e-6)
			return true;
	}
	return false;
}

void PlugController::onZoomChanged (VSTGUI::VST3Editor* /*editor*/, double zoomFactor)
{
	panel.editorZoom = zoomFactor;
}

VSTGUI::IController* PlugController::createSubController (VSTGUI::UTF8StringPtr name,
                                                          const VSTGUI::IUIDescription* /*description*/,
                                                          VSTGUI::VST3Editor* /*editor*/)
{
	if (name && std::strcmp (name, "AboutController") == 0)
		return new (std::nothrow) PlugAboutController<PlugController>;
	return nullptr;
}

VSTGUI::CView* PlugController::createCustomView (VSTGUI::UTF8StringPtr name,
                                                 const VSTGUI::UIAttributes& attributes,
                                                 const VSTGUI::IUIDescription* description,
                                                 VSTGUI::VST3Editor* /*editor*/)
{
	using namespace VSTGUI;
	if (!name || !description)
		return nullptr;
	const bool display = std::strcmp (name, "DecayDisplay") == 0;
	const bool presetBar = std::strcmp (name, "PresetBar") == 0;
	if (!display && !presetBar && std::strcmp (name, "ResizeGrip") != 0)
		return nullptr;
	CPoint origin, size;
	const std::string* o = attributes.getAttributeValue ("origin");
	const std::string* s = attributes.getAttributeValue ("size");
	if (!o || !s || !UIAttributes::stringToPoint (*o, origin) || !UIAttributes::stringToPoint (*s, size))
		return nullptr;
	if (presetBar)
	{
		PresetBar::Look look;
		description->getColor ("text", look.text);
		description->getColor ("dim", look.dim);
		description->getColor ("accent", look.accent);
		description->getColor ("field", look.field);
		description->getColor ("panel-frame", look.frame);
		description->getColor ("panel-top", look.panel);
		CFontRef font = description->getFont ("label");
		look.font = font ? font : getNormalFont ();
		return new (std::nothrow) PresetBar (CRect (origin, size), this, look);
	}
	if (!display)
	{
		CColor grip (138, 147, 163);
		description->getColor ("dim", grip);
		return new (std::nothrow) ResizeGrip (CRect (origin, size), grip);
	}
	// The look comes from the description's own colours and fonts.
	DecayDisplay::Colors colors;
	description->getColor ("accent", colors.curve);
	description->getColor ("panel-frame", colors.grid);
	description->getColor ("dim", colors.text);
	if (description->getColor ("dim", colors.input))
		colors.input.alpha = 110;
	CFontRef axis = description->getFont ("axis");
	CFontRef title = description->getFont ("section");
	return new (std::nothrow) DecayDisplay (CRect (origin, size), this, colors,
	                                        axis ? axis : getNormalFont (), title ? title : getNormalFont ());
}

} // namespace NQ
