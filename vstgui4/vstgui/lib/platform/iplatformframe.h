//------------------------------------------------------------------------
// The window a frame lives in: the back end turns system events into these
// callbacks and draws through a CDrawContext.
//------------------------------------------------------------------------
#pragma once

#include "../caccessibility.h"
#include "../cbuttonstate.h"
#include "../ccolor.h"
#include "../crect.h"
#include "../vstkeycode.h"

namespace VSTGUI
{

class CDrawContext;
class CFrame;

enum class PlatformType
{
	kHWND,
	kX11EmbedWindowID,
	kDefaultNative
};

/** What the frame's window calls. */
class IPlatformFrameCallback
{
public:
	virtual ~IPlatformFrameCallback () = default;
	/** Draw updateRect (frame units) into context. */
	virtual void platformDrawRect (CDrawContext* context, const CRect& updateRect) = 0;
	/** Mouse positions in frame units. */
	virtual CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseCancel () = 0;
	virtual bool platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis,
	                                   const float& distance, const CButtonState& buttons) = 0;
	virtual bool platformOnKeyDown (VstKeyCode& keyCode) = 0;
	virtual bool platformOnKeyUp (VstKeyCode& keyCode) = 0;
	virtual void platformOnActivate (bool state) = 0;
	/** The window's pixels per unit changed. */
	virtual void platformScaleFactorChanged (double newScaleFactor) = 0;
	/** The window was given another size from outside (the window that
	    embeds it resized it), in pixels. */
	virtual void platformOnWindowResized (int /*width*/, int /*height*/) {}
	/** The view tree that assistive technology reads; none where there is no frame. */
	virtual CFrame* platformGetFrame () { return nullptr; }
};

/** Platform-specific set-up handed to the frame's window (the host's run loop on Linux). */
class IPlatformFrameConfig
{
public:
	virtual ~IPlatformFrameConfig () = default;
};

class IPlatformFrame : public CBaseObject
{
public:
	/** Schedules a redraw of rect (frame units). */
	virtual bool invalidRect (const CRect& rect) = 0;
	/** Size in frame units. */
	virtual bool setSize (const CRect& newSize) = 0;
	virtual bool getSize (CRect& size) const = 0;
	virtual bool getCurrentMousePosition (CPoint& mousePosition) const = 0;
	virtual bool getCurrentMouseButtons (CButtonState& buttons) const = 0;
	/** Pixels per frame unit. */
	virtual bool setScaleFactor (double scaleFactor) = 0;
	/** The window covers width x height pixels with the frame's content at
	    contentLeft, contentTop (whole pixels, so the content draws exactly as
	    on its own); the rest of the window shows background. Until called,
	    the window is the content's size. */
	virtual bool setWindowLayout (int width, int height, int contentLeft, int contentTop,
	                              const CColor& background) = 0;
	/** Releases every system resource; no callback arrives afterwards. */
	virtual void onFrameClosed () = 0;
	/** The native window handle (HWND, X11 window id). */
	virtual void* getPlatformRepresentation () const = 0;
	/** A view that takes keys (a value being typed) got the focus: the window
	    asks the system, or the window that embeds it, for the keyboard. */
	virtual void requestKeyboardFocus () {}
	/** The pixels per unit the system asks of this window (its monitor's DPI on
	    Windows); 0 where the system says nothing and the host's scale rules. */
	virtual double getSystemScaleFactor () const { return 0.; }
	/** Something assistive technology reads changed (a value, the focus, the tree). */
	virtual void onAccessibleEvent (CView* /*view*/, int32_t /*part*/, AccessibleEvent /*event*/) {}
	/** A view left the tree: nothing the window handed to assistive technology
	    may reach it any more. */
	virtual void onViewRemoved (CView* /*view*/) {}
};

} // namespace VSTGUI
