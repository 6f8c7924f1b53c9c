#include "plugcontroller.h"
#include "panel/decaydisplay.h"
#include "panel/factorypresets.h"
#include "panel/lv2presetfile.h"
#include "panel/presetbar.h"
#include "panel/resizegrip.h"
#include "plugaboutcontroller.h"
#include "plugparameters.h"
#include "plugparamtable.h"
#include "plugstate.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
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
	inBatch = true;
	setParamNormalized (kBypassId, record.bypass ? 1.0 : 0.0);
	for (int i = 0; i < kNumEngineParams; ++i)
	{
		const double value = record.normValue[i];
		setParamNormalized (static_cast<ParamID> (kLevelId + i),
		                    std::isnan (value) ? kParamTable[kLevelId + i].startNorm : value);
	}
	inBatch = false;
	followValues ();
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

tresult PLUGIN_API PlugController::setParamNormalized (ParamID tag, ParamValue value)
{
	const tresult result = EditController::setParamNormalized (tag, value);
	if (!inBatch && tag != kBypassId)
		followValues ();
	return result;
}

void PlugController::setEdition (Edition e)
{
	panelEdition = e;
	presets.setPreferred (e == Edition::Lv2 ? PresetEntry::Source::Lv2 : PresetEntry::Source::Vst3);
}

bool PlugController::soundsLike (const PlugState& state)
{
	for (ParamID id = kLevelId; id < kNumParams; ++id)
	{
		if (id == kMixId && panel.keepMix)
			continue;
		const double preset = PresetLibrary::presetValue (state, id);
		const double current = getParamNormalized (id);
		if (preset == current)
			continue;
		// Hosts carry values as 32-bit floats: LV2 ports and Ardour's VST 3
		// host in the parameter's unit, others normalized. A value that comes
		// back through either is the same setting.
		Parameter* p = getParameterObject (id);
		const bool sameFloat = static_cast<float> (preset) == static_cast<float> (current);
		const bool samePlain =
		    p && static_cast<float> (p->toPlain (preset)) == static_cast<float> (p->toPlain (current));
		if (!sameFloat && !samePlain)
			return false;
	}
	return true;
}

bool PlugController::isDefaultSound ()
{
	// The processor's start values, or the parameters' defaults (a new
	// controller's, and the LV2 ports').
	PlugState defaults = PlugState::startValues ();
	if (soundsLike (defaults))
		return true;
	for (ParamID id = kLevelId; id < kNumParams; ++id)
		if (Parameter* p = getParameterObject (id))
			defaults.normValue[id - kLevelId] = p->getInfo ().defaultNormalizedValue;
	return soundsLike (defaults);
}

PlugState PlugController::lastSound () const
{
	PlugState state = PlugState::startValues ();
	std::copy (std::begin (panel.presetSound), std::end (panel.presetSound), state.normValue);
	return state;
}

void PlugController::remember (const std::string& name, const PlugState& state)
{
	panel.presetName = name;
	for (ParamID id = kLevelId; id < kNumParams; ++id)
		panel.presetSound[id - kLevelId] = PresetLibrary::presetValue (state, id);
}

void PlugController::followValues ()
{
	if (!panel.presetName.empty () && soundsLike (lastSound ()))
		return;
	// The folders are read only for the panel; before it has opened, the
	// presets the plug-in carries are all it knows.
	if (presets.isRead ())
	{
		for (const PresetEntry& e : presets.entries ())
			if (soundsLike (e.state))
				return remember (e.name, e.state);
	}
	else
	{
		for (const FactoryPreset& f : factoryPresets ())
			if (soundsLike (f.state))
				return remember (f.name, f.state);
	}
	if (isDefaultSound ())
		remember ({}, PlugState::startValues ());
}

PlugController::PresetStatus PlugController::presetStatus ()
{
	const auto& list = presets.entries ();
	const auto indexOf = [&] (const std::string& name, const PlugState& sound) -> int
	{
		for (size_t i = 0; i < list.size (); ++i)
			if (list[i].name == name && PresetLibrary::sameSound (list[i].state, sound))
				return static_cast<int> (i);
		return -1;
	};
	const bool loaded = !panel.presetName.empty ();
	if (loaded && soundsLike (lastSound ()))
		return {panel.presetName, false, indexOf (panel.presetName, lastSound ())};
	for (size_t i = 0; i < list.size (); ++i)
		if (soundsLike (list[i].state))
			return {list[i].name, false, static_cast<int> (i)};
	if (isDefaultSound ())
		return {"Default", false, -1};
	if (!loaded)
		return {"Default", true, -1};
	return {panel.presetName, true, indexOf (panel.presetName, lastSound ())};
}

bool PlugController::loadPreset (const PresetEntry& listed, std::string& why)
{
	// A copy: the list may be read again while the values move.
	const PresetEntry entry = listed;
	PlugState state;
	if (!PresetLibrary::reload (entry, state, why))
		return false;
	// One undo step in hosts that group edits.
	FUnknownPtr<IComponentHandler2> group (componentHandler);
	if (group)
		group->startGroupEdit ();
	inBatch = true;
	for (ParamID id = kLevelId; id < kNumParams; ++id)
	{
		if (id == kMixId && panel.keepMix)
			continue;
		const double value = PresetLibrary::presetValue (state, id);
		if (value == getParamNormalized (id))
			continue;
		beginEdit (id);
		setParamNormalized (id, value);
		performEdit (id, getParamNormalized (id));
		endEdit (id);
	}
	inBatch = false;
	if (group)
		group->finishGroupEdit ();
	remember (entry.name, state);
	return true;
}

bool PlugController::stepPreset (int direction, std::string& why)
{
	const auto& all = presets.entries ();
	if (all.empty ())
	{
		why = "no presets found";
		return false;
	}
	const auto n = static_cast<int> (all.size ());
	int at = presetStatus ().entry;
	if (at < 0)
		for (int i = 0; i < n && at < 0; ++i)
			if (all[static_cast<size_t> (i)].name == panel.presetName)
				at = i;
	const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + (direction > 0 ? 1 : -1) + n) % n;
	// Loading reads the folders again only when asked to; the entry is copied first.
	const PresetEntry entry = all[static_cast<size_t> (next)];
	return loadPreset (entry, why);
}

bool PlugController::saveUserPreset (const std::string& name, std::string& why)
{
	if (!PresetLibrary::isValidName (name, why))
		return false;
	PlugState state = PlugState::startValues ();
	state.bypass = getParamNormalized (kBypassId) > 0.5;
	for (int i = 0; i < kNumEngineParams; ++i)
		state.normValue[i] = getParamNormalized (static_cast<ParamID> (kLevelId + i));
	std::string where;
	const bool saved = panelEdition == Edition::Lv2
	                       ? Lv2Presets::write (presets.folders ().lv2, name, state, where, why)
	                       : PresetLibrary::write (presets.folders ().vst3, name, state, where, why);
	if (!saved)
		return false;
	remember (name, state);
	presets.refresh ();
	return true;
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
		CFontRef heading = description->getFont ("section");
		look.headingFont = heading ? heading : look.font.get ();
		// The menu's measures: from the description, where it gives them.
		for (const auto& [key, value] :
		     {std::pair{"menu-width", &look.menuWidth}, std::pair{"menu-row-height", &look.menuRowHeight},
		      std::pair{"menu-margin", &look.menuMargin}})
		{
			double number = 0.;
			if (const std::string* text = attributes.getAttributeValue (key);
			    text && UIAttributes::stringToDouble (*text, number) && number > 0. && number < 2000.)
				*value = number;
		}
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
