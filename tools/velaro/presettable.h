//------------------------------------------------------------------------
// The factory preset table (presets/factory-presets.tsv) as rows: read by
// the tool that makes the VST 3 presets and by the LV2 bundle's generator,
// with the same reader the plug-in uses for the table it carries.
//------------------------------------------------------------------------
#pragma once

#include "panel/presettable.h"

#include <string>
#include <vector>

namespace velaro
{

using PresetRow = NQ::PresetTableRow;

/** Reads the table file. Throws ToolError naming the line for a malformed
    table, and for a file that is missing or unreadable. */
std::vector<PresetRow> readPresetTable (const std::string& path);

} // namespace velaro
