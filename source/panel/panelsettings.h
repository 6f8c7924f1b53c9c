//------------------------------------------------------------------------
// What the editor remembers of its own, apart from the sound: kept in the
// controller's state (IEditController::getState/setState), so a project
// reopens the panel as it was left. The processor's state never holds it.
//------------------------------------------------------------------------
#pragma once

#include "plugids.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

#include <string>

namespace NQ
{

struct PanelSettings
{
	/** Loading a preset leaves Mix as it is (a hall on a send stays at 100 %). */
	bool keepMix{false};
	/** The editor's size against its design size. */
	double editorZoom{1.0};
	/** The preset loaded last and its sound (the eight sound parameters'
	    values), so that a project saved after edits reopens as that preset,
	    changed. No name: none loaded yet. */
	std::string presetName;
	double presetSound[kNumEngineParams]{};

	bool operator== (const PanelSettings&) const = default;
};

/** "NQPN", version 2, flags (bit 0: keep Mix), zoom, the last preset's
    sound and name (its UTF-8 length first), little-endian. */
Steinberg::tresult writePanelSettings (Steinberg::IBStream* stream, const PanelSettings& settings);

/** Reads what writePanelSettings wrote, and version 1 (flags and zoom, 20
    bytes). Nothing at all gives the defaults; anything short, of another
    version or out of range gives the defaults and kResultFalse. */
Steinberg::tresult readPanelSettings (Steinberg::IBStream* stream, PanelSettings& settings);

} // namespace NQ
