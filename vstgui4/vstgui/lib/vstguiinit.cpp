#include "vstguiinit.h"
#include "platform/iplatformfactory.h"

namespace VSTGUI
{

namespace
{
PlatformInstanceHandle gInstance = nullptr;
bool gInitialized = false;
std::string& resourceFolder ()
{
	static std::string folder;
	return folder;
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
