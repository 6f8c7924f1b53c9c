//------------------------------------------------------------------------
// What the toolkit asks of the platform: images, off-screen drawing,
// windows and timers. One implementation per platform folder.
//------------------------------------------------------------------------
#pragma once

#include "../cdrawcontext.h"
#include "iplatformbitmap.h"
#include "iplatformframe.h"
#include "iplatformtimer.h"

namespace VSTGUI
{

class IPlatformFactory
{
public:
	virtual ~IPlatformFactory () = default;

	/** Decodes a PNG file; null when the file is missing or not an image. */
	virtual SharedPointer<IPlatformBitmap> createBitmapFromPath (const UTF8String& path) const = 0;
	/** An image surface of size units at scaleFactor pixels per unit, cleared to transparent. */
	virtual SharedPointer<COffscreenContext> createOffscreenContext (const CPoint& size,
	                                                                 double scaleFactor) const = 0;
	/** A child window of parent; null when the type is not this platform's or the window
	    cannot be made (then the frame stays closed). */
	virtual SharedPointer<IPlatformFrame> createFrame (IPlatformFrameCallback* frame, const CRect& size,
	                                                   void* parent, PlatformType parentType,
	                                                   IPlatformFrameConfig* config) const = 0;
	/** A timer on the platform's event loop; null where there is none (headless). */
	virtual SharedPointer<IPlatformTimer> createTimer (IPlatformTimerCallback* callback) const = 0;
	/** Registers a font file privately, for this process only. */
	virtual bool registerFontFile (const UTF8String& path) const = 0;
};

/** The platform's factory. */
const IPlatformFactory& getPlatformFactory ();

} // namespace VSTGUI

namespace VSTGUI
{
/** Module start and end: the platform's process-wide set-up (window classes, fonts). */
void initPlatform ();
void exitPlatform ();
} // namespace VSTGUI
