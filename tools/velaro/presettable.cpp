#include "presettable.h"
#include "errors.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace velaro
{

namespace fs = std::filesystem;

namespace
{

std::string trim (const std::string& s)
{
	const auto first = s.find_first_not_of (" \t\r");
	if (first == std::string::npos)
		return {};
	const auto last = s.find_last_not_of (" \t\r");
	return s.substr (first, last - first + 1);
}

std::string lower (std::string s)
{
	for (char& c : s)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return s;
}

std::vector<std::string> splitTabs (const std::string& line)
{
	std::vector<std::string> fields;
	size_t start = 0;
	for (;;)
	{
		const size_t tab = line.find ('\t', start);
		fields.push_back (
		    trim (line.substr (start, tab == std::string::npos ? std::string::npos : tab - start)));
		if (tab == std::string::npos)
			return fields;
		start = tab + 1;
	}
}

/** A name that is a valid file name on every system a host runs on. */
bool isPortableName (const std::string& name)
{
	return !name.empty () && name.front () != ' ' && name.back () != ' ' &&
	       std::all_of (name.begin (), name.end (),
	                    [] (char c) {
		                    return std::isalnum (static_cast<unsigned char> (c)) || c == ' ' || c == '-' ||
		                           c == '_';
	                    });
}

} // namespace

std::vector<PresetRow> readPresetTable (const std::string& path)
{
	std::error_code ec;
	if (!fs::is_regular_file (path, ec))
		throw ToolError (kExitInput, "no such preset table: " + path);
	std::ifstream file (path);
	if (!file)
		throw ToolError (kExitInput, "cannot read " + path);

	std::vector<std::string> header;
	std::vector<PresetRow> rows;
	std::set<std::string> names;
	std::string line;
	for (int number = 1; std::getline (file, line); ++number)
	{
		if (trim (line).empty () || trim (line).front () == '#')
			continue;
		const std::vector<std::string> fields = splitTabs (line);
		const std::string at = path + " line " + std::to_string (number) + ": ";
		if (header.empty ())
		{
			if (fields.size () < 3 || lower (fields.front ()) != "name" || lower (fields.back ()) != "for")
				throw ToolError (kExitParameter, at +
				                                     "the header must be Name, the parameter titles and For, "
				                                     "separated by tabs");
			std::set<std::string> titles;
			for (size_t i = 1; i + 1 < fields.size (); ++i)
				if (fields[i].empty () || !titles.insert (lower (fields[i])).second)
					throw ToolError (kExitParameter, at + "column " + std::to_string (i + 1) +
					                                     " of the header is " +
					                                     (fields[i].empty () ? "empty" : "a repeated title"));
			header = fields;
			continue;
		}
		PresetRow row;
		row.line = number;
		row.name = fields.front ();
		if (fields.size () != header.size ())
			throw ToolError (kExitParameter,
			                 at + "preset \"" + row.name + "\" has " + std::to_string (fields.size ()) +
			                     " fields for the header's " + std::to_string (header.size ()));
		if (!isPortableName (row.name))
			throw ToolError (kExitParameter,
			                 at + "\"" + row.name +
			                     "\" is not a preset name: letters, digits, spaces, - and _ only");
		if (!names.insert (lower (row.name)).second)
			throw ToolError (kExitParameter, at + "a second preset named \"" + row.name + "\"");
		for (size_t i = 1; i + 1 < fields.size (); ++i)
		{
			if (fields[i].empty ())
				throw ToolError (kExitParameter,
				                 at + "preset \"" + row.name + "\" has no value for " + header[i]);
			row.values.emplace_back (header[i], fields[i]);
		}
		row.purpose = fields.back ();
		rows.push_back (std::move (row));
	}
	if (rows.empty ())
		throw ToolError (kExitParameter, path + ": no presets in the table");
	return rows;
}

} // namespace velaro
