//------------------------------------------------------------------------
// A broken property ends the run the way a crash does, so that the fuzzer
// keeps the input and the corpus runner fails.
//------------------------------------------------------------------------
#pragma once

#include <cstdio>
#include <cstdlib>

namespace nqfuzz
{

inline void check (bool holds, const char* what)
{
	if (holds)
		return;
	std::fprintf (stderr, "property broken: %s\n", what);
	std::abort ();
}

} // namespace nqfuzz
