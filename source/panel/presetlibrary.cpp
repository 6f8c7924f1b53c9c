/*
 * Finds, reads, writes and lists presets from the factory set and from the user's VST3 and LV2
 * folders. A scan turns each source into entries that carry a name and a decoded state, drops
 * copies, and sorts the user's part behind the factory's. PresetList caches that result together
 * with the folders' times, and scans again when it was marked stale or a time has moved. Functions
 * that can fail return false with a short text in `why`, and fill their result only on success.
 */
#include "presetlibrary.h"
#include "factorypresets.h"
#include "lv2presetfile.h"
#include "plugids.h"
#include "plugparamtable.h"
#include "utf8text.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <shlobj.h>
#include <windows.h>
#endif

namespace NQ
{

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
constexpr const char* kExtension = ".vstpreset";
// Larger files are no presets of ours; they are not read at all.
constexpr std::uintmax_t kMaxPresetBytes = 1 << 20;
// Longer names are refused: with the extension they stay a file name on every system.
constexpr size_t kMaxNameBytes = 64;

// Folds byte by byte, for sorting only. The cast to unsigned char matters, because tolower is
// undefined for the negative values a plain char can hold in UTF-8 text.
std::string lower (std::string s)
{
	for (char& c : s)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return s;
}

std::vector<PresetEntry> scanVst3 (const std::string& folder)
{
	std::vector<PresetEntry> found;
	std::error_code ec;
	if (folder.empty ())
		return found;
	// The error_code forms keep a missing or unreadable folder from throwing: the loop just ends,
	// and whatever was found before the error is still returned.
	for (fs::directory_iterator it (pathOf (folder), ec), end; !ec && it != end; it.increment (ec))
	{
		if (it->path ().extension () != kExtension)
			continue;
		PresetEntry e;
		e.name = nameForDisplay (utf8Of (it->path ().stem ()));
		e.source = PresetEntry::Source::Vst3;
		e.path = utf8Of (it->path ());
		std::string why;
		// A file that fails to read is left out silently; its reason in `why` is dropped.
		if (!e.name.empty () && PresetLibrary::read (e.path, e.state, why))
			found.push_back (std::move (e));
	}
	return found;
}

} // namespace

// Where the system gives no documents or home folder, `vst3` stays empty; scanVst3 then finds
// nothing and makeFolder refuses to write.
PresetFolders PresetFolders::user ()
{
	PresetFolders folders;
#if defined(_WIN32)
	PWSTR documents = nullptr;
	if (SUCCEEDED (SHGetKnownFolderPath (FOLDERID_Documents, 0, nullptr, &documents)))
		folders.vst3 = utf8Of (fs::path (documents) / L"VST3 Presets" / L"MERLOQ Soft" / L"nq VELARO Hall");
	CoTaskMemFree (documents);
#else
	const char* home = std::getenv ("HOME");
	if (home && *home)
		folders.vst3 = std::string (home) + "/.vst3/presets/MERLOQ Soft/nq VELARO Hall";
#endif
	folders.lv2 = Lv2Presets::userFolder ();
	return folders;
}

