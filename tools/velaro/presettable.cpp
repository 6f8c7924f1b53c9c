/*
 * Reads a whole table file into memory and passes it to NQ::parsePresetTable, so the caller gets
 * the parsed rows or a ToolError: kExitInput if the file can't be opened, kExitParameter if the
 * parser rejects its text.
 */
#include "presettable.h"
#include "errors.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace velaro
{

std::vector<PresetRow> readPresetTable (const std::string& path)
{
	// With an error code, a failed lookup counts as no file instead of throwing a
	// filesystem_error.
	std::error_code ec;
	if (!std::filesystem::is_regular_file (path, ec))
		throw ToolError (kExitInput, "no such preset table: " + path);
	std::ifstream file (path, std::ios::binary);
	if (!file)
		throw ToolError (kExitInput, "cannot read " + path);
	const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());

	std::vector<PresetRow> rows;
	NQ::PresetTableError error;
	if (!NQ::parsePresetTable (text, rows, error))
		throw ToolError (kExitParameter,
		                 error.line > 0 ? path + " line " + std::to_string (error.line) + ": " + error.message
		                                : path + ": " + error.message);
	return rows;
}

} // namespace velaro
