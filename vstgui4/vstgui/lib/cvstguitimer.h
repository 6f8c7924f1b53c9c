#pragma once

#include "platform/iplatformtimer.h"
#include <functional>

namespace VSTGUI
{

/** A repeating timer on the platform's event loop. Without one (headless) it
    only fires through fireAllPending(), which tests use. */
class CVSTGUITimer : public CBaseObject, public IPlatformTimerCallback
{
public:
	using CallbackFunc = std::function<void (CVSTGUITimer*)>;
	CVSTGUITimer (CallbackFunc callback, uint32_t fireTimeMs = 100, bool doStart = true);
	~CVSTGUITimer () noexcept override;

	bool start ();
	bool stop ();
	bool isRunning () const { return running; }
	uint32_t getFireTime () const { return fireTime; }
	void fire () override;

	/** Headless: fires every running timer once. */
	static void fireAllPending ();

private:
	CallbackFunc callback;
	SharedPointer<IPlatformTimer> platformTimer;
	uint32_t fireTime;
	bool running{false};
};

} // namespace VSTGUI
