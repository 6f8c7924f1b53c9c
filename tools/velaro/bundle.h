//------------------------------------------------------------------------
// Where the tool finds the reverb's bundle when none is named.
//------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velaro
{

/** The folder this program lies in, or empty when it cannot be told. */
std::filesystem::path programFolder ();

/** The places looked at, in order: next to the program, the build tree's
    bundle folder seen from the program, the user's and the system's VST 3
    folders, and the build tree this program was built in. */
std::vector<std::string> defaultBundleCandidates ();

/** The first candidate that exists; throws ToolError when there is none. */
std::string findDefaultBundle ();

} // namespace velaro
