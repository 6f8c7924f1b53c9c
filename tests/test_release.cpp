// What ships beside the module: the factory presets against the table they
// are made from, and the bundle's module information against the factory.
#include "hostkit/host.h"
#include "hostkit/module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;
using nlohmann::json;

// Checks the files that are shipped with the plug-in against their sources. The preset tests read
// the tab-separated table, compare its names with the files in the preset folder, and load each
// file into a fresh host to compare processor and controller with the row. The module tests load
// the bundle and hold its moduleinfo.json against the factory's answers, then run the generating
// tool on a copy of the bundle that has snapshot images added. File contents pass through slurp,
// which returns an empty string for a file that cannot be opened, so callers check for that.
std::string slurp (const fs::path& p)
{
	std::ifstream f (p, std::ios::binary);
	return {std::istreambuf_iterator<char> (f), std::istreambuf_iterator<char> ()};
}

// Empty fields between two separators are kept, but one after the last separator is not: "a||b"
// gives three parts, "a|" only one, and an empty line none.
std::vector<std::string> split (const std::string& line, char separator)
{
	std::vector<std::string> parts;
	std::stringstream in (line);
	for (std::string part; std::getline (in, part, separator);)
		parts.push_back (part);
	return parts;
}

/** The preset table as its header names it: one map of column to text per row. */
std::vector<std::map<std::string, std::string>> readTable ()
{
	// A table that cannot be opened gives no rows and no error here, so both callers check the
	// number of rows they get.
	std::ifstream file (NQ_PRESET_TABLE);
	std::vector<std::string> header;
	std::vector<std::map<std::string, std::string>> rows;
	for (std::string line; std::getline (file, line);)
	{
		if (line.empty () || line.front () == '#')
			continue;
		const auto fields = split (line, '\t');
		if (header.empty ())
		{
			header = fields;
			continue;
		}
		std::map<std::string, std::string> row;
		// Stops at the shorter of header and row. A row that is too short lacks the missing keys,
		// and at () on such a key throws.
		for (size_t i = 0; i < header.size () && i < fields.size (); ++i)
			row[header[i]] = fields[i];
		rows.push_back (row);
	}
	return rows;
}

double readDouble (const std::vector<char>& bytes, size_t at)
{
	double v = 0.0;
	// Copied byte by byte because the doubles in the state start at offset 12, which is not a
	// multiple of 8; reading through a double pointer would be a misaligned access.
	std::memcpy (&v, bytes.data () + at, sizeof (v));
	return v;
}

//------------------------------------------------------------------------
TEST (FactoryPresets, TheBuildMadeOneFilePerTableRow)
{
	std::set<std::string> expected, made;
	for (const auto& row : readTable ())
		expected.insert (row.at ("Name") + ".vstpreset");
	for (const auto& e : fs::directory_iterator (NQ_PRESET_DIR))
		made.insert (e.path ().filename ().string ());
	// Two empty sets would compare equal, so this keeps an unreadable table and an empty folder
	// from passing together.
	EXPECT_GE (expected.size (), 12u);
	// Comparing whole sets catches both directions: a row without a file and a leftover file
	// without a row.
	EXPECT_EQ (made, expected);
}

