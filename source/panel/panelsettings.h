//------------------------------------------------------------------------
// What the editor remembers of its own, apart from the sound: kept in the
// controller's state (IEditController::getState/setState), so a project
// reopens the panel as it was left. The processor's state never holds it.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace NQ
{

struct PanelSettings
{
	/** Loading a preset leaves Mix as it is (a hall on a send stays at 100 %). */
	bool keepMix{false};
	/** The editor's size against its design size. */
	double editorZoom{1.0};

	bool operator== (const PanelSettings&) const = default;
};

/** "NQPN", version 1, flags (bit 0: keep Mix), zoom: 20 bytes, little-endian. */
Steinberg::tresult writePanelSettings (Steinberg::IBStream* stream, const PanelSettings& settings);

/** Reads what writePanelSettings wrote. Nothing at all gives the defaults;
    anything short, of another version or out of range gives the defaults
    and kResultFalse. */
Steinberg::tresult readPanelSettings (Steinberg::IBStream* stream, PanelSettings& settings);

} // namespace NQ
