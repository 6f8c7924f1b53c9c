//------------------------------------------------------------------------
// An output file that appears whole or not at all: it is written to a
// temporary file in the same folder and renamed into place on commit().
// Until then the temporary file is removed on any failure, on destruction,
// and when the program is interrupted (SIGINT, SIGTERM, SIGHUP).
//------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <string>

namespace velaro
{

class AtomicFile
{
public:
	/** Creates the temporary file; throws ToolError when the folder cannot take it. */
	explicit AtomicFile (const std::string& path);
	~AtomicFile ();
	AtomicFile (const AtomicFile&) = delete;
	AtomicFile& operator= (const AtomicFile&) = delete;

	/** The temporary file's descriptor; whoever takes it closes it. */
	int takeDescriptor ();
	int descriptor () const { return fd; }
	const std::string& path () const { return finalPath; }
	/** Writes all of `size` bytes; throws ToolError on failure. */
	void write (const void* data, size_t size);
	/** Moves the finished file into place; throws ToolError on failure. */
	void commit ();

private:
	void discard ();

	std::string finalPath;
	int slot{-1};
	int fd{-1};
	bool committed{false};
};

/** Installs the handlers that remove unfinished files on interruption. */
void installInterruptCleanup ();

} // namespace velaro
