/*
 * Makes .vstpreset files from the rows of a table and finds such files again by name. When making,
 * each row goes through its own plug-in instance and stays in memory until all rows have rendered;
 * then the folder is made and the files are written. When finding, the folder list is built from
 * the plug-in's vendor and class name, scanned in order and merged into one sorted list, which
 * resolvePreset searches when its argument is not an existing file. Names are compared in lower
 * case throughout.
 */
#include "factorypresets.h"
#include "atomicfile.h"
#include "bundle.h"
#include "errors.h"
#include "params.h"
#include "preset.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace velaro
{

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr const char* kPresetExtension = ".vstpreset";

std::string lower (std::string s)
{
	// The cast to unsigned char matters: std::tolower is undefined for negative values other than
	// EOF, which a plain char above 127 can be.
	for (char& c : s)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return s;
}

std::string where (const std::string& table, const PresetRow& row)
{
	return table + " line " + std::to_string (row.line) + ", preset \"" + row.name + "\": ";
}

/** The preset file of one row, made by the plug-in from its own parsing of
    the row's values. */
std::vector<char> renderPreset (const std::string& bundle, const std::string& table, const PresetRow& row)
{
	// A new host for each call, so no value from one row can carry over into the next.
	hostkit::Host host;
	if (!host.open (bundle))
		throw ToolError (kExitFailure, "cannot load the plug-in " + bundle + ": " + host.error ());

	std::vector<ParamSetting> settings;
	try
	{
		for (const auto& [title, value] : row.values)
			settings.push_back (parseSetting (host, title + "=" + value));
	}
	catch (const ToolError& e)
	{
		// Keeps the original exit code and puts the table, line and preset name in front, since
		// parseSetting knows nothing of the row.
		throw ToolError (e.code (), where (table, row) + e.what ());
	}

	// A preset stands on its own: every parameter but the bypass switch gets
	// its value from the table, none is left at the plug-in's default.
	for (int32 i = 0; i < host.parameterCount (); ++i)
	{
		ParameterInfo info{};
		if (!host.parameterInfo (i, info) || (info.flags & ParameterInfo::kIsBypass) != 0)
			continue;
		// Matches by id, not title, because parseSetting has already resolved the table's heading
		// to a parameter.
		const bool given = std::any_of (settings.begin (), settings.end (),
		                                [&info] (const ParamSetting& s) { return s.id == info.id; });
		if (!given)
			throw ToolError (kExitParameter, table + ": the table gives no value for " +
			                                     hostkit::toUtf8 (info.title) +
			                                     "; every preset sets every parameter");
	}

	// The values reach the processor's state the way a host delivers them.
	if (!host.setup (48000.0, 512, kSample64, kOffline) || !host.setActive (true))
		throw ToolError (kExitFailure, host.error ());
	for (const ParamSetting& s : settings)
		host.setParameter (s.id, s.normalized);
	// The settings are flushed while processing is active; the state is read for the preset after
	// that, once the host is inactive again.
	host.flushParameters ();
	host.setActive (false);
	return makePreset (host);
}

// An unset HOME gives an empty path, which presetFolders takes as a sign to leave the user's
// folder out.
fs::path userHome ()
{
	const char* home = std::getenv ("HOME");
	return home ? fs::path (home) : fs::path ();
}

} // namespace

std::vector<std::string> makeFactoryPresets (const std::string& bundle, const std::string& table,
                                             const std::string& folder)
{
	const std::vector<PresetRow> rows = readPresetTable (table);
	std::vector<std::vector<char>> files;
	// Every row is rendered before the folder is touched, so a bad value in the last row leaves no
	// files from the earlier ones. files[i] belongs to rows[i].
	for (const PresetRow& row : rows)
		files.push_back (renderPreset (bundle, table, row));

	std::error_code ec;
	// The error code is not examined here; the is_directory test decides, so a folder that already
	// exists is fine.
	fs::create_directories (folder, ec);
	if (!fs::is_directory (folder, ec))
		throw ToolError (kExitFailure, "cannot make the folder " + folder);
	std::vector<std::string> written;
	for (size_t i = 0; i < rows.size (); ++i)
	{
		const std::string path = (fs::path (folder) / (rows[i].name + kPresetExtension)).string ();
		AtomicFile file (path);
		file.write (files[i].data (), files[i].size ());
		file.commit ();
		written.push_back (path);
	}
	return written;
}

