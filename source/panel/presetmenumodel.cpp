/*
 * Turns a preset list into one flat vector of rows and keeps the highlight, the loaded mark and
 * the scroll position as indices into it. Opening rebuilds the rows, so those indices hold only
 * until the next opening. The pointer, the arrow and page keys and type-ahead all end in
 * highlightRow, which refuses headings and notes and scrolls the list to fit. Scrolling covers
 * only the rows before the two closing commands, and the view has to report its height through
 * setVisibleRows for the window to be right.
 */
#include "presetmenumodel.h"

#include <algorithm>

namespace NQ
{

namespace
{

// Type-ahead goes on from what was typed before within this time.
constexpr uint64_t kTypeAheadMs = 1000;

/** The code points of UTF-8 text (the panel's names are well-formed). */
std::u32string codePoints (const std::string& text)
{
	std::u32string out;
	for (size_t i = 0; i < text.size ();)
	{
		const auto b = static_cast<unsigned char> (text[i]);
		// The lead byte tells the length: C3 A9 gives n = 2, then 3 << 6 | 0x29 = 0xE9. The bound
		// on i + k keeps a sequence cut off at the end from reading past the text.
		const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
		char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
		for (size_t k = 1; k < n && i + k < text.size (); ++k)
			cp = (cp << 6) | (static_cast<unsigned char> (text[i + k]) & 0x3Fu);
		out += cp;
		i += n;
	}
	return out;
}

/** Lower case for the scripts whose cases differ by a fixed offset: Latin
    (ASCII and Latin-1), Greek and Cyrillic. Others compare as they are. */
char32_t folded (char32_t c)
{
	// 0xD7, the multiplication sign, sits among the Latin-1 capitals but has no lower case.
	if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
	    (c >= 0x410 && c <= 0x42F))
		return c + 0x20;
	// These Cyrillic capitals lie 0x50 below their small letters, so 0x401 becomes 0x451.
	if (c >= 0x400 && c <= 0x40F)
		return c + 0x50;
	return c;
}

bool startsWith (const std::string& name, const std::u32string& prefix)
{
	const std::u32string n = codePoints (name);
	if (n.size () < prefix.size ())
		return false;
	for (size_t i = 0; i < prefix.size (); ++i)
		if (folded (n[i]) != folded (prefix[i]))
			return false;
	return true;
}

} // namespace

void PresetMenuModel::open (const std::vector<PresetEntry>& presets, int loadedPreset, bool changed,
                            bool keepMix)
{
	using Kind = Row::Kind;
	items.clear ();
	items.push_back ({Kind::Heading, "FACTORY", -1, {}});
	for (size_t i = 0; i < presets.size (); ++i)
		if (presets[i].factory ())
			items.push_back ({Kind::Preset, presets[i].name, static_cast<int> (i), {}});
	items.push_back ({Kind::Heading, "YOUR PRESETS", -1, {}});
	bool anyOwn = false;
	for (size_t i = 0; i < presets.size (); ++i)
		if (!presets[i].factory ())
		{
			std::string detail;
			if (presets[i].showFormat)
				detail = presets[i].source == PresetEntry::Source::Lv2 ? "LV2" : "VST 3";
			items.push_back ({Kind::Preset, presets[i].name, static_cast<int> (i), detail});
			anyOwn = true;
		}
	if (!anyOwn)
		items.push_back ({Kind::Note, "none saved yet", -1, {}});
	// The two commands must stay the last two rows: listRows subtracts 2 to find where the
	// scrolling part ends.
	items.push_back ({Kind::Save, "Save\xE2\x80\xA6", -1, {}});
	items.push_back ({Kind::KeepMix, "Keep Mix when loading", -1, {}});

	keepMixOn = keepMix;
	// Has to follow the building of the rows, since it searches them for the loaded preset; the
	// highlight below then starts from its result.
	setLoaded (loadedPreset, changed);
	opened = true;
	typed.clear ();
	// The list's height is the view's to set; it brings the highlight into view then.
	first = 0;
	highlight = loadedRow;
}

void PresetMenuModel::setLoaded (int loadedPreset, bool changed)
{
	loadedRow = -1;
	changedSince = changed;
	for (size_t r = 0; r < items.size (); ++r)
		if (items[r].kind == Row::Kind::Preset && items[r].preset == loadedPreset && loadedPreset >= 0)
			loadedRow = static_cast<int> (r);
}

void PresetMenuModel::close ()
{
	opened = false;
	highlight = -1;
	typed.clear ();
}

bool PresetMenuModel::isSelectable (int row) const
{
	if (row < 0 || row >= static_cast<int> (items.size ()))
		return false;
	const Row::Kind kind = items[static_cast<size_t> (row)].kind;
	return kind != Row::Kind::Heading && kind != Row::Kind::Note;
}

