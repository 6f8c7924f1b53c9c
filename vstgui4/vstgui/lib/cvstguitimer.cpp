#include "cvstguitimer.h"
#include "platform/iplatformfactory.h"
#include <algorithm>
#include <vector>

namespace VSTGUI
{

namespace
{
std::vector<CVSTGUITimer*>& headlessTimers ()
{
	static std::vector<CVSTGUITimer*> timers;
	return timers;
}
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
		headlessTimers ().push_back (this);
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
	{
		auto& timers = headlessTimers ();
		timers.erase (std::remove (timers.begin (), timers.end (), this), timers.end ());
	}
	return true;
}

void CVSTGUITimer::fire ()
{
	if (!running || !callback)
		return;
	remember ();
	callback (this);
	forget ();
}

void CVSTGUITimer::fireAllPending ()
{
	auto copy = headlessTimers ();
	for (auto* t : copy)
	{
		auto& timers = headlessTimers ();
		if (std::find (timers.begin (), timers.end (), t) != timers.end ())
			t->fire ();
	}
}

} // namespace VSTGUI
