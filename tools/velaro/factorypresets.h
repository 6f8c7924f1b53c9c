//------------------------------------------------------------------------
// Factory presets: the table they are made from, the .vstpreset files the
// plug-in makes of it, and the VST 3 preset folders hosts scan for them.
//------------------------------------------------------------------------
#pragma once

#include "hostkit/host.h"
#include "presettable.h"

#include <string>
#include <utility>
#include <vector>

namespace velaro
{

/** Puts every row into a fresh instance of the plug-in through its own
    controller, as --set does, and writes the processor's state as
    NAME.vstpreset into the folder, as --save-preset does. Every row is
    checked before any file is written; an unknown parameter or a value out
    of range throws ToolError (kExitParameter) naming the row. Returns the
    files written. */
std::vector<std::string> makeFactoryPresets (const std::string& bundle, const std::string& table,
                                             const std::string& folder);

/** The folders a host scans for this plug-in's presets, in the order the
    tool looks: the build tree's presets seen from the program, the user's
    and the system's VST 3 preset folders (PRESETS/VENDOR/PLUG-IN NAME), and
    the build tree this program was built in. */
std::vector<std::string> presetFolders (hostkit::Host& host);

struct FoundPreset
{
	std::string name;
	std::string path;
};

/** The .vstpreset files of those folders by name; a name found in an earlier
    folder hides the same name further on. Sorted by name. */
std::vector<FoundPreset> findFactoryPresets (hostkit::Host& host);

/** The path of a preset given by path or, failing that, by name (ignoring
    case). Throws ToolError (kExitPreset) listing the names when nothing
    matches. */
std::string resolvePreset (hostkit::Host& host, const std::string& pathOrName);

} // namespace velaro
