/*
 * Data goes to a temporary file beside the target, and commit() renames it over the final name.
 * Each open object holds one of eight static slots with its temporary path, and the signal handler
 * walks these slots when the program is interrupted. A slot is marked used only once its file
 * exists, and is freed after that file has been renamed or unlinked. The descriptor can be handed
 * away with takeDescriptor(); its new owner must then close it before commit() is called.
 */
#include "atomicfile.h"
#include "errors.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velaro
{

namespace
{

// Temporary paths live in fixed buffers so that the signal handler can
// remove them with nothing but async-signal-safe calls.
constexpr int kSlots = 8;
std::array<char[PATH_MAX], kSlots> pendingPaths{};
volatile sig_atomic_t slotUsed[kSlots]{};

extern "C" void removePendingAndDie (int sig)
{
	for (int i = 0; i < kSlots; ++i)
		if (slotUsed[i])
			unlink (pendingPaths[static_cast<size_t> (i)]);
	// Restoring the default action and raising again lets the process end as killed by this
	// signal, so a parent sees the real cause.
	std::signal (sig, SIG_DFL);
	std::raise (sig);
}

std::string describeErrno ()
{
	return std::strerror (errno);
}

} // namespace

void installInterruptCleanup ()
{
	for (int sig : {SIGINT, SIGTERM, SIGHUP})
		std::signal (sig, removePendingAndDie);
}

AtomicFile::AtomicFile (const std::string& path) : finalPath (path)
{
	namespace fs = std::filesystem;
	const fs::path target (path);
	std::error_code ec;
	if (fs::is_directory (target, ec))
		throw ToolError (kExitUsage, path + " is a folder, not a file name");
	const fs::path folder = target.has_parent_path () ? target.parent_path () : fs::path (".");
	if (!fs::is_directory (folder, ec))
		throw ToolError (kExitFailure,
		                 "cannot write " + path + ": the folder " + folder.string () + " does not exist");

	// A hidden name beside the target, so the rename stays within one file system.
	std::string hidden (".");
	hidden.append (target.filename ().string ()).append (".XXXXXX");
	const std::string pattern = (folder / hidden).string ();
	if (pattern.size () >= PATH_MAX)
		throw ToolError (kExitFailure, "cannot write " + path + ": the path is too long");
	for (int i = 0; i < kSlots && slot < 0; ++i)
		if (!slotUsed[i])
			slot = i;
	if (slot < 0)
		throw ToolError (kExitFailure, "too many output files open at once");

	char* buffer = pendingPaths[static_cast<size_t> (slot)];
	std::memcpy (buffer, pattern.c_str (), pattern.size () + 1);
	// Block the interrupt handlers while the slot and the file come into being together.
	sigset_t block, previous;
	sigemptyset (&block);
	for (int sig : {SIGINT, SIGTERM, SIGHUP})
		sigaddset (&block, sig);
	sigprocmask (SIG_BLOCK, &block, &previous);
	fd = mkstemp (buffer);
	// Saved at once, because sigprocmask() may overwrite errno before the message is built.
	const int err = errno;
	if (fd >= 0)
		slotUsed[slot] = 1;
	sigprocmask (SIG_SETMASK, &previous, nullptr);
	if (fd < 0)
	{
		slot = -1;
		throw ToolError (kExitFailure, "cannot write in " + folder.string () + ": " + std::strerror (err));
	}
	// mkstemp makes the file private; the finished file gets the usual permissions.
	const mode_t mask = umask (0);
	umask (mask);
	// The mask can only be read by setting it, hence the put-back above; a mask of 022 gives 0666
	// & ~022 = 0644.
	fchmod (fd, 0666 & ~mask);
}

AtomicFile::~AtomicFile ()
{
	if (!committed)
		discard ();
}

int AtomicFile::takeDescriptor ()
{
	const int d = fd;
	fd = -1;
	return d;
}

void AtomicFile::discard ()
{
	if (fd >= 0)
		close (fd);
	fd = -1;
	if (slot >= 0)
	{
		// Unlinked before the slot is freed: a signal between the two steps merely unlinks a
		// second time, whereas the other order could leave the file behind.
		unlink (pendingPaths[static_cast<size_t> (slot)]);
		slotUsed[slot] = 0;
		slot = -1;
	}
}

void AtomicFile::write (const void* data, size_t size)
{
	const char* bytes = static_cast<const char*> (data);
	while (size > 0)
	{
		// The system call may take fewer bytes than asked, so the loop advances by n; a descriptor
		// already handed away counts as a failure.
		const ssize_t n = fd >= 0 ? ::write (fd, bytes, size) : -1;
		if (n <= 0)
			throw ToolError (kExitFailure, "cannot write " + finalPath + ": " + describeErrno ());
		bytes += n;
		size -= static_cast<size_t> (n);
	}
}

void AtomicFile::commit ()
{
	if (slot < 0 || committed)
		throw ToolError (kExitFailure, "cannot write " + finalPath);
	// Skipped when the descriptor was taken, since closing it is then the new owner's job.
	if (fd >= 0)
	{
		if (fsync (fd) != 0 || close (fd) != 0)
		{
			fd = -1;
			const std::string why = describeErrno ();
			discard ();
			throw ToolError (kExitFailure, "cannot write " + finalPath + ": " + why);
		}
		fd = -1;
	}
	if (std::rename (pendingPaths[static_cast<size_t> (slot)], finalPath.c_str ()) != 0)
	{
		const std::string why = describeErrno ();
		discard ();
		throw ToolError (kExitFailure, "cannot write " + finalPath + ": " + why);
	}
	slotUsed[slot] = 0;
	slot = -1;
	committed = true;
}

} // namespace velaro
