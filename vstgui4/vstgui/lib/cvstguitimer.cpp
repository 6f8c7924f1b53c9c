/*
 * Runs a callback repeatedly, from a platform timer or, when the factory supplies none, from a
 * list that fireAllPending walks. start registers with one of the two, and stop withdraws from the
 * same one.
 */
#include "cvstguitimer.h"
#include "modulestatic.h"
#include "platform/iplatformfactory.h"

namespace VSTGUI
{

namespace
{
// Timers of frames without a window, fired by fireAllPending.
TransientList<CVSTGUITimer*> headlessTimers;
} // namespace

CVSTGUITimer::CVSTGUITimer (CallbackFunc callback, uint32_t fireTimeMs, bool doStart)
    : callback (std::move (callback)), fireTime (fireTimeMs)
{
	if (doStart)
		start ();
}

CVSTGUITimer::~CVSTGUITimer () noexcept
{
	stop ();
}

bool CVSTGUITimer::start ()
{
	if (running)
		return true;
	if (!platformTimer)
		platformTimer = getPlatformFactory ().createTimer (this);
	if (platformTimer)
	{
		if (!platformTimer->start (fireTime))
			return false;
	}
	else
		headlessTimers.add (this);
	running = true;
	return true;
}

bool CVSTGUITimer::stop ()
{
	if (!running)
		return true;
	running = false;
	if (platformTimer)
		platformTimer->stop ();
	else
		headlessTimers.remove (this);
	return true;
}

void CVSTGUITimer::fire ()
{
	if (!running || !callback)
		return;
	// Keeps the timer alive if the callback releases it.
	remember ();
	callback (this);
	forget ();
}

void CVSTGUITimer::fireAllPending ()
{
	// A callback may stop or destroy other timers, so each snapshot entry is checked against the
	// live list before use.
	for (auto* t : headlessTimers.snapshot ())
		if (headlessTimers.contains (t))
			t->fire ();
}

} // namespace VSTGUI
