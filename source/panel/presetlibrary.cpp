#include "presetlibrary.h"
#include "plugids.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"
#include "vstgui/lib/vstguiinit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <shlobj.h>
#include <windows.h>
#endif

namespace NQ
{
namespace PresetLibrary
{

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
constexpr const char* kExtension = ".vstpreset";
// Larger files are no presets of ours; they are not read at all.
constexpr std::uintmax_t kMaxPresetBytes = 1 << 20;

fs::path pathOf (const std::string& utf8)
{
	return fs::path (std::u8string (utf8.begin (), utf8.end ()));
}

std::string utf8Of (const fs::path& p)
{
	const std::u8string s = p.u8string ();
	return std::string (s.begin (), s.end ());
}
} // namespace

std::string factoryFolder ()
{
	return VSTGUI::getResourceFolder () + "/Presets";
}

std::string userFolder ()
{
#if defined(_WIN32)
	PWSTR documents = nullptr;
	std::string folder;
	if (SUCCEEDED (SHGetKnownFolderPath (FOLDERID_Documents, 0, nullptr, &documents)))
		folder = utf8Of (fs::path (documents) / L"VST3 Presets" / L"MERLOQ Soft" / L"nq VELARO Hall");
	CoTaskMemFree (documents);
	return folder;
#else
	const char* home = std::getenv ("HOME");
	if (!home || !*home)
		return {};
	return std::string (home) + "/.vst3/presets/MERLOQ Soft/nq VELARO Hall";
#endif
}

bool read (const std::string& path, PlugState& state, std::string& why)
{
	std::error_code ec;
	const fs::path p = pathOf (path);
	const auto bytes = fs::file_size (p, ec);
	if (ec || !fs::is_regular_file (p, ec))
	{
		why = "cannot read the preset";
		return false;
	}
	if (bytes > kMaxPresetBytes)
	{
		why = "not a preset of this plug-in";
		return false;
	}
	std::ifstream file (p, std::ios::binary);
	std::vector<char> data ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
	if (!file.good () && !file.eof ())
	{
		why = "cannot read the preset";
		return false;
	}
	IPtr<MemoryStream> stream = owned (new MemoryStream (data.data (), static_cast<TSize> (data.size ())));
	Vst::PresetFile preset (stream);
	if (!preset.readChunkList () || preset.getClassID () != kPlugProcessorUID)
	{
		why = "not a preset of this plug-in";
		return false;
	}
	const Vst::PresetFile::Entry* entry = preset.getEntry (Vst::kComponentState);
	PlugState read;
	// The stream would take an offset before the start as given and read from there.
	const auto fileBytes = static_cast<TSize> (data.size ());
	if (!entry || entry->size != PlugState::kStreamBytes || entry->offset < 0 ||
	    entry->offset > fileBytes - entry->size || !preset.seekToComponentState () ||
	    readState (stream, read) != kResultOk)
	{
		why = "a damaged preset";
		return false;
	}
	state = read;
	return true;
}

std::vector<PresetEntry> scan (const std::string& factoryDir, const std::string& userDir)
{
	std::vector<PresetEntry> all;
	for (const auto& [dir, factory] : {std::pair{factoryDir, true}, std::pair{userDir, false}})
	{
		std::error_code ec;
		if (dir.empty () || !fs::is_directory (pathOf (dir), ec))
			continue;
		std::vector<PresetEntry> group;
		for (fs::directory_iterator it (pathOf (dir), ec), end; !ec && it != end; it.increment (ec))
		{
			if (it->path ().extension () != kExtension)
				continue;
			PresetEntry e{utf8Of (it->path ().stem ()), utf8Of (it->path ()), factory};
			PlugState probe;
			std::string why;
			if (read (e.path, probe, why))
				group.push_back (std::move (e));
		}
		std::sort (group.begin (), group.end (),
		           [] (const PresetEntry& a, const PresetEntry& b) { return a.name < b.name; });
		all.insert (all.end (), group.begin (), group.end ());
	}
	return all;
}

bool isValidName (const std::string& name)
{
	if (name.empty () || name.size () > 64 || name.front () == ' ' || name.back () == ' ' ||
	    name.back () == '.' || name == "." || name == "..")
		return false;
	for (unsigned char c : name)
		if (c < 0x20 ||
		    std::string_view ("/\\:*?\"<>|").find (static_cast<char> (c)) != std::string_view::npos)
			return false;
	return true;
}

bool write (const std::string& folder, const std::string& name, const PlugState& state, std::string& path,
            std::string& why)
{
	if (!isValidName (name))
	{
		why = "a name without / \\ : * ? \" < > |, please";
		return false;
	}
	if (folder.empty ())
	{
		why = "no preset folder on this system";
		return false;
	}
	std::error_code ec;
	const fs::path dir = pathOf (folder);
	fs::create_directories (dir, ec);
	if (!fs::is_directory (dir, ec))
	{
		why = "cannot make the preset folder";
		return false;
	}
	IPtr<MemoryStream> component = owned (new MemoryStream);
	IPtr<MemoryStream> out = owned (new MemoryStream);
	if (writeState (component, state) != kResultOk)
	{
		why = "cannot build the preset";
		return false;
	}
	component->seek (0, IBStream::kIBSeekSet, nullptr);
	if (!Vst::PresetFile::savePreset (out, kPlugProcessorUID, component))
	{
		why = "cannot build the preset";
		return false;
	}
	// Written beside and renamed, so a failure never leaves half a preset.
	const fs::path target = dir / pathOf (name + kExtension);
	const fs::path temporary = dir / pathOf ("." + name + kExtension + ".part");
	{
		std::ofstream file (temporary, std::ios::binary | std::ios::trunc);
		file.write (out->getData (), static_cast<std::streamsize> (out->getSize ()));
		file.close ();
		if (!file)
		{
			fs::remove (temporary, ec);
			why = "cannot write to the preset folder";
			return false;
		}
	}
	fs::rename (temporary, target, ec);
	if (ec)
	{
		fs::remove (temporary, ec);
		why = "cannot write to the preset folder";
		return false;
	}
	path = utf8Of (target);
	return true;
}

} // namespace PresetLibrary
} // namespace NQ