namespace PresetLibrary
{

double presetValue (const PlugState& state, Vst::ParamID id)
{
	if (id < kLevelId || id >= kNumParams)
		return 0.0;
	const double stored = state.normValue[id - kLevelId];
	// NaN must be caught before the clamp, which would let it through; and since NaN differs from
	// itself, sameSound would then call a state different from its own copy.
	return std::isnan (stored) ? kParamTable[id].startNorm : std::clamp (stored, 0.0, 1.0);
}

bool sameSound (const PlugState& a, const PlugState& b)
{
	for (Vst::ParamID id = kLevelId; id < kNumParams; ++id)
		if (presetValue (a, id) != presetValue (b, id))
			return false;
	return true;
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
	// Checked before the file is loaded, so a huge file costs no memory.
	if (bytes > kMaxPresetBytes)
	{
		why = "not a preset of this plug-in";
		return false;
	}
	std::ifstream file (p, std::ios::binary);
	std::vector<char> data ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
	// A file that could not be opened has its fail bit set without the end-of-file bit, and is
	// caught here.
	if (!file.good () && !file.eof ())
	{
		why = "cannot read the preset";
		return false;
	}
	// The stream works on `data`'s own buffer without copying it, so `data` must outlive the
	// stream and must not be resized while it is in use.
	IPtr<MemoryStream> stream = owned (new MemoryStream (data.data (), static_cast<TSize> (data.size ())));
	Vst::PresetFile preset (stream);
	if (!preset.readChunkList () || preset.getClassID () != kPlugProcessorUID)
	{
		why = "not a preset of this plug-in";
		return false;
	}
	const Vst::PresetFile::Entry* entry = preset.getEntry (Vst::kComponentState);
	// Decoded into a local first, so the caller's state is untouched when the preset turns out
	// damaged.
	PlugState read;
	// The stream would take an offset before the start as given and read from there.
	const auto fileBytes = static_cast<TSize> (data.size ());
	// The order of tests matters: the entry's size is pinned first, then the offset is compared
	// with a difference rather than a sum, which cannot overflow. With a 500-byte file and a
	// 48-byte state, the last accepted offset would be 452; a file shorter than the state gives a
	// negative limit, which no offset passes.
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

std::vector<PresetEntry> scan (const PresetFolders& folders, PresetEntry::Source preferred)
{
	std::vector<PresetEntry> all;
	for (const FactoryPreset& f : factoryPresets ())
		all.push_back ({f.name, PresetEntry::Source::Factory, {}, {}, f.state, false});
	const size_t factoryCount = all.size ();

	std::vector<PresetEntry> user = scanVst3 (folders.vst3);
	for (Lv2Presets::Found& f : Lv2Presets::scanFolder (folders.lv2))
		user.push_back ({std::move (f.name), PresetEntry::Source::Lv2, std::move (f.bundle),
		                 std::move (f.uri), f.state, false});

	const auto same = [] (const PresetEntry& a, const PresetEntry& b)
	{ return a.name == b.name && sameSound (a.state, b.state); };
	// An installed copy of a factory preset is the factory preset.
	std::erase_if (user,
	               [&] (const PresetEntry& e) {
		               return std::any_of (all.begin (), all.begin () + factoryCount,
		                                   [&] (auto& f) { return same (e, f); });
	               });
	// One preset saved in both formats is listed once, in the edition's own.
	std::vector<PresetEntry> kept;
	for (const PresetEntry& e : user)
	{
		// Looks through the whole of `user`, not `kept`, so the outcome does not depend on scan
		// order. Two equal presets of the same format both stay.
		const bool twin =
		    e.source != preferred &&
		    std::any_of (user.begin (), user.end (),
		                 [&] (const PresetEntry& o) { return o.source == preferred && same (e, o); });
		if (!twin)
			kept.push_back (e);
	}
	// Two presets called "Dark", one per format and with different values, both stay in the list
	// and both get the mark that tells them apart.
	for (PresetEntry& e : kept)
		e.showFormat =
		    std::any_of (kept.begin (), kept.end (),
		                 [&] (const PresetEntry& o) {
			                 return o.name == e.name && o.source != e.source && !sameSound (o.state, e.state);
		                 });
	std::stable_sort (kept.begin (), kept.end (),
	                  [] (const PresetEntry& a, const PresetEntry& b)
	                  {
		                  // Case counts only as a tie-break: "hall" and "Hall" sort together,
		                  // "Hall" first because its byte is lower. The same name in both formats
		                  // then falls back to the order of the sources.
		                  const std::string la = lower (a.name), lb = lower (b.name);
		                  if (la != lb)
			                  return la < lb;
		                  if (a.name != b.name)
			                  return a.name < b.name;
		                  return a.source < b.source;
	                  });
	all.insert (all.end (), std::make_move_iterator (kept.begin ()), std::make_move_iterator (kept.end ()));
	return all;
}

// User presets are read from disk again, so a file changed or removed since the scan is noticed;
// only factory presets use the state held in the entry.
bool reload (const PresetEntry& entry, PlugState& state, std::string& why)
{
	switch (entry.source)
	{
		case PresetEntry::Source::Factory:
			state = entry.state;
			return true;
		case PresetEntry::Source::Vst3:
			return read (entry.path, state, why);
		case PresetEntry::Source::Lv2:
			// A bundle may hold several presets, so the URI picks the right one.
			for (const Lv2Presets::Found& f : Lv2Presets::readBundle (entry.path))
				if (f.uri == entry.uri)
				{
					state = f.state;
					return true;
				}
			why = "cannot read the preset";
			return false;
	}
	return false;
}

bool isValidName (const std::string& name, std::string& why)
{
	// The empty test comes first because front() and back() need a character. Length counts bytes,
	// not letters: 33 letters of two bytes each make 66 and are refused.
	bool ok = !name.empty () && name.size () <= kMaxNameBytes && name.front () != ' ' &&
	          name.back () != ' ' && name.back () != '.' && isValidUtf8 (name);
	for (unsigned char c : name)
		if (c < 0x20 || c == 0x7F ||
		    std::string_view ("/\\:*?\"<>|").find (static_cast<char> (c)) != std::string_view::npos)
			ok = false;
	if (!ok)
		why = name.size () > kMaxNameBytes ? "a shorter name, please"
		                                   : "a name without / \\ : * ? \" < > |, please";
	return ok;
}

bool makeFolder (const std::string& folder, const char* what, fs::path& made, std::string& why)
{
	if (folder.empty ())
	{
		why = std::string ("no ") + what + " on this system";
		return false;
	}
	std::error_code ec;
	made = pathOf (folder);
	fs::create_directories (made, ec);
	// Judged by the result, since create_directories also returns false when the folder already
	// exists.
	if (!fs::is_directory (made, ec))
	{
		why = std::string ("cannot make the ") + what;
		return false;
	}
	return true;
}

bool write (const std::string& folder, const std::string& name, const PlugState& state, std::string& path,
            std::string& why)
{
	fs::path dir;
	if (!isValidName (name, why) || !makeFolder (folder, "preset folder", dir, why))
		return false;
	std::error_code ec;
	IPtr<MemoryStream> component = owned (new MemoryStream);
	IPtr<MemoryStream> out = owned (new MemoryStream);
	if (writeState (component, state) != kResultOk)
	{
		why = "cannot build the preset";
		return false;
	}
	// writeState leaves the position at the end; without the rewind, savePreset would find no
	// state to copy.
	component->seek (0, IBStream::kIBSeekSet, nullptr);
	if (!Vst::PresetFile::savePreset (out, kPlugProcessorUID, component))
	{
		why = "cannot build the preset";
		return false;
	}
	// Written beside and renamed, so a failure never leaves half a preset.
	const fs::path target = dir / pathOf (name + kExtension);
	// It lies in the target's folder so the rename stays on one volume, and its ".part" ending
	// makes scanVst3 pass over a leftover.
	const fs::path temporary = dir / pathOf ("." + name + kExtension + ".part");
	{
		std::ofstream file (temporary, std::ios::binary | std::ios::trunc);
		file.write (out->getData (), static_cast<std::streamsize> (out->getSize ()));
		// Closed before the test so that an error in the last flush is seen too, and so the file
		// is no longer open when it is renamed.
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

//------------------------------------------------------------------------
void PresetList::setFolders (const PresetFolders& folders)
{
	where = folders;
	listed = false;
}

void PresetList::setPreferred (PresetEntry::Source source)
{
	preferred = source;
	listed = false;
}

// The reference is to the cached list, so pointers to its entries do not survive a refresh. Disk
// changes are not looked for here; that takes refreshIfChanged.
const std::vector<PresetEntry>& PresetList::entries ()
{
	if (!listed)
		refresh ();
	return list;
}

void PresetList::refresh ()
{
	// Taken before the scan: a preset saved while scanning then leaves an older time here, and the
	// next refreshIfChanged picks it up. Taken afterwards, the change could be missed.
	listedStamps = stamps ();
	list = PresetLibrary::scan (where, preferred);
	listed = true;
}

bool PresetList::refreshIfChanged ()
{
	if (listed && stamps () == listedStamps)
		return false;
	refresh ();
	return true;
}

std::vector<fs::file_time_type> PresetList::stamps () const
{
	// A preset saved or removed changes its folder's time; a folder that is not
	// there has none.
	std::vector<fs::file_time_type> times;
	for (const std::string& folder : {where.vst3, where.lv2})
	{
		std::error_code ec;
		const auto t =
		    folder.empty () ? fs::file_time_type::min () : fs::last_write_time (pathOf (folder), ec);
		// A missing folder counts as the earliest time, so its later creation shows up as a
		// change.
		times.push_back (ec ? fs::file_time_type::min () : t);
	}
	return times;
}

} // namespace NQ
