/*
 * Parses the table in a single pass over its lines: the first line that is neither blank nor a
 * comment becomes the header, and each later one is checked against it and turned into a row.
 * Fields are trimmed as they are split, so the checks and the stored values see the same text. The
 * first fault ends the pass, and rows may then already hold the presets before it, so they count
 * only when the result is true.
 */
#include "presettable.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace NQ
{

namespace
{

std::string trim (std::string_view s)
{
	// Trimming \r as well lets a table with Windows line ends read the same.
	const auto first = s.find_first_not_of (" \t\r");
	if (first == std::string_view::npos)
		return {};
	const auto last = s.find_last_not_of (" \t\r");
	return std::string (s.substr (first, last - first + 1));
}

std::string lower (std::string s)
{
	for (char& c : s)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return s;
}

// Empty fields are kept so that columns stay aligned: a line with two tabs in a row gives an empty
// field between them, and n tabs always give n + 1 fields.
std::vector<std::string> splitTabs (std::string_view line)
{
	std::vector<std::string> fields;
	size_t start = 0;
	for (;;)
	{
		const size_t tab = line.find ('\t', start);
		fields.push_back (trim (line.substr (start, tab == std::string_view::npos ? tab : tab - start)));
		if (tab == std::string_view::npos)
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

bool parsePresetTable (std::string_view text, std::vector<PresetTableRow>& rows, PresetTableError& error)
{
	rows.clear ();
	std::vector<std::string> header;
	std::set<std::string> names;
	const auto fail = [&error] (int line, std::string message)
	{
		error = {line, std::move (message)};
		return false;
	};
	int number = 0;
	for (size_t start = 0; start < text.size ();)
	{
		// Without a final newline find returns npos, which min turns into the text's end; start
		// then passes the end and the loop stops.
		const size_t end = std::min (text.find ('\n', start), text.size ());
		const std::string_view line = text.substr (start, end - start);
		start = end + 1;
		// Counted before blank and comment lines are skipped, so a reported number matches the
		// line in the file.
		++number;
		if (trim (line).empty () || trim (line).front () == '#')
			continue;
		const std::vector<std::string> fields = splitTabs (line);
		if (header.empty ())
		{
			if (fields.size () < 3 || lower (fields.front ()) != "name" || lower (fields.back ()) != "for")
				return fail (number,
				             "the header must be Name, the parameter titles and For, separated by tabs");
			std::set<std::string> titles;
			// Runs over the parameter columns only, leaving out Name and For. Titles differing
			// only in case count as repeated, and i + 1 is the column counted from one.
			for (size_t i = 1; i + 1 < fields.size (); ++i)
				if (fields[i].empty () || !titles.insert (lower (fields[i])).second)
					return fail (number, "column " + std::to_string (i + 1) + " of the header is " +
					                         (fields[i].empty () ? "empty" : "a repeated title"));
			header = fields;
			continue;
		}
		PresetTableRow row;
		row.line = number;
		row.name = fields.front ();
		// Must come before the values are read, as the loop below uses one index for both the
		// header and the fields.
		if (fields.size () != header.size ())
			return fail (number, "preset \"" + row.name + "\" has " + std::to_string (fields.size ()) +
			                         " fields for the header's " + std::to_string (header.size ()));
		if (!isPortableName (row.name))
			return fail (number,
			             "\"" + row.name + "\" is not a preset name: letters, digits, spaces, - and _ only");
		// Compared in lower case, so "Hall" and "hall" collide, as their file names would where
		// case is ignored.
		if (!names.insert (lower (row.name)).second)
			return fail (number, "a second preset named \"" + row.name + "\"");
		for (size_t i = 1; i + 1 < fields.size (); ++i)
		{
			if (fields[i].empty ())
				return fail (number, "preset \"" + row.name + "\" has no value for " + header[i]);
			row.values.emplace_back (header[i], fields[i]);
		}
		// Unlike a value, the purpose may be empty.
		row.purpose = fields.back ();
		rows.push_back (std::move (row));
	}
	// Also reached by an empty text or one with a header alone.
	if (rows.empty ())
		return fail (0, "no presets in the table");
	return true;
}

} // namespace NQ
