/*
 * Keeps the one function pointer that doAssert calls for a failed assertion; setting null brings
 * back the stderr printer, so the pointer is never null and is called unchecked.
 */
#include "vstguibase.h"
#include <cstdio>

namespace VSTGUI
{

namespace
{
void printAssertion (const char* filename, const char* line, const char* desc)
{
	std::fprintf (stderr, "vstgui: %s (%s:%s)\n", desc ? desc : "assertion failed", filename, line);
}
AssertionHandler gAssertionHandler = printAssertion;
} // namespace

void setAssertionHandler (AssertionHandler handler)
{
	gAssertionHandler = handler ? handler : printAssertion;
}

AssertionHandler getAssertionHandler ()
{
	return gAssertionHandler;
}

void doAssert (const char* filename, const char* line, const char* desc)
{
	gAssertionHandler (filename, line, desc);
}

} // namespace VSTGUI
