//------------------------------------------------------------------------
// A host's run loop as a VST 3 editor on Linux sees it: file descriptors
// and timers, served by poll() on the calling thread.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <vector>

namespace editorhost
{

class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
	/** When the loop calls a descriptor's handler. Hosts differ here. */
	enum class FdPolicy
	{
		/** Only when poll() reports the descriptor readable. */
		whenReadable,
		/** On every turn of the loop, readable or not (as hosts that also
		    wake for writable sockets do). */
		everyTurn,
	};

	explicit RunLoop (FdPolicy policy = FdPolicy::whenReadable);
	virtual ~RunLoop ();

	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    Steinberg::Linux::FileDescriptor fd) override;
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval milliseconds) override;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

	/** One turn: waits up to maxWait for a descriptor or a timer, then calls
	    what is due. */
	void turn (std::chrono::milliseconds maxWait);
	void runFor (std::chrono::milliseconds duration);
	/** Turns until done() is true; false when timeout passed first. */
	bool runUntil (const std::function<bool ()>& done, std::chrono::milliseconds timeout);

	/** The host's own descriptor (its window connection): served like the
	    plug-in's but not counted below. */
	void watch (int fd, std::function<void ()> onReadable);
	void unwatch (int fd);

	size_t eventHandlerCount () const { return fds.size (); }
	size_t timerCount () const { return timers.size (); }
	/** Calls into the plug-in's handlers so far (how often idle wakes it). */
	uint64_t callCount () const { return calls; }

	DECLARE_FUNKNOWN_METHODS

private:
	using Clock = std::chrono::steady_clock;
	struct Fd
	{
		Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
		int fd;
	};
	struct Timer
	{
		Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
		std::chrono::milliseconds interval;
		Clock::time_point due;
	};
	bool registered (Steinberg::Linux::IEventHandler* handler) const;
	bool registered (Steinberg::Linux::ITimerHandler* handler) const;

	struct Watch
	{
		int fd;
		std::function<void ()> onReadable;
	};

	FdPolicy policy;
	std::vector<Watch> watches;
	std::vector<Fd> fds;
	std::vector<Timer> timers;
	uint64_t calls{0};
};

} // namespace editorhost