TEST (FactoryPresets, EachRestoresExactlyTheValuesOfItsRow)
{
	const auto rows = readTable ();
	ASSERT_FALSE (rows.empty ());
	for (const auto& row : rows)
	{
		const std::string& name = row.at ("Name");
		SCOPED_TRACE (name);
		// A new host for each preset, so a value that a preset fails to set shows up as a default
		// and not as the previous preset's value.
		hostkit::Host host;
		ASSERT_TRUE (host.open (NQ_BUNDLE_PATH)) << host.error ();
		std::string bytes = slurp (fs::path (NQ_PRESET_DIR) / (name + ".vstpreset"));
		ASSERT_FALSE (bytes.empty ());
		IPtr<MemoryStream> stream =
		    owned (new MemoryStream (bytes.data (), static_cast<TSize> (bytes.size ())));
		// As a host loads a preset: the processor's setState, then the
		// controller's setComponentState with the same bytes.
		ASSERT_TRUE (PresetFile::loadPreset (stream, host.classId (), host.component (), host.controller ()));

		std::vector<char> state;
		ASSERT_TRUE (host.getState (state));
		// 12 bytes up to the end of the bypass field, 14 doubles (112 bytes) and four 32-bit flags
		// (16 bytes) make 140.
		ASSERT_EQ (state.size (), 140u);
		// Starts at -1 so that the expected 0 can only come from the state.
		int32 bypass = -1;
		std::memcpy (&bypass, state.data () + 8, sizeof (bypass));
		EXPECT_EQ (bypass, 0);
		EXPECT_EQ (host.controller ()->getParamNormalized (0), 0.0);

		size_t checked = 0;
		for (const auto& [column, text] : row)
		{
			// These two columns hold text; the other columns must name a parameter.
			if (column == "Name" || column == "For")
				continue;
			const auto info = host.findParameter (column);
			ASSERT_TRUE (info) << column;
			// Id 0 is Bypass, which has no double in the state. The offset below subtracts 1 from
			// an unsigned id, so 0 would wrap round and point far outside the buffer.
			ASSERT_GE (info->id, 1u);
			// The value the controller makes of the row's plain value, to the bit.
			const double plain = std::strtod (text.c_str (), nullptr);
			const ParamValue expected = host.controller ()->plainParamToNormalized (info->id, plain);
			// Id 1 is read at offset 12, id 8 at 12 + 8 * 7 = 68. The comparison is exact because
			// both sides should come from the same conversion of the same plain value.
			EXPECT_EQ (readDouble (state, 12 + 8 * (info->id - 1)), expected) << column;
			EXPECT_EQ (host.controller ()->getParamNormalized (info->id), expected) << column;
			// The way back to plain goes through rounding, so it gets a tolerance: relative for
			// large values (1e-5 at 10000), and 1e-9 absolute for values up to 1.
			EXPECT_NEAR (host.controller ()->normalizedParamToPlain (info->id, expected), plain,
			             1e-9 * std::max (1.0, std::abs (plain)))
			    << column;
			++checked;
		}
		// Every parameter but Bypass comes from the row.
		EXPECT_EQ (checked, static_cast<size_t> (host.parameterCount () - 1));
	}
}

//------------------------------------------------------------------------
/** The module information the build wrote into a bundle. */
json readModuleInfo (const fs::path& bundle)
{
	const std::string text = slurp (bundle / "Contents" / "Resources" / "moduleinfo.json");
	// EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
	// function that returns one.
	EXPECT_FALSE (text.empty ()) << bundle;
	// With exceptions switched off, bad JSON gives a discarded value, which the caller tests with
	// is_discarded.
	return json::parse (text, nullptr, false);
}

std::string cidText (const TUID cid)
{
	// 32 hexadecimal digits and the terminating zero.
	char text[33]{};
	FUID::fromTUID (cid).toString (text);
	return text;
}

TEST (ModuleInfo, MatchesWhatTheFactoryReports)
{
	const json info = readModuleInfo (NQ_BUNDLE_PATH);
	ASSERT_FALSE (info.is_discarded ());
	hostkit::Module module;
	ASSERT_TRUE (module.load (NQ_BUNDLE_PATH)) << module.error ();
	IPluginFactory* factory = module.factory ();

	EXPECT_EQ (info.at ("Name"), fs::path (NQ_BUNDLE_PATH).stem ().string ());
	PFactoryInfo fi{};
	ASSERT_EQ (factory->getFactoryInfo (&fi), kResultOk);
	const json& f = info.at ("Factory Info");
	EXPECT_EQ (f.at ("Vendor"), fi.vendor);
	EXPECT_EQ (f.at ("URL"), fi.url);
	EXPECT_EQ (f.at ("E-Mail"), fi.email);
	EXPECT_EQ (f.at ("Flags").at ("Unicode"), (fi.flags & PFactoryInfo::kUnicode) != 0);
	EXPECT_EQ (f.at ("Flags").at ("Classes Discardable"),
	           (fi.flags & PFactoryInfo::kClassesDiscardable) != 0);
	EXPECT_EQ (f.at ("Flags").at ("Component Non Discardable"),
	           (fi.flags & PFactoryInfo::kComponentNonDiscardable) != 0);

	// The second factory interface reports vendor, version, SDK version and subcategories, which
	// the first one's class info lacks.
	FUnknownPtr<IPluginFactory2> factory2 (factory);
	ASSERT_TRUE (factory2);
	const json& classes = info.at ("Classes");
	ASSERT_EQ (classes.size (), static_cast<size_t> (factory->countClasses ()));
	for (int32 i = 0; i < factory->countClasses (); ++i)
	{
		PClassInfo2 ci{};
		ASSERT_EQ (factory2->getClassInfo2 (i, &ci), kResultOk);
		// Classes are matched by position, so the JSON must list them in the factory's order.
		const json& c = classes.at (static_cast<size_t> (i));
		SCOPED_TRACE (ci.name);
		EXPECT_EQ (c.at ("CID"), cidText (ci.cid));
		EXPECT_EQ (c.at ("Category"), ci.category);
		EXPECT_EQ (c.at ("Name"), ci.name);
		// An empty class vendor stands for the factory's.
		EXPECT_EQ (c.at ("Vendor"), ci.vendor[0] ? ci.vendor : fi.vendor);
		EXPECT_EQ (c.at ("Version"), ci.version);
		EXPECT_EQ (c.at ("SDKVersion"), ci.sdkVersion);
		std::vector<std::string> subCategories;
		if (ci.subCategories[0])
			subCategories = split (ci.subCategories, '|');
		// The key may be missing for a class without subcategories; the default then stands for an
		// empty list.
		EXPECT_EQ (c.value ("Sub Categories", std::vector<std::string>{}), subCategories);
		EXPECT_EQ (c.at ("Class Flags"), ci.classFlags);
		EXPECT_EQ (c.at ("Cardinality"), ci.cardinality);
		// The snapshot images the bundle holds for the class, no more, no fewer.
		std::set<std::string> listed, held;
		for (const json& s : c.at ("Snapshots"))
			listed.insert (s.at ("Path").get<std::string> ());
		std::error_code ec;
		const fs::path shots = fs::path (NQ_BUNDLE_PATH) / "Contents" / "Resources" / "Snapshots";
		// The error_code form turns a missing Snapshots folder into an empty set instead of an
		// exception. A class without images then needs an empty list in the JSON.
		for (fs::directory_iterator it (shots, ec), end; !ec && it != end; it.increment (ec))
			if (it->path ().filename ().string ().rfind (cidText (ci.cid) + "_snapshot", 0) == 0)
				held.insert ("Contents/Resources/Snapshots/" + it->path ().filename ().string ());
		EXPECT_EQ (listed, held);
		// The module has one version at its top level, and it must be that of the audio effect
		// class.
		if (std::strcmp (ci.category, kVstAudioEffectClass) == 0)
		{
			EXPECT_EQ (info.at ("Version"), ci.version);
		}
	}
}

