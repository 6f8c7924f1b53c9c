//------------------------------------------------------------------------
// Toolkit start-up: the module's instance handle and the folder in which
// the toolkit looks up resources such as UI description files.
//------------------------------------------------------------------------
#pragma once

#include <string>

namespace VSTGUI
{

using PlatformInstanceHandle = void*;

/** Called once when the module is initialised. */
void init (PlatformInstanceHandle instance);
/** Called once when the module is de-initialised. */
void exit ();

PlatformInstanceHandle getPlatformInstance ();
bool isInitialized ();

/** Folder of the bundle's resources (UTF-8), where UI descriptions are found. */
void setResourceFolder (const std::string& utf8Path);
const std::string& getResourceFolder ();

} // namespace VSTGUI
