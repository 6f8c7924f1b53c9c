#include "x11runloop.h"

#if !defined(_WIN32)

namespace VSTGUI
{
namespace X11
{

std::unique_ptr<IPlatformFrameConfig> makeFrameConfig (Steinberg::IPlugFrame*)
{
	return {};
}

} // namespace X11
} // namespace VSTGUI

#endif
