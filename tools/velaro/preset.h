//------------------------------------------------------------------------
// .vstpreset files, through the SDK's PresetFile: the processor's state for
// the plug-in's class, readable and writable by any VST 3 host.
//------------------------------------------------------------------------
#pragma once

#include "hostkit/host.h"

#include <string>
#include <vector>

namespace velaro
{

/** Restores processor and controller from a preset; the processor must be
    inactive. Throws ToolError (kExitPreset). */
void loadPreset (hostkit::Host& host, const std::string& path);

/** The processor's current state (and the controller's, if it keeps one)
    as the bytes of a preset file. Throws ToolError. */
std::vector<char> makePreset (hostkit::Host& host);

} // namespace velaro
