/*
 * Builds an ordered list of paths where the plug-in bundle may lie and returns the first that is a
 * folder. Places relative to the program come first, so a copy beside it wins over an installed
 * one.
 */
#include "bundle.h"
#include "errors.h"

#include <cstdlib>
#include <filesystem>

namespace velaro
{

namespace fs = std::filesystem;

namespace
{

constexpr const char* kBundleName = "NQ_VELAROHall.vst3";

} // namespace

fs::path programFolder ()
{
	std::error_code ec;
	const fs::path self = fs::read_symlink ("/proc/self/exe", ec);
	return ec ? fs::path () : self.parent_path ();
}

std::vector<std::string> defaultBundleCandidates ()
{
	std::vector<std::string> places;
	const fs::path here = programFolder ();
	if (!here.empty ())
	{
		places.push_back ((here / kBundleName).string ());
		// For a program in /opt/x/bin this looks in /opt/x/VST3, a sibling of its folder.
		places.push_back ((here.parent_path () / "VST3" / kBundleName).string ());
	}
	if (const char* home = std::getenv ("HOME"))
		places.push_back ((fs::path (home) / ".vst3" / kBundleName).string ());
	places.push_back (std::string ("/usr/local/lib/vst3/") + kBundleName);
	places.push_back (std::string ("/usr/lib/vst3/") + kBundleName);
	return places;
}

std::string findDefaultBundle ()
{
	std::string looked;
	for (const std::string& place : defaultBundleCandidates ())
	{
		std::error_code ec;
		// A place that cannot be examined counts as absent, since passing the error code keeps
		// this from throwing.
		if (fs::is_directory (place, ec))
			return place;
		looked += "\n  " + place;
	}
	throw ToolError (kExitFailure,
	                 "no plug-in bundle found; looked in:" + looked + "\nname one with --plugin");
}

} // namespace velaro
