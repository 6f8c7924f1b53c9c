// Writes the VST 3 module information of a bundle (moduleinfo.json): the
// factory information and every class the module's factory reports, with
// the snapshot images the bundle holds for them. Hosts read the file to list
// the plug-in without loading it, so it is made from the loaded module and
// never by hand.
#include "hostkit/host.h"
#include "hostkit/module.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Steinberg;

struct Snapshot
{
	double scaleFactor{1.0};
	std::string path;
};

// One class as it goes into the JSON, held in copies of its own. Fields that the factory's query
// does not supply keep their defaults: empty text, or zero for the numbers.
struct ClassEntry
{
	std::string cid;
	std::string category;
	std::string name;
	std::string vendor;
	std::string version;
	std::string sdkVersion;
	std::vector<std::string> subCategories;
	uint32 flags{0};
	int32 cardinality{0};
	std::vector<Snapshot> snapshots;
};

std::string quoted (const std::string& text)
{
	std::string out = "\"";
	for (const char c : text)
	{
		if (c == '"' || c == '\\')
			out += std::string ("\\") + c;
		else if (static_cast<unsigned char> (c) < 0x20)
		{
			// Six characters and the terminating null need seven bytes.
			char buf[8];
			std::snprintf (buf, sizeof (buf), "\\u%04x", static_cast<unsigned> (c));
			out += buf;
		}
		else
			out += c;
	}
	return out + "\"";
}

// Empty parts are dropped: "Fx|Reverb" and "Fx||Reverb" both give Fx and Reverb, and empty text
// gives an empty list.
std::vector<std::string> splitBars (const std::string& text)
{
	std::vector<std::string> parts;
	std::stringstream in (text);
	for (std::string part; std::getline (in, part, '|');)
		if (!part.empty ())
			parts.push_back (part);
	return parts;
}

// The 16 bytes become 32 hex digits, plus one place for the terminating null. findSnapshots
// compares file names with this text.
std::string cidText (const TUID cid)
{
	char text[33]{};
	FUID::fromTUID (cid).toString (text);
	return text;
}

/** The class list as a host's scan sees it: the Unicode query where the
    factory offers it, else the 8-bit ones; an empty class vendor means the
    factory's. */
std::vector<ClassEntry> readClasses (IPluginFactory* factory, const std::string& factoryVendor)
{
	// These ask the factory for its newer interfaces and are null where it has none. They release
	// their references when the function returns, while the module is still loaded.
	FUnknownPtr<IPluginFactory2> factory2 (factory);
	FUnknownPtr<IPluginFactory3> factory3 (factory);
	std::vector<ClassEntry> classes;
	for (int32 i = 0; i < factory->countClasses (); ++i)
	{
		ClassEntry e;
		PClassInfoW ciW{};
		PClassInfo2 ci2{};
		PClassInfo ci{};
		// The choice is made for each class, so a class that fails the Unicode query can still be
		// read through an older one. A class that answers none of the three is left out.
		if (factory3 && factory3->getClassInfoUnicode (i, &ciW) == kResultOk)
		{
			e = {cidText (ciW.cid),
			     ciW.category,
			     hostkit::toUtf8 (ciW.name),
			     hostkit::toUtf8 (ciW.vendor),
			     hostkit::toUtf8 (ciW.version),
			     hostkit::toUtf8 (ciW.sdkVersion),
			     splitBars (ciW.subCategories),
			     ciW.classFlags,
			     ciW.cardinality,
			     {}};
		}
		else if (factory2 && factory2->getClassInfo2 (i, &ci2) == kResultOk)
		{
			e = {cidText (ci2.cid),
			     ci2.category,
			     ci2.name,
			     ci2.vendor,
			     ci2.version,
			     ci2.sdkVersion,
			     splitBars (ci2.subCategories),
			     ci2.classFlags,
			     ci2.cardinality,
			     {}};
		}
		else if (factory->getClassInfo (i, &ci) == kResultOk)
		{
			// The oldest structure has no vendor, version or sub-categories; the vendor is filled
			// in below, the others stay empty.
			e.cid = cidText (ci.cid);
			e.category = ci.category;
			e.name = ci.name;
			e.cardinality = ci.cardinality;
		}
		else
			continue;
		if (e.vendor.empty ())
			e.vendor = factoryVendor;
		classes.push_back (std::move (e));
	}
	return classes;
}