void PresetMenuModel::setVisibleRows (int count)
{
	// At least one row, and then the old position is clamped again: with 20 list rows, growing
	// from 5 to 8 visible lowers the last possible first row from 15 to 12.
	visible = std::max (1, count);
	scrollTo (first);
	if (highlight >= 0)
		bringIntoView (highlight);
}

void PresetMenuModel::scrollTo (int firstRow)
{
	// The inner max keeps the upper bound from going negative when the list is shorter than its
	// window, which std::clamp does not allow.
	first = std::clamp (firstRow, 0, std::max (0, listRows () - visible));
}

void PresetMenuModel::scrollBy (int rows)
{
	scrollTo (first + rows);
}

void PresetMenuModel::bringIntoView (int row)
{
	// The commands below the list are always in view.
	if (row >= listRows ())
		return;
	// Scrolls no further than needed: with 5 rows visible from 0, row 9 makes row 5 the first, and
	// a row already in the window moves nothing.
	if (row < first)
		// A group's heading comes along with its first preset.
		scrollTo (row > 0 && !isSelectable (row - 1) ? row - 1 : row);
	else if (row >= first + visible)
		scrollTo (row - visible + 1);
}

void PresetMenuModel::highlightRow (int row)
{
	highlight = isSelectable (row) ? row : -1;
	if (highlight >= 0)
		bringIntoView (highlight);
}

// The search starts one step past from, so -1 and the row count are valid starting points for
// finding the first and the last selectable row.
int PresetMenuModel::nextSelectable (int from, int direction) const
{
	for (int r = from + direction; r >= 0 && r < static_cast<int> (items.size ()); r += direction)
		if (isSelectable (r))
			return r;
	return -1;
}

void PresetMenuModel::moveHighlight (int direction)
{
	const int step = direction < 0 ? -1 : 1;
	if (highlight < 0)
		return direction > 0 ? highlightFirst () : highlightLast ();
	const int next = nextSelectable (highlight, step);
	if (next >= 0)
		highlightRow (next);
}

// Steps over visible - 1 rows, headings included, and lands on the last selectable one passed.
// With presets at rows 1 to 3, a heading at 4 and a preset at 5, a height of 4 goes from 1 to 3
// and a height of 5 goes from 1 to 5.
void PresetMenuModel::pageHighlight (int direction)
{
	if (highlight < 0)
		return direction > 0 ? highlightFirst () : highlightLast ();
	const int step = direction < 0 ? -1 : 1;
	int target = highlight;
	for (int moved = 0, r = highlight; moved < visible - 1; ++moved)
	{
		r += step;
		if (r < 0 || r >= static_cast<int> (items.size ()))
			break;
		if (isSelectable (r))
			target = r;
	}
	// When the page held nothing but headings or notes, or is a single row high, the nearest
	// selectable row beyond is taken, so the key doesn't stick there. At the ends there is none
	// and the highlight stays.
	if (target == highlight)
		target = nextSelectable (highlight, step);
	if (target >= 0)
		highlightRow (target);
}

void PresetMenuModel::highlightFirst ()
{
	highlightRow (nextSelectable (-1, 1));
}

void PresetMenuModel::highlightLast ()
{
	highlightRow (nextSelectable (static_cast<int> (items.size ()), -1));
}

bool PresetMenuModel::typeAhead (char32_t character, uint64_t milliseconds)
{
	if (typed.empty () || milliseconds - typedAt > kTypeAheadMs)
		typed.clear ();
	// Every key renews the time, so the limit applies to the gap between two keys and not to the
	// whole word.
	typedAt = milliseconds;
	typed += character;
	// The same letter again: the next preset that starts with it.
	const bool repeat =
	    typed.size () > 1 && std::all_of (typed.begin (), typed.end (),
	                                      [&] (char32_t c) { return folded (c) == folded (typed[0]); });
	const std::u32string wanted = repeat ? typed.substr (0, 1) : typed;
	const int n = static_cast<int> (items.size ());
	// A repeated letter starts below the highlight and wraps round, reaching the highlighted row
	// last; a sole match is thus found again and still counts as found. Longer text searches from
	// the top, so a highlight that still matches can give way to an earlier row.
	const int start = repeat && highlight >= 0 ? highlight + 1 : 0;
	for (int k = 0; k < n; ++k)
	{
		const int r = (start + k) % n;
		const Row& row = items[static_cast<size_t> (r)];
		if (row.kind == Row::Kind::Preset && startsWith (row.text, wanted))
		{
			highlightRow (r);
			return true;
		}
	}
	return false;
}

} // namespace NQ
