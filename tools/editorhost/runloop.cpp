/*
 * Keeps lists of plug-in descriptors, plug-in timers and the host's own descriptors, and serves
 * them all on the thread that calls turn(). Plug-ins add and remove entries through the IRunLoop
 * methods, the host through watch() and unwatch(). A turn sleeps in poll() until a descriptor
 * wakes it or the next timer is due, then calls host watches, descriptor handlers and timers in
 * that order. runFor() and runUntil() are loops around turn(). There is no locking, so
 * registration and turns belong on one thread.
 */
#include "editorhost/runloop.h"

#include <poll.h>

#include <algorithm>

namespace editorhost
{

using namespace Steinberg;

IMPLEMENT_REFCOUNT (RunLoop)

tresult PLUGIN_API RunLoop::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, FUnknown::iid, Linux::IRunLoop)
	QUERY_INTERFACE (iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
	*obj = nullptr;
	return kNoInterface;
}

// FUNKNOWN_CTOR starts the reference count at one, which is the reference the creator passes to
// owned().
RunLoop::RunLoop (FdPolicy policy)
    : policy (policy){FUNKNOWN_CTOR}

      RunLoop::~RunLoop () = default;

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
	// A handler can be registered once only, because unregisterEventHandler() identifies the entry
	// by the handler alone.
	if (!handler || fd < 0 || registered (handler))
		return kInvalidArgument;
	fds.push_back ({handler, fd});
	return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	auto it = std::find_if (fds.begin (), fds.end (), [&] (const Fd& f) { return f.handler == handler; });
	if (it == fds.end ())
		return kInvalidArgument;
	fds.erase (it);
	return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
	// A zero interval is refused, since such a timer would be due on every turn and poll() would
	// never sleep.
	if (!handler || milliseconds == 0 || registered (handler))
		return kInvalidArgument;
	const std::chrono::milliseconds interval (milliseconds);
	timers.push_back ({handler, interval, Clock::now () + interval});
	return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	auto it =
	    std::find_if (timers.begin (), timers.end (), [&] (const Timer& t) { return t.handler == handler; });
	if (it == timers.end ())
		return kInvalidArgument;
	timers.erase (it);
	return kResultOk;
}

bool RunLoop::registered (Linux::IEventHandler* handler) const
{
	return std::any_of (fds.begin (), fds.end (), [&] (const Fd& f) { return f.handler == handler; });
}

bool RunLoop::registered (Linux::ITimerHandler* handler) const
{
	return std::any_of (timers.begin (), timers.end (),
	                    [&] (const Timer& t) { return t.handler == handler; });
}

void RunLoop::watch (int fd, std::function<void ()> onReadable)
{
	watches.push_back ({fd, std::move (onReadable)});
}

void RunLoop::unwatch (int fd)
{
	// Removes every watch on this descriptor, as watch() accepts duplicates.
	std::erase_if (watches, [&] (const Watch& w) { return w.fd == fd; });
}

void RunLoop::turn (std::chrono::milliseconds maxWait)
{
	auto now = Clock::now ();
	auto wait = maxWait;
	// The wait is cut to the nearest timer: with maxWait 100 and a timer due in 30 ms, poll() gets
	// 30. A timer 5 ms overdue gives -5, which is raised to 0 below because poll() takes a
	// negative timeout as no limit.
	for (const auto& t : timers)
		wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (t.due - now));
	wait = std::max (wait, std::chrono::milliseconds (0));

	// Handlers may unregister themselves or others while we call them: work
	// on copies and call only what is still registered.
	const auto fdsNow = fds;
	const auto watchesNow = watches;
	// Plug-in descriptors come first and watches after them, so with two plug-in descriptors the
	// first watch is polled[2].
	std::vector<pollfd> polled;
	for (const auto& f : fdsNow)
		polled.push_back ({f.fd, POLLIN, 0});
	for (const auto& w : watchesNow)
		polled.push_back ({w.fd, POLLIN, 0});
	::poll (polled.data (), polled.size (), static_cast<int> (wait.count ()));

	for (size_t i = 0; i < watchesNow.size (); ++i)
		if (polled[fdsNow.size () + i].revents)
			watchesNow[i].onReadable ();
	for (size_t i = 0; i < fdsNow.size (); ++i)
	{
		// Hang-up and error count as ready too, so that the handler gets to see a broken
		// connection.
		const bool ready = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
		if ((ready || policy == FdPolicy::everyTurn) && registered (fdsNow[i].handler))
		{
			++calls;
			fdsNow[i].handler->onFDIsSet (fdsNow[i].fd);
		}
	}
	// The clock is read again because the wait and the handlers above took time.
	now = Clock::now ();
	const auto timersNow = timers;
	for (const auto& t : timersNow)
	{
		if (t.due > now || !registered (t.handler))
			continue;
		auto it = std::find_if (timers.begin (), timers.end (),
		                        [&] (const Timer& x) { return x.handler == t.handler; });
		// The next due time counts from now, so a late turn causes one call and no burst: a 20 ms
		// timer due at 100 and served at 165 is next due at 185. It is set before onTimer(), which
		// may unregister the timer and invalidate the iterator.
		it->due = now + it->interval;
		++calls;
		t.handler->onTimer ();
	}
}

void RunLoop::runFor (std::chrono::milliseconds duration)
{
	// A turn ends early when something wakes it, so the remaining time is worked out anew for each
	// one.
	const auto end = Clock::now () + duration;
	for (auto now = Clock::now (); now < end; now = Clock::now ())
		turn (std::chrono::duration_cast<std::chrono::milliseconds> (end - now));
}

bool RunLoop::runUntil (const std::function<bool ()>& done, std::chrono::milliseconds timeout)
{
	// done() is tested before the clock, so a condition that already holds succeeds even with a
	// zero timeout.
	const auto end = Clock::now () + timeout;
	while (!done ())
	{
		if (Clock::now () >= end)
			return false;
		// Short turns let done() be checked again soon even if no descriptor or timer wakes the
		// loop.
		turn (std::chrono::milliseconds (10));
	}
	return true;
}

} // namespace editorhost
