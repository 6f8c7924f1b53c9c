#include "plugcontroller.h"
#include "decaydisplay.h"
#include "plugaboutcontroller.h"
#include "plugparameters.h"
#include "plugparamtable.h"
#include "plugstate.h"
#include "resizegrip.h"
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
	if (!display && std::strcmp (name, "ResizeGrip") != 0)
		return nullptr;
	CPoint origin, size;
	const std::string* o = attributes.getAttributeValue ("origin");
	const std::string* s = attributes.getAttributeValue ("size");
	if (!o || !s || !UIAttributes::stringToPoint (*o, origin) || !UIAttributes::stringToPoint (*s, size))
		return nullptr;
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