//------------------------------------------------------------------------
std::vector<std::string> presetFolders (hostkit::Host& host)
{
	// The VST 3 preset location: PRESETS/VENDOR/PLUG-IN NAME, the vendor being
	// the class's own or else the factory's.
	std::string vendor;
	if (IPluginFactory* factory = host.module ().factory ())
	{
		// The factory's vendor is the fallback. It stands when the class has no vendor text of its
		// own or the factory lacks IPluginFactory2.
		PFactoryInfo info{};
		if (factory->getFactoryInfo (&info) == kResultOk)
			vendor = info.vendor;
		FUnknownPtr<IPluginFactory2> factory2 (factory);
		for (int32 i = 0; factory2 && i < factory->countClasses (); ++i)
		{
			// A factory can hold several classes, so the vendor is taken from the one whose id
			// equals the loaded class.
			PClassInfo2 ci{};
			if (factory2->getClassInfo2 (i, &ci) == kResultOk && FUID::fromTUID (ci.cid) == host.classId () &&
			    ci.vendor[0] != 0)
				vendor = ci.vendor;
		}
	}
	const fs::path own = fs::path (vendor) / host.className ();

	std::vector<std::string> folders;
	// The presets folder is a sibling of the program's folder: /build/bin gives /build/presets.
	const fs::path here = programFolder ();
	if (!here.empty ())
		folders.push_back ((here.parent_path () / "presets").string ());
	if (const fs::path home = userHome (); !home.empty ())
		folders.push_back ((home / ".vst3" / "presets" / own).string ());
	folders.push_back ((fs::path ("/usr/local/share/vst3/presets") / own).string ());
	folders.push_back ((fs::path ("/usr/share/vst3/presets") / own).string ());
	return folders;
}

std::vector<FoundPreset> findFactoryPresets (hostkit::Host& host)
{
	std::vector<FoundPreset> found;
	// Shared by all folders and keyed by lower-case name, so "Hall" in an earlier folder hides
	// "hall" in a later one.
	std::set<std::string> seen;
	for (const std::string& folder : presetFolders (host))
	{
		// A folder that does not exist sets ec, and the loop is skipped without an exception. Most
		// systems lack some of these folders.
		std::error_code ec;
		std::vector<FoundPreset> here;
		for (fs::directory_iterator it (folder, ec), end; !ec && it != end; it.increment (ec))
		{
			const fs::path& p = it->path ();
			if (lower (p.extension ().string ()) == kPresetExtension && it->is_regular_file (ec))
				here.push_back ({p.stem ().string (), p.string ()});
		}
		for (FoundPreset& preset : here)
			if (seen.insert (lower (preset.name)).second)
				found.push_back (std::move (preset));
	}
	// Directory iteration has no defined order; sorting makes the listing repeatable.
	std::sort (found.begin (), found.end (),
	           [] (const FoundPreset& a, const FoundPreset& b) { return lower (a.name) < lower (b.name); });
	return found;
}

std::string resolvePreset (hostkit::Host& host, const std::string& pathOrName)
{
	std::error_code ec;
	// An existing file wins over a factory preset of the same name.
	if (fs::is_regular_file (pathOrName, ec))
		return pathOrName;
	// A slash or the preset extension marks the argument as a path. "my/hall" or "hall.vstpreset"
	// then fails as a missing file, while "hall" goes on to the search by name.
	const bool isPath = pathOrName.find ('/') != std::string::npos ||
	                    lower (fs::path (pathOrName).extension ().string ()) == kPresetExtension;
	if (isPath)
		throw ToolError (kExitPreset, "no such preset file: " + pathOrName);

	const std::vector<FoundPreset> presets = findFactoryPresets (host);
	for (const FoundPreset& preset : presets)
		if (lower (preset.name) == lower (pathOrName))
			return preset.path;
	std::string message = "no preset file or factory preset named \"" + pathOrName + "\"";
	if (presets.empty ())
	{
		message += "; no factory presets found in:";
		for (const std::string& folder : presetFolders (host))
			message += "\n  " + folder;
	}
	else
	{
		message += "; the factory presets are:";
		for (const FoundPreset& preset : presets)
			message += "\n  " + preset.name;
	}
	throw ToolError (kExitPreset, message);
}

} // namespace velaro
