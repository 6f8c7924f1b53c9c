//------------------------------------------------------------------------
// The X11 side of the Linux back end: the host's run loop as the toolkit
// sees it, and the child window of the host's window.
//------------------------------------------------------------------------
#pragma once

#include "../iplatformframe.h"
#include "../iplatformtimer.h"
#include <cstdint>

namespace VSTGUI
{
namespace X11
{

class IEventHandler
{
public:
	virtual ~IEventHandler () = default;
	virtual void onEvent () = 0;
};

class ITimerHandler
{
public:
	virtual ~ITimerHandler () = default;
	virtual void onTimer () = 0;
};

/** The host's event loop: file descriptors and timers, all on the UI thread. */
class IRunLoop : public CBaseObject
{
public:
	virtual bool registerEventHandler (int fd, IEventHandler* handler) = 0;
	virtual bool unregisterEventHandler (IEventHandler* handler) = 0;
	virtual bool registerTimer (uint64_t intervalMs, ITimerHandler* handler) = 0;
	virtual bool unregisterTimer (ITimerHandler* handler) = 0;
};

struct FrameConfig : public IPlatformFrameConfig
{
	SharedPointer<IRunLoop> runLoop;
};

/** A child window of parentWindow; null without a run loop or an X server. */
SharedPointer<IPlatformFrame> createFrame (IPlatformFrameCallback* callback, const CRect& size,
                                           uint32_t parentWindow, FrameConfig* config);
/** A timer on the run loop of the open editor windows; null when none is open. */
SharedPointer<IPlatformTimer> createTimer (IPlatformTimerCallback* callback);

} // namespace X11
} // namespace VSTGUI
