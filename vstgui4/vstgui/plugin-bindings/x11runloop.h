//------------------------------------------------------------------------
// The host's run loop (Steinberg::Linux::IRunLoop, from the IPlugFrame) as
// the X11 back end's run loop.
//------------------------------------------------------------------------
#pragma once

#include "../lib/platform/iplatformframe.h"
#include <memory>

namespace Steinberg
{
class IPlugFrame;
}

namespace VSTGUI
{
namespace X11
{

class IRunLoop;

/** The frame configuration for a window on the host's run loop; null when the host
    gave no run loop (the editor then refuses to attach). */
std::unique_ptr<IPlatformFrameConfig> makeFrameConfig (Steinberg::IPlugFrame* plugFrame);

/** The run loop of the host behind plugFrame; null when there is no frame or the
    host offers no run loop. */
SharedPointer<IRunLoop> createHostRunLoop (Steinberg::IPlugFrame* plugFrame);

} // namespace X11
} // namespace VSTGUI
