//------------------------------------------------------------------------
// The host's run loop (Steinberg::Linux::IRunLoop, offered by the
// IPlugFrame that the host hands an editor) as the toolkit's X11 run loop.
//------------------------------------------------------------------------
#pragma once

#if defined(__linux__)

#include "../lib/platform/linux/x11platform.h"

namespace Steinberg
{
class IPlugFrame;
}

namespace VSTGUI
{

/** The run loop of the host behind plugFrame; null when there is no frame or
    the host offers no run loop, in which case an editor must not open. */
SharedPointer<X11::IRunLoop> createHostRunLoop (Steinberg::IPlugFrame* plugFrame);

} // namespace VSTGUI

#endif
