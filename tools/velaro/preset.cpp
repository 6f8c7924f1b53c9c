#include "preset.h"
#include "errors.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace velaro
{

using namespace Steinberg;
using namespace Steinberg::Vst;

void loadPreset (hostkit::Host& host, const std::string& path)
{
	std::error_code ec;
	if (!std::filesystem::is_regular_file (path, ec))
		throw ToolError (kExitPreset, "no such preset file: " + path);
	std::ifstream file (path, std::ios::binary);
	std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
	if (!file.good () && !file.eof ())
		throw ToolError (kExitPreset, "cannot read " + path);

	IPtr<MemoryStream> stream = owned (new MemoryStream (bytes.data (), static_cast<TSize> (bytes.size ())));
	PresetFile preset (stream);
	if (!preset.readChunkList ())
		throw ToolError (kExitPreset, path + " is not a VST 3 preset");
	if (preset.getClassID () != host.classId ())
	{
		char cid[33]{};
		preset.getClassID ().toString (cid);
		throw ToolError (kExitPreset, path + " is a preset for another plug-in (class " + cid + ")");
	}
	if (!preset.contains (kComponentState))
		throw ToolError (kExitPreset, path + " holds no processor state");
	// The stream would take an offset before the start as given and read from there.
	const auto fileBytes = static_cast<TSize> (bytes.size ());
	for (const ChunkType chunk : {kComponentState, kControllerState})
		if (const auto* e = preset.getEntry (chunk);
		    e && (e->offset < 0 || e->size < 0 || e->size > fileBytes || e->offset > fileBytes - e->size))
			throw ToolError (kExitPreset, path + " is damaged: a chunk lies outside the file");
	if (!preset.restoreComponentState (host.component ()))
		throw ToolError (kExitPreset, "the plug-in refused the state in " + path);
	if (!preset.restoreComponentState (host.controller ()))
		throw ToolError (kExitPreset, "the plug-in's controller refused the state in " + path);
	// A controller that keeps no state of its own answers kNotImplemented; the
	// processor's state above is what counts.
	if (preset.contains (kControllerState))
		preset.restoreControllerState (host.controller ());
}

std::vector<char> makePreset (hostkit::Host& host)
{
	std::vector<char> state;
	if (!host.getState (state))
		throw ToolError (kExitFailure, "the plug-in did not give its state");
	IPtr<MemoryStream> componentStream =
	    owned (new MemoryStream (state.data (), static_cast<TSize> (state.size ())));

	// The sound only: the controller's own state holds the panel's settings
	// (size, keep Mix), which a preset must not change for whoever loads it.
	IPtr<MemoryStream> out = owned (new MemoryStream);
	if (!PresetFile::savePreset (out, host.classId (), componentStream))
		throw ToolError (kExitFailure, "cannot build the preset");
	return {out->getData (), out->getData () + out->getSize ()};
}

} // namespace velaro
