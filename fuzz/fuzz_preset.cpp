//------------------------------------------------------------------------
// Preset files and the controller's own state of any content: a damaged
// download, another plug-in's preset, a careless host. A preset file, and
// an LV2 preset bundle (the input up to its first zero byte as the
// manifest, the rest as the preset's file), is either refused or gives a
// whole processor state under a name that is UTF-8; the controller's state
// is either its own settings, which it writes back as read, or the
// defaults, and never touches a parameter.
//------------------------------------------------------------------------
#include "fuzzcheck.h"
#include "fuzzstream.h"
#include "panel/factorypresets.h"
#include "panel/lv2presetfile.h"
#include "panel/panelsettings.h"
#include "panel/presetlibrary.h"
#include "panel/utf8text.h"
#include "plugcontroller.h"

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using nqfuzz::check;
using nqfuzz::streamOf;

// A folder of its own for the run, gone when the run ends.
const std::filesystem::path& folder ()
{
	static const auto* dir = []
	{
		std::random_device random;
		auto* path = new std::filesystem::path;
		do
			*path =
			    std::filesystem::temp_directory_path () / ("nq-fuzz-preset-" + std::to_string (random ()));
		while (!std::filesystem::create_directory (*path));
		return path;
	}();
	static const int cleanup = std::atexit ([] { std::filesystem::remove_all (*dir); });
	(void)cleanup;
	return *dir;
}

void presetFile (const uint8_t* data, size_t size)
{
	const auto path = folder () / "Input.vstpreset";
	{
		std::ofstream out (path, std::ios::binary | std::ios::trunc);
		out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
	}
	NQ::PlugState state;
	state.normValue[0] = -7.0; // a marker a refused file must leave alone
	std::string why;
	const bool read = NQ::PresetLibrary::read (path.string (), state, why);
	if (!read)
	{
		check (!why.empty (), "a refusal says why");
		check (state.normValue[0] == -7.0, "a refused preset changes nothing");
	}
	// Listed exactly when it reads, after the factory presets.
	const auto listed = NQ::PresetLibrary::scan ({folder ().string (), {}}, NQ::PresetEntry::Source::Vst3);
	check (listed.size () == NQ::factoryPresets ().size () + (read ? 1u : 0u),
	       "the list holds the presets that read");
}

void lv2Bundle (const uint8_t* data, size_t size)
{
	const std::string input (reinterpret_cast<const char*> (data), size);
	const auto split = std::min (input.find ('\0'), input.size ());
	const auto bundle = folder () / "lv2" / "Input.preset.lv2";
	std::filesystem::create_directories (bundle);
	std::ofstream (bundle / "manifest.ttl", std::ios::binary | std::ios::trunc) << input.substr (0, split);
	std::ofstream (bundle / "p.ttl", std::ios::binary | std::ios::trunc)
	    << (split < input.size () ? input.substr (split + 1) : std::string ());
	const auto found = NQ::Lv2Presets::readBundle (bundle.string ());
	for (const auto& preset : found)
	{
		check (!preset.name.empty () && NQ::isValidUtf8 (preset.name), "a preset has a name in UTF-8");
		check (!preset.uri.empty (), "and an address");
		MemoryStream stream;
		check (NQ::writeState (&stream, preset.state) == kResultOk && stream.getSize () == 140,
		       "and a whole state");
	}
	// The folder's list holds what the bundle gives.
	check (NQ::Lv2Presets::scanFolder ((folder () / "lv2").string ()).size () == found.size (),
	       "the folder lists what the bundle holds");
}

void controllerState (const uint8_t* data, size_t size)
{
	auto controller = Steinberg::owned (new NQ::PlugController);
	controller->initialize (nullptr);
	std::array<double, 9> before{};
	for (ParamID id = 0; id < 9; ++id)
		before[id] = controller->getParamNormalized (id);
	const tresult result = controller->setState (streamOf (data, size));
	for (ParamID id = 0; id < 9; ++id)
		check (controller->getParamNormalized (id) == before[id], "the panel's state touches no parameter");
	const NQ::PanelSettings taken = controller->panelSettings ();
	if (result != kResultOk)
		check (taken == NQ::PanelSettings{}, "a refused state leaves the defaults");
	check (std::isfinite (taken.editorZoom) && taken.editorZoom > 0., "the zoom is a size");
	// What it holds now, it writes back and reads again as the same.
	MemoryStream saved;
	check (controller->getState (&saved) == kResultOk, "getState succeeds");
	saved.seek (0, IBStream::kIBSeekSet, nullptr);
	auto other = Steinberg::owned (new NQ::PlugController);
	other->initialize (nullptr);
	check (other->setState (&saved) == kResultOk, "its own state reads back");
	check (other->panelSettings () == taken, "and comes back the same");
	other->terminate ();
	controller->terminate ();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	presetFile (data, size);
	lv2Bundle (data, size);
	controllerState (data, size);
	return 0;
}
