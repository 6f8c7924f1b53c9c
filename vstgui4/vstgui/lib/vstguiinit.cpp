#include "vstguiinit.h"
#include "modulestatic.h"
#include "platform/iplatformfactory.h"

namespace VSTGUI
{

namespace
{
PlatformInstanceHandle gInstance = nullptr;
bool gInitialized = false;
// Given back at exit, so unloading the module leaves nothing allocated.
std::string& resourceFolder ()
{
	static NeverDestroyed<std::string> folder;
	return folder.get ();
}
} // namespace

void init (PlatformInstanceHandle instance)
{
	gInstance = instance;
	gInitialized = true;
	// Window classes and graphics libraries belong to the module's instance.
	initPlatform ();
}

void exit ()
{
	// A module unloaded with its window class still registered would leave the
	// class pointing at code that is gone.
	exitPlatform ();
	std::string ().swap (resourceFolder ());
	gInitialized = false;
}

PlatformInstanceHandle getPlatformInstance ()
{
	return gInstance;
}
bool isInitialized ()
{
	return gInitialized;
}

void setResourceFolder (const std::string& utf8Path)
{
	resourceFolder () = utf8Path;
}
const std::string& getResourceFolder ()
{
	return resourceFolder ();
}

} // namespace VSTGUI
