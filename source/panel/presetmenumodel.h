//------------------------------------------------------------------------
// What the preset menu shows and where its keyboard is, apart from any
// drawing: the rows (headings, presets, "Save…", "Keep Mix"), which one is
// highlighted, which one is loaded, which ones the list shows, and whether
// it is open. The menu view draws it and maps the pointer to it; a screen
// reader's view of the menu can read the same rows.
//------------------------------------------------------------------------
#pragma once

#include "presetlibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NQ
{

class PresetMenuModel
{
public:
	struct Row
	{
		enum class Kind
		{
			Heading, // FACTORY, YOUR PRESETS
			Note,    // "none saved yet"
			Preset,
			Save,
			KeepMix
		};
		Kind kind;
		std::string text;
		/** A preset's index in the list the menu was opened with, or -1. */
		int preset{-1};
		/** Beside the name, dimmed: the format, where two presets share a name. */
		std::string detail;
	};

	/** Opens on the presets: the factory ones, then the user's, then the two
	    commands. loadedPreset is the preset the bar names (-1: none), which
	    starts highlighted and in view; changed: the settings have moved away
	    from it. */
	void open (const std::vector<PresetEntry>& presets, int loadedPreset, bool changed, bool keepMix);
	/** The preset the bar names now, as a preset's index in the list. */
	void setLoaded (int loadedPreset, bool changed);
	void close ();
	bool isOpen () const { return opened; }

	const std::vector<Row>& rows () const { return items; }
	/** The rows that scroll: all but the two commands, which stay in view. */
	int listRows () const { return static_cast<int> (items.size ()) - 2; }
	bool isSelectable (int row) const;
	int highlighted () const { return highlight; }
	int loaded () const { return loadedRow; }
	bool loadedChanged () const { return changedSince; }
	bool keepMix () const { return keepMixOn; }
	void setKeepMix (bool state) { keepMixOn = state; }

	//--- the list's window onto the rows
	void setVisibleRows (int count);
	int visibleRows () const { return visible; }
	int firstVisible () const { return first; }
	/** Scrolls the list by rows, within its ends. */
	void scrollBy (int rows);
	void scrollTo (int firstRow);

	//--- pointer and keyboard
	/** Highlights a selectable row, bringing it into view; -1 or any other row clears. */
	void highlightRow (int row);
	/** Up (-1) and Down (+1): the next selectable row that way, stopping at the ends. */
	void moveHighlight (int direction);
	/** Page Up (-1) and Page Down (+1): a list's height that way. */
	void pageHighlight (int direction);
	void highlightFirst ();
	void highlightLast ();
	/** Type-ahead: a typed character (a code point) within a second of the
	    last extends the text looked for, later it starts again; jumps to the
	    first preset whose name starts with it, ignoring case (the same
	    letter again goes on to the next such preset). False when none does. */
	bool typeAhead (char32_t character, uint64_t milliseconds);

private:
	void bringIntoView (int row);
	int nextSelectable (int from, int direction) const;

	std::vector<Row> items;
	int highlight{-1};
	int loadedRow{-1};
	bool changedSince{false};
	int visible{1};
	int first{0};
	bool keepMixOn{false};
	bool opened{false};
	std::u32string typed;
	uint64_t typedAt{0};
};

} // namespace NQ