/** Contents/Resources/Snapshots/<class id>_snapshot.png at scale 1 and
    <class id>_snapshot_<scale>x.png at other scales. */
void findSnapshots (const fs::path& bundle, std::vector<ClassEntry>& classes)
{
	const fs::path folder = bundle / "Contents" / "Resources" / "Snapshots";
	std::error_code ec;
	// A missing folder sets ec and ends the loop at once, so a bundle without snapshots is no
	// error. Stepping with increment (ec) avoids the exception that ++ could throw.
	for (fs::directory_iterator it (folder, ec), end; !ec && it != end; it.increment (ec))
	{
		const std::string file = it->path ().filename ().string ();
		// 32 digits of class id plus the 13 characters of "_snapshot.png" make the shortest name
		// that can match. The check also ensures that the stem is long enough for the substr calls
		// below.
		if (file.size () < 32 + 13 || it->path ().extension () != ".png")
			continue;
		const std::string stem = it->path ().stem ().string ();
		const std::string id = stem.substr (0, 32);
		const std::string rest = stem.substr (32);
		// Stays zero for a name that fits neither pattern. In "_snapshot_1.5x" the prefix takes 10
		// characters and the final x one more, so 14 - 11 = 3 characters remain, "1.5".
		double scale = 0.0;
		if (rest == "_snapshot")
			scale = 1.0;
		else if (rest.rfind ("_snapshot_", 0) == 0 && rest.back () == 'x')
			scale = std::strtod (rest.substr (10, rest.size () - 11).c_str (), nullptr);
		// Written as a negation so that a NaN from strtod is skipped too.
		if (!(scale > 0.0))
			continue;
		// The comparison needs the upper-case digits that cidText gives, while the stored path
		// keeps the file name's own case.
		std::string upper = id;
		for (char& ch : upper)
			ch = static_cast<char> (std::toupper (static_cast<unsigned char> (ch)));
		for (ClassEntry& c : classes)
			if (c.cid == upper)
				c.snapshots.push_back ({scale, "Contents/Resources/Snapshots/" + file});
	}
	// Directory iteration has no defined order, so the images are sorted by scale.
	for (ClassEntry& c : classes)
		std::sort (c.snapshots.begin (), c.snapshots.end (),
		           [] (const Snapshot& a, const Snapshot& b) { return a.scaleFactor < b.scaleFactor; });
}

// The stream's default format drops trailing zeros: 1.0 is written as 1 and 1.5 as 1.5.
std::string number (double value)
{
	std::ostringstream out;
	out << value;
	return out.str ();
}

// Builds the text by hand in a fixed key order. Text values from the module go through quoted, or
// a quote in a name would break the JSON.
std::string moduleInfoJson (const std::string& name, const std::string& version, const PFactoryInfo& info,
                            const std::vector<ClassEntry>& classes)
{
	auto flag = [&info] (int32 bit) { return (info.flags & bit) != 0 ? "true" : "false"; };
	std::ostringstream j;
	j << "{\n";
	j << "  \"Name\": " << quoted (name) << ",\n";
	j << "  \"Version\": " << quoted (version) << ",\n";
	j << "  \"Factory Info\": {\n";
	j << "    \"Vendor\": " << quoted (info.vendor) << ",\n";
	j << "    \"URL\": " << quoted (info.url) << ",\n";
	j << "    \"E-Mail\": " << quoted (info.email) << ",\n";
	j << "    \"Flags\": {\n";
	j << "      \"Unicode\": " << flag (PFactoryInfo::kUnicode) << ",\n";
	j << "      \"Classes Discardable\": " << flag (PFactoryInfo::kClassesDiscardable) << ",\n";
	j << "      \"Component Non Discardable\": " << flag (PFactoryInfo::kComponentNonDiscardable) << "\n";
	j << "    }\n";
	j << "  },\n";
	j << "  \"Classes\": [";
	for (size_t i = 0; i < classes.size (); ++i)
	{
		const ClassEntry& c = classes[i];
		// The comma comes before each entry but the first, because JSON allows none after the
		// last.
		j << (i ? "," : "") << "\n    {\n";
		j << "      \"CID\": " << quoted (c.cid) << ",\n";
		j << "      \"Category\": " << quoted (c.category) << ",\n";
		j << "      \"Name\": " << quoted (c.name) << ",\n";
		j << "      \"Vendor\": " << quoted (c.vendor) << ",\n";
		j << "      \"Version\": " << quoted (c.version) << ",\n";
		j << "      \"SDKVersion\": " << quoted (c.sdkVersion) << ",\n";
		// As the SDK's own tool writes it: no key for a class without sub-categories.
		if (!c.subCategories.empty ())
		{
			j << "      \"Sub Categories\": [";
			for (size_t k = 0; k < c.subCategories.size (); ++k)
				j << (k ? ", " : "") << quoted (c.subCategories[k]);
			j << "],\n";
		}
		j << "      \"Class Flags\": " << c.flags << ",\n";
		j << "      \"Cardinality\": " << c.cardinality << ",\n";
		j << "      \"Snapshots\": [";
		for (size_t k = 0; k < c.snapshots.size (); ++k)
			j << (k ? "," : "") << "\n        {\"Scale Factor\": " << number (c.snapshots[k].scaleFactor)
			  << ", \"Path\": " << quoted (c.snapshots[k].path) << "}";
		// An empty list closes on the same line as [], a filled one on a line of its own.
		j << (c.snapshots.empty () ? "]\n" : "\n      ]\n");
		j << "    }";
	}
	j << "\n  ]\n}\n";
	return j.str ();
}