TEST (ModuleInfo, ListsTheSnapshotsTheBundleHolds)
{
	// A copy of the bundle with snapshot images of the processor class at two
	// scales and files that only look like them.
	std::string pattern = (fs::temp_directory_path () / "moduleinfo-test-XXXXXX").string ();
	ASSERT_NE (mkdtemp (pattern.data ()), nullptr);
	const fs::path dir = pattern;
	const fs::path bundle = dir / fs::path (NQ_BUNDLE_PATH).filename ();
	// Works on a copy, because the added images would otherwise stay in the built bundle and
	// change what the other tests see.
	fs::copy (NQ_BUNDLE_PATH, bundle, fs::copy_options::recursive);
	const fs::path shots = bundle / "Contents" / "Resources" / "Snapshots";
	fs::create_directories (shots);
	const std::string processor = readModuleInfo (NQ_BUNDLE_PATH).at ("Classes").at (0).at ("CID");
	for (const std::string& file :
	     {processor + "_snapshot_2.0x.png", processor + "_snapshot.png", processor + "_thumbnail.png",
	      std::string ("notes.txt"), std::string (32, 'F') + "_snapshot.png"})
		std::ofstream (shots / file) << "png";

	// Quoted for the shell, so that paths with spaces arrive as one argument each.
	const std::string command = std::string ("'") + MODULEINFO_TOOL + "' '" + bundle.string () + "' '" +
	                            (dir / "out.json").string () + "'";
	ASSERT_EQ (std::system (command.c_str ()), 0);
	const json info = json::parse (slurp (dir / "out.json"), nullptr, false);
	ASSERT_FALSE (info.is_discarded ());
	const json expected = json::parse (R"([
		{"Scale Factor": 1, "Path": "Contents/Resources/Snapshots/)" +
	                                   processor + R"(_snapshot.png"},
		{"Scale Factor": 2, "Path": "Contents/Resources/Snapshots/)" +
	                                   processor + R"(_snapshot_2.0x.png"}])");
	// JSON arrays compare in order, so scale 1 must come before 2 although the 2.0x file was
	// created first. The name without a suffix counts as scale 1, while the thumbnail, the text
	// file and the image of another class must not appear.
	EXPECT_EQ (info.at ("Classes").at (0).at ("Snapshots"), expected);
	// A class without images still has the key, with an empty list.
	EXPECT_TRUE (info.at ("Classes").at (1).at ("Snapshots").empty ());
	fs::remove_all (dir);
}

} // namespace
