#include "x11platform.h"

namespace VSTGUI
{
namespace X11
{

SharedPointer<IPlatformFrame> createFrame (IPlatformFrameCallback*, const CRect&, uint32_t, FrameConfig*)
{
	return {};
}

SharedPointer<IPlatformTimer> createTimer (IPlatformTimerCallback*)
{
	return {};
}

} // namespace X11
} // namespace VSTGUI
