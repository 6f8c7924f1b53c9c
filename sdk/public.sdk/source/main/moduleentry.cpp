//------------------------------------------------------------------------
// Module entry points: InitDll/ExitDll counting (and the Linux host names
// ModuleEntry/ModuleExit sharing the same counter). Compiled into the module.
//------------------------------------------------------------------------
#include "pluginterfaces/base/fplatform.h"
#include "public.sdk/source/main/moduleinit.h"

#if SMTG_OS_WINDOWS
#include <windows.h>
#endif

void* moduleHandle = nullptr;

namespace
{
// InitDll calls not yet matched by ExitDll.
int moduleInitCount = 0;

bool enterModule ()
{
	if (++moduleInitCount == 1)
		return InitModule ();
	return true;
}

bool leaveModule ()
{
	--moduleInitCount;
	if (moduleInitCount == 0)
		return DeinitModule ();
	return moduleInitCount > 0;
}
} // namespace

extern "C"
{

	SMTG_EXPORT_SYMBOL bool InitDll ()
	{
		return enterModule ();
	}
	SMTG_EXPORT_SYMBOL bool ExitDll ()
	{
		return leaveModule ();
	}

#if SMTG_OS_LINUX
	// Linux hosts call these with the shared-object handle instead of InitDll/ExitDll.
	SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle)
	{
		if (sharedLibraryHandle)
			moduleHandle = sharedLibraryHandle;
		return enterModule ();
	}
	SMTG_EXPORT_SYMBOL bool ModuleExit ()
	{
		return leaveModule ();
	}
#endif

} // extern "C"

#if SMTG_OS_LINUX
// Unloaded (dlclose, or the process ending) while a host's ModuleEntry is
// still unmatched: what the module initialisation set up is given back now,
// so a host that never calls ModuleExit leaks nothing. Runs after every
// exit-time destructor, so a ModuleExit from one of those came first.
__attribute__ ((destructor)) static void leaveModuleOnUnload ()
{
	if (moduleInitCount > 0)
	{
		moduleInitCount = 0;
		DeinitModule ();
	}
}
#endif

#if SMTG_OS_WINDOWS
BOOL WINAPI DllMain (HINSTANCE hInst, DWORD dwReason, LPVOID /*lpvReserved*/)
{
	if (dwReason == DLL_PROCESS_ATTACH)
		moduleHandle = hInst;
	return TRUE;
}
#endif
