/*
 * Splits a platform timer in two: IPlatformTimer starts and stops it, IPlatformTimerCallback is
 * told through fire.
 */
#pragma once

#include "../vstguibase.h"

namespace VSTGUI
{

class IPlatformTimerCallback
{
public:
	virtual ~IPlatformTimerCallback () = default;
	virtual void fire () = 0;
};

class IPlatformTimer : public CBaseObject
{
public:
	virtual bool start (uint32_t fireTimeMs) = 0;
	virtual bool stop () = 0;
};

} // namespace VSTGUI
