//------------------------------------------------------------------------
// What the tool reports when it stops, and the exit code that goes with it.
//------------------------------------------------------------------------
#pragma once

#include <stdexcept>
#include <string>

namespace velaro
{

/** Exit codes, documented in --help. */
enum ExitCode : int
{
	kExitOk = 0,
	kExitFailure = 1,   // the plug-in or writing the output failed
	kExitUsage = 2,     // options that do not make sense
	kExitInput = 3,     // the input file is missing, unreadable or has an unsupported layout
	kExitParameter = 4, // an unknown parameter or a value it cannot take
	kExitPreset = 5,    // a preset that cannot be read or is not for this plug-in
};

class ToolError : public std::runtime_error
{
public:
	ToolError (ExitCode code, const std::string& message) : std::runtime_error (message), exitCode (code) {}
	ExitCode code () const { return exitCode; }

private:
	ExitCode exitCode;
};

} // namespace velaro
