//------------------------------------------------------------------------
// The module's own initialisation, called by the module entry points.
//------------------------------------------------------------------------
#pragma once

/** Runs once, on the first InitDll (ModuleEntry on Linux); defined by the plug-in. */
bool InitModule ();
/** Runs once, when the last ExitDll (ModuleExit) balances the first InitDll. */
bool DeinitModule ();

/** The module's instance handle: HINSTANCE on Windows, the shared-object handle on Linux. */
extern void* moduleHandle;
