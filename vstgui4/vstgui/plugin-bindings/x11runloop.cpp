/*
 * Lets the X11 back end take its file descriptor events and timers from the plug-in host's run
 * loop. createHostRunLoop asks the plug frame for that loop and puts a HostRunLoop around it,
 * which makeFrameConfig stores in the frame configuration. Each registered handler gets a
 * reference-counted wrapper, and it is the wrapper the host calls. HostRunLoop lists the wrappers
 * it registered, finds them again by target, and detaches those still listed when it is destroyed.
 */
#include "x11runloop.h"

#if !defined(_WIN32)

#include "../lib/platform/linux/x11platform.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <vector>

namespace VSTGUI
{
namespace X11
{
namespace
{

using Steinberg::tresult;

// The host keeps a reference to what we register and may call it once more
// in the same round of its loop after we unregistered it: each wrapper
// forgets its target on removal and lives until the host lets go.
class EventHandler : public Steinberg::Linux::IEventHandler
{
public:
	explicit EventHandler (X11::IEventHandler* target) : target (target) { FUNKNOWN_CTOR }
	virtual ~EventHandler () = default;
	void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor) override
	{
		// The target may unregister itself inside onEvent, which drops the list's reference; this
		// one keeps the wrapper alive until the call returns.
		Steinberg::IPtr<EventHandler> keep (this);
		if (target)
			target->onEvent ();
	}
	X11::IEventHandler* target;
	DECLARE_FUNKNOWN_METHODS
};
IMPLEMENT_FUNKNOWN_METHODS (EventHandler, Steinberg::Linux::IEventHandler,
                            Steinberg::Linux::IEventHandler::iid)

class TimerHandler : public Steinberg::Linux::ITimerHandler
{
public:
	explicit TimerHandler (X11::ITimerHandler* target) : target (target) { FUNKNOWN_CTOR }
	virtual ~TimerHandler () = default;
	void PLUGIN_API onTimer () override
	{
		Steinberg::IPtr<TimerHandler> keep (this);
		if (target)
			target->onTimer ();
	}
	X11::ITimerHandler* target;
	DECLARE_FUNKNOWN_METHODS
};
IMPLEMENT_FUNKNOWN_METHODS (TimerHandler, Steinberg::Linux::ITimerHandler,
                            Steinberg::Linux::ITimerHandler::iid)

class HostRunLoop : public IRunLoop
{
public:
	explicit HostRunLoop (Steinberg::IPtr<Steinberg::Linux::IRunLoop> host) : host (std::move (host)) {}
	~HostRunLoop () noexcept override
	{
		// Whatever the toolkit left registered must not outlive us in the host.
		for (auto& e : events)
		{
			// The target is cleared before unregistering, so a late call from the host finds null
			// and does nothing.
			e->target = nullptr;
			host->unregisterEventHandler (e);
		}
		for (auto& t : timers)
		{
			t->target = nullptr;
			host->unregisterTimer (t);
		}
	}

	bool registerEventHandler (int fd, X11::IEventHandler* handler) override
	{
		// owned adopts the reference the new object starts with, so a wrapper the host refuses is
		// released on return.
		auto wrapper = Steinberg::owned (new EventHandler (handler));
		if (host->registerEventHandler (wrapper, fd) != Steinberg::kResultOk)
			return false;
		// Listed only after the host accepted it, so the destructor unregisters nothing the host
		// refused.
		events.push_back (wrapper);
		return true;
	}
	bool unregisterEventHandler (X11::IEventHandler* handler) override
	{
		// Removes one registration per call, the earliest first: a handler registered for two
		// descriptors needs two calls.
		auto it =
		    std::find_if (events.begin (), events.end (), [&] (auto& e) { return e->target == handler; });
		if (it == events.end ())
			return false;
		// This copy holds the wrapper after the list entry is erased; it is still needed for the
		// two steps below.
		auto wrapper = *it;
		events.erase (it);
		wrapper->target = nullptr;
		return host->unregisterEventHandler (wrapper) == Steinberg::kResultOk;
	}
	bool registerTimer (uint64_t intervalMs, X11::ITimerHandler* handler) override
	{
		auto wrapper = Steinberg::owned (new TimerHandler (handler));
		if (host->registerTimer (wrapper, intervalMs) != Steinberg::kResultOk)
			return false;
		timers.push_back (wrapper);
		return true;
	}
	bool unregisterTimer (X11::ITimerHandler* handler) override
	{
		auto it =
		    std::find_if (timers.begin (), timers.end (), [&] (auto& t) { return t->target == handler; });
		if (it == timers.end ())
			return false;
		auto wrapper = *it;
		timers.erase (it);
		wrapper->target = nullptr;
		return host->unregisterTimer (wrapper) == Steinberg::kResultOk;
	}

private:
	Steinberg::IPtr<Steinberg::Linux::IRunLoop> host;
	std::vector<Steinberg::IPtr<EventHandler>> events;
	std::vector<Steinberg::IPtr<TimerHandler>> timers;
};

} // namespace

SharedPointer<IRunLoop> createHostRunLoop (Steinberg::IPlugFrame* plugFrame)
{
	if (!plugFrame)
		return {};
	Steinberg::Linux::IRunLoop* host = nullptr;
	if (plugFrame->queryInterface (Steinberg::Linux::IRunLoop::iid, reinterpret_cast<void**> (&host)) !=
	        Steinberg::kResultOk ||
	    !host)
		return {};
	// queryInterface already added a reference for us; owned takes it over without adding another,
	// and HostRunLoop releases it at its end.
	return makeOwned<HostRunLoop> (Steinberg::owned (host));
}

std::unique_ptr<IPlatformFrameConfig> makeFrameConfig (Steinberg::IPlugFrame* plugFrame)
{
	auto runLoop = createHostRunLoop (plugFrame);
	if (!runLoop)
		return {};
	auto config = std::make_unique<FrameConfig> ();
	config->runLoop = std::move (runLoop);
	return config;
}

} // namespace X11
} // namespace VSTGUI

#endif
