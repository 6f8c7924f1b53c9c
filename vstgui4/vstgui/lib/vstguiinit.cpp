#include "vstguiinit.h"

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
}

void exit ()
{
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
