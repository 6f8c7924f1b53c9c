#pragma once

#include "../cpoint.h"

namespace VSTGUI
{

/** A decoded image held by the back end. */
class IPlatformBitmap : public CBaseObject
{
public:
	/** Size in pixels. */
	virtual CPoint getSize () const = 0;
	double getScaleFactor () const { return scaleFactor; }
	void setScaleFactor (double f) { scaleFactor = f; }

private:
	double scaleFactor{1.};
};

} // namespace VSTGUI
