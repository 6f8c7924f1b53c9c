#include "panelsettings.h"
#include "base/source/fstreamer.h"

#include <cmath>
#include <cstring>

namespace NQ
{

using namespace Steinberg;

namespace
{
constexpr char kMagic[4] = {'N', 'Q', 'P', 'N'};
constexpr int32 kVersion = 1;
constexpr int32 kKeepMixFlag = 1;
// Beyond what any editor offers: a stored zoom outside is not ours.
constexpr double kLowestZoom = 0.25, kHighestZoom = 8.0;
} // namespace

tresult writePanelSettings (IBStream* stream, const PanelSettings& settings)
{
	if (!stream)
		return kInvalidArgument;
	IBStreamer s (stream, kLittleEndian);
	const bool ok = s.writeRaw (kMagic, sizeof (kMagic)) == sizeof (kMagic) && s.writeInt32 (kVersion) &&
	                s.writeInt32 (settings.keepMix ? kKeepMixFlag : 0) && s.writeDouble (settings.editorZoom);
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
	    !s.readInt32 (version) || version != kVersion || !s.readInt32 (flags) || !s.readDouble (zoom) ||
	    !std::isfinite (zoom) || zoom < kLowestZoom || zoom > kHighestZoom)
		return kResultFalse;
	settings.keepMix = (flags & kKeepMixFlag) != 0;
	settings.editorZoom = zoom;
	return kResultOk;
}

} // namespace NQ
