//------------------------------------------------------------------------
// The presets the editor's preset bar lists, loads and saves: the factory
// presets the bundle carries in its resources, and the user's own in the
// platform's VST 3 preset folder, where hosts find them too. Each is a
// standard .vstpreset whose processor state is the 140-byte PlugState.
//------------------------------------------------------------------------
#pragma once

#include "plugstate.h"

#include <string>
#include <vector>

namespace NQ
{

struct PresetEntry
{
	std::string name;
	std::string path;
	bool factory{false};

	bool operator== (const PresetEntry&) const = default;
};

namespace PresetLibrary
{

/** The bundle's own presets: Resources/Presets beside the UI description. */
std::string factoryFolder ();
/** The user's presets of this plug-in: ~/.vst3/presets/MERLOQ Soft/nq VELARO Hall
    on Linux, Documents\VST3 Presets\MERLOQ Soft\nq VELARO Hall on Windows. */
std::string userFolder ();

/** The presets in the two folders that read as ours, factory first, each
    group by name; files that are not ours, damaged or unreadable are left out. */
std::vector<PresetEntry> scan (const std::string& factoryDir, const std::string& userDir);

/** The processor state of a preset file; false with a short reason when the
    file cannot be read, is no preset, is another plug-in's or holds a
    state of another size. */
bool read (const std::string& path, PlugState& state, std::string& why);

/** Writes state as a preset file named name in folder (made if missing);
    false with a short reason. Names that cannot be file names are refused. */
bool write (const std::string& folder, const std::string& name, const PlugState& state, std::string& path,
            std::string& why);

/** Whether name can be a preset's file name on every platform. */
bool isValidName (const std::string& name);

} // namespace PresetLibrary

} // namespace NQ
