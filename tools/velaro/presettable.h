//------------------------------------------------------------------------
// The factory preset table (presets/factory-presets.tsv) as rows: read by
// the tool that makes the VST 3 presets and by the LV2 bundle's generator.
//------------------------------------------------------------------------
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velaro
{

/** One row of the preset table: a name, what the preset is for, and a value
    in plain units for each parameter title of the table's header. */
struct PresetRow
{
	int line{0};
	std::string name;
	std::string purpose;
	std::vector<std::pair<std::string, std::string>> values;
};

/** Reads a tab-separated table: a header "Name, <parameter titles>, For",
    then one row per preset; lines starting with # are comments. Throws
    ToolError naming the line for a malformed table. */
std::vector<PresetRow> readPresetTable (const std::string& path);

} // namespace velaro
