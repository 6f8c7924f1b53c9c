//------------------------------------------------------------------------
// The presets the editor's preset bar lists, loads and saves, the same in
// both editions: the factory presets the plug-in carries, and the user's
// own of both formats where their hosts keep them (.vstpreset files in the
// VST 3 user preset folder, preset bundles in the user's LV2 folder). Each
// holds the processor's 140-byte PlugState.
//------------------------------------------------------------------------
#pragma once

#include "plugstate.h"

#include "pluginterfaces/vst/vsttypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace NQ
{

struct PresetEntry
{
	enum class Source
	{
		Factory,
		Vst3, // a .vstpreset file
		Lv2   // a preset in an LV2 bundle
	};

	std::string name;
	Source source{Source::Factory};
	/** The .vstpreset file or the LV2 bundle's folder; empty for a factory preset. */
	std::string path;
	/** An LV2 preset's address in its bundle. */
	std::string uri;
	/** The state as read when the list was made. */
	PlugState state;
	/** Two presets of the two formats share this name with different sounds:
	    the list says which format each is. */
	bool showFormat{false};

	bool factory () const { return source == Source::Factory; }
	/** The same preset: the same name from the same place. */
	bool samePreset (const PresetEntry& other) const
	{
		return name == other.name && source == other.source && path == other.path && uri == other.uri;
	}
};

/** Where the user's presets are; tests point them at folders of their own. */
struct PresetFolders
{
	/** The VST 3 user preset folder of this plug-in. */
	std::string vst3;
	/** The user's LV2 folder, where LV2 hosts save presets. */
	std::string lv2;

	/** The user's own: ~/.vst3/presets/MERLOQ Soft/nq VELARO Hall and ~/.lv2
	    on Linux, Documents\VST3 Presets\MERLOQ Soft\nq VELARO Hall on Windows. */
	static PresetFolders user ();
};

namespace PresetLibrary
{

/** The factory presets in their table's order, then the user's presets of
    both formats by name. Files and bundles that are not presets of ours,
    damaged or unreadable are left out, and so is a user preset whose name
    and sound equal a factory preset's (an installed copy of it) or, of two
    presets of the two formats equal in name and sound, the one not of the
    preferred format. */
std::vector<PresetEntry> scan (const PresetFolders& folders, PresetEntry::Source preferred);

/** The state of a listed preset as its file holds it now; false with a short
    reason when it has gone or no longer reads. */
bool reload (const PresetEntry& entry, PlugState& state, std::string& why);

/** The processor state of a .vstpreset file; false with a short reason when
    the file cannot be read, is no preset, is another plug-in's or holds a
    state of another size. */
bool read (const std::string& path, PlugState& state, std::string& why);

/** Writes state as a .vstpreset named name in folder (made if missing);
    false with a short reason. */
bool write (const std::string& folder, const std::string& name, const PlugState& state, std::string& path,
            std::string& why);

/** Makes folder (and its parents) for presets, called what in a reason;
    false with a short reason when there is none or it cannot be made. */
bool makeFolder (const std::string& folder, const char* what, std::filesystem::path& made, std::string& why);

/** Whether name can be a preset's name, and its file name, on every platform;
    the reason in why when not. */
bool isValidName (const std::string& name, std::string& why);

/** The value a preset gives parameter id when it loads: its stored value
    within [0, 1], the start value for one that is not a number. */
double presetValue (const PlugState& state, Steinberg::Vst::ParamID id);

/** Whether two presets sound the same: equal values for the eight sound
    parameters (Bypass does not count). */
bool sameSound (const PlugState& a, const PlugState& b);

} // namespace PresetLibrary

/** The presets the panel shows, read when first asked for and again when
    asked to or when a folder has changed since. */
class PresetList
{
public:
	void setFolders (const PresetFolders& folders);
	const PresetFolders& folders () const { return where; }
	/** The format kept where two presets equal in name and sound are of both. */
	void setPreferred (PresetEntry::Source source);

	const std::vector<PresetEntry>& entries ();
	/** Whether the folders have been read. */
	bool isRead () const { return listed; }
	void refresh ();
	/** Reads again when a folder changed since the last reading; true if it did. */
	bool refreshIfChanged ();

private:
	std::vector<std::filesystem::file_time_type> stamps () const;

	PresetFolders where{PresetFolders::user ()};
	PresetEntry::Source preferred{PresetEntry::Source::Vst3};
	std::vector<PresetEntry> list;
	std::vector<std::filesystem::file_time_type> listedStamps;
	bool listed{false};
};

} // namespace NQ
