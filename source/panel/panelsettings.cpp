#include "panelsettings.h"
#include "utf8text.h"

#include "base/source/fstreamer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace NQ
{

using namespace Steinberg;

namespace
{
constexpr char kMagic[4] = {'N', 'Q', 'P', 'N'};
constexpr int32 kVersion = 2;
constexpr int32 kKeepMixFlag = 1;
// Beyond what any editor offers: a stored zoom outside is not ours.
constexpr double kLowestZoom = 0.25, kHighestZoom = 8.0;
// Far longer than any name the panel saves: a longer one is not ours.
constexpr int32 kMaxNameBytes = 1024;
} // namespace

tresult writePanelSettings (IBStream* stream, const PanelSettings& settings)
{
	if (!stream)
		return kInvalidArgument;
	IBStreamer s (stream, kLittleEndian);
	// A name too long for the state is cut, at a character's start so it stays UTF-8.
	auto nameBytes = static_cast<int32> (std::min<size_t> (settings.presetName.size (), kMaxNameBytes));
	while (nameBytes > 0 && nameBytes < static_cast<int32> (settings.presetName.size ()) &&
	       (static_cast<unsigned char> (settings.presetName[static_cast<size_t> (nameBytes)]) & 0xC0) == 0x80)
		--nameBytes;
	bool ok = s.writeRaw (kMagic, sizeof (kMagic)) == sizeof (kMagic) && s.writeInt32 (kVersion) &&
	          s.writeInt32 (settings.keepMix ? kKeepMixFlag : 0) && s.writeDouble (settings.editorZoom);
	for (double v : settings.presetSound)
		ok = ok && s.writeDouble (v);
	ok = ok && s.writeInt32 (nameBytes) &&
	     (nameBytes == 0 || s.writeRaw (settings.presetName.data (), nameBytes) == nameBytes);
	return ok ? kResultOk : kResultFalse;
}

tresult readPanelSettings (IBStream* stream, PanelSettings& settings)
{
	if (!stream)
		return kInvalidArgument;
	settings = PanelSettings{};
	IBStreamer s (stream, kLittleEndian);
	char magic[sizeof (kMagic)] = {};
	const TSize got = s.readRaw (magic, sizeof (magic));
	if (got == 0)
		return kResultOk; // a host that saved nothing for us
	int32 version = 0, flags = 0;
	double zoom = 0.;
	if (got != sizeof (magic) || std::memcmp (magic, kMagic, sizeof (kMagic)) != 0 ||
	    !s.readInt32 (version) || (version != 1 && version != kVersion) || !s.readInt32 (flags) ||
	    !s.readDouble (zoom) || !std::isfinite (zoom) || zoom < kLowestZoom || zoom > kHighestZoom)
		return kResultFalse;
	PanelSettings read;
	read.keepMix = (flags & kKeepMixFlag) != 0;
	read.editorZoom = zoom;
	if (version >= 2)
	{
		// A preset's sound as loaded: values within [0, 1].
		for (double& v : read.presetSound)
			if (!s.readDouble (v) || !(v >= 0.0 && v <= 1.0))
				return kResultFalse;
		int32 nameBytes = 0;
		if (!s.readInt32 (nameBytes) || nameBytes < 0 || nameBytes > kMaxNameBytes)
			return kResultFalse;
		std::vector<char> name (static_cast<size_t> (nameBytes));
		if (nameBytes > 0 && s.readRaw (name.data (), nameBytes) != nameBytes)
			return kResultFalse;
		read.presetName.assign (name.begin (), name.end ());
		if (!isValidUtf8 (read.presetName) || read.presetName.find ('\0') != std::string::npos)
			return kResultFalse;
	}
	settings = read;
	return kResultOk;
}

} // namespace NQ