/** The file appears whole or not at all: a build interrupted here must not
    leave a half-written file in the bundle. */
bool writeWhole (const std::string& path, const std::string& text)
{
	// Placed beside the target so that the rename stays within one file system.
	const std::string temporary = path + ".part";
	{
		// The inner block closes the stream before the rename, which Windows may refuse for an
		// open file. Binary mode keeps the line ends as they are, and trunc discards what an
		// interrupted run left in the temporary.
		std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
		out << text;
		if (!out.flush ())
			return false;
	}
	std::error_code ec;
	fs::rename (temporary, path, ec);
	if (ec)
		fs::remove (temporary, ec);
	return !ec;
}

} // namespace

// Returns 2 for wrong arguments or a path that is no folder, and 1 when the module cannot be
// loaded or read. Messages go to stderr, as stdout may carry the JSON.
int main (int argc, char** argv)
{
	if (argc < 2 || argc > 3)
	{
		std::fprintf (stderr, "usage: moduleinfo BUNDLE [OUTPUT]\n"
		                      "Writes the bundle's module information as JSON to OUTPUT or to stdout.\n");
		return 2;
	}
	const fs::path bundle = fs::path (argv[1]).lexically_normal ();
	std::error_code ec;
	if (!fs::is_directory (bundle, ec))
	{
		std::fprintf (stderr, "moduleinfo: %s is not a bundle folder\n", argv[1]);
		return 2;
	}

	hostkit::Module module;
	if (!module.load (bundle.string ()))
	{
		std::fprintf (stderr, "moduleinfo: %s\n", module.error ().c_str ());
		return 1;
	}
	// Borrowed from module, which releases it when main returns, so it must not be released here.
	IPluginFactory* factory = module.factory ();
	PFactoryInfo info{};
	if (factory->getFactoryInfo (&info) != kResultOk)
	{
		std::fprintf (stderr, "moduleinfo: the factory gives no factory information\n");
		return 1;
	}
	std::vector<ClassEntry> classes = readClasses (factory, info.vendor);
	// The version lookup below calls front (), which needs at least one class.
	if (classes.empty ())
	{
		std::fprintf (stderr, "moduleinfo: the factory reports no classes\n");
		return 1;
	}
	findSnapshots (bundle, classes);

	// The module's version is its audio processor's.
	std::string version = classes.front ().version;
	// The first audio effect class decides; without one, the first class's version stands.
	for (const ClassEntry& c : classes)
		if (c.category == kVstAudioEffectClass)
		{
			version = c.version;
			break;
		}
	const std::string name = (bundle.filename ().empty () ? bundle.parent_path () : bundle).stem ().string ();
	const std::string json = moduleInfoJson (name, version, info, classes);

	if (argc == 2)
	{
		std::fwrite (json.data (), 1, json.size (), stdout);
		return std::fflush (stdout) == 0 ? 0 : 1;
	}
	if (!writeWhole (argv[2], json))
	{
		std::fprintf (stderr, "moduleinfo: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
