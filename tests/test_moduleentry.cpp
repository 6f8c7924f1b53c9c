// The entry points' InitDll/ExitDll counting, with stand-in module initialisation.
#include "public.sdk/source/main/moduleinit.h"
#include <gtest/gtest.h>

extern "C" bool InitDll ();
extern "C" bool ExitDll ();
extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();

static int initRuns = 0;
static int deinitRuns = 0;
bool InitModule ()
{
	++initRuns;
	return true;
}
bool DeinitModule ()
{
	++deinitRuns;
	return true;
}

// One test: the counter is process-wide state that starts at 0 on load.
TEST (ModuleEntry, CountsInitAndExitCalls)
{
	// An ExitDll without InitDll drives the counter negative and fails...
	EXPECT_FALSE (ExitDll ());
	EXPECT_EQ (deinitRuns, 0);
	// ...and only a matching InitDll brings it back to zero, without initialising.
	EXPECT_TRUE (InitDll ());
	EXPECT_EQ (initRuns, 0);

	EXPECT_TRUE (InitDll ());
	EXPECT_TRUE (InitDll ());
	EXPECT_EQ (initRuns, 1);
	EXPECT_TRUE (ExitDll ());
	EXPECT_EQ (deinitRuns, 0);
	EXPECT_TRUE (ExitDll ());
	EXPECT_EQ (initRuns, 1);
	EXPECT_EQ (deinitRuns, 1);

#if !defined(_WIN32)
	// The Linux names share the counter.
	int handle = 0;
	EXPECT_TRUE (ModuleEntry (&handle));
	EXPECT_EQ (moduleHandle, &handle);
	EXPECT_TRUE (InitDll ());
	EXPECT_TRUE (ModuleExit ());
	EXPECT_TRUE (ExitDll ());
	EXPECT_EQ (initRuns, 2);
	EXPECT_EQ (deinitRuns, 2);
#endif
}
