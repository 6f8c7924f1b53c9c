//------------------------------------------------------------------------
// The factory presets, carried inside the plug-in: the preset table
// (presets/factory-presets.tsv) is compiled in and read by the parameters
// themselves, as the controller reads typed text. So both editions list
// the same thirteen on every platform, however the bundle was installed,
// with exactly the values of the preset files the build makes of the table.
//------------------------------------------------------------------------
#pragma once

#include "plugstate.h"

#include <string>
#include <vector>

namespace NQ
{

struct FactoryPreset
{
	std::string name;
	/** What the preset is for, in a few words. */
	std::string purpose;
	/** The processor's state for the preset: Bypass off, the row's values. */
	PlugState state;
};

/** The table's presets in its order; read once. */
const std::vector<FactoryPreset>& factoryPresets ();

} // namespace NQ
