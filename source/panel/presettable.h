//------------------------------------------------------------------------
// The factory preset table's text (presets/factory-presets.tsv) as rows:
// read by the plug-in, which carries the table compiled in, and by the
// tools that make the VST 3 and LV2 preset files from the same file.
//------------------------------------------------------------------------
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NQ
{

/** One row of the preset table: a name, what the preset is for, and a value
    in plain units for each parameter title of the table's header. */
struct PresetTableRow
{
	int line{0};
	std::string name;
	std::string purpose;
	std::vector<std::pair<std::string, std::string>> values;
};

/** What is wrong with a table: the line (0 for the table as a whole) and why. */
struct PresetTableError
{
	int line{0};
	std::string message;
};

/** Reads a tab-separated table: a header "Name, <parameter titles>, For",
    then one row per preset; lines starting with # are comments. False with
    the first fault in error for a malformed table. */
bool parsePresetTable (std::string_view text, std::vector<PresetTableRow>& rows, PresetTableError& error);

} // namespace NQ
