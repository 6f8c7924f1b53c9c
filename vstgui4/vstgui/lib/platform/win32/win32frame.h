//------------------------------------------------------------------------
// The frame's window on Windows: a child window of the host's window,
// painted through a GDI+ back buffer, with mouse, wheel and keys turned
// into the frame's callbacks. And timers on the UI thread's message loop.
//------------------------------------------------------------------------
#pragma once

#include "../iplatformframe.h"
#include "../iplatformtimer.h"
#include "gdiplusdrawcontext.h"
#include <memory>

namespace VSTGUI
{

namespace Win32
{
class AccessibilityBridge;
} // namespace Win32

class Win32Frame : public IPlatformFrame
{
public:
	/** Creates the child window; check getPlatformRepresentation () for success. */
	Win32Frame (IPlatformFrameCallback* callback, const CRect& size, HWND parent);
	~Win32Frame () noexcept override;

	bool invalidRect (const CRect& rect) override;
	bool setSize (const CRect& newSize) override;
	bool getSize (CRect& size) const override;
	bool getCurrentMousePosition (CPoint& mousePosition) const override;
	bool getCurrentMouseButtons (CButtonState& buttons) const override;
	bool setScaleFactor (double scaleFactor) override;
	bool setWindowLayout (int width, int height, int contentLeft, int contentTop,
	                      const CColor& background) override;
	void onFrameClosed () override;
	void* getPlatformRepresentation () const override { return window; }
	double getSystemScaleFactor () const override;
	void onAccessibleEvent (CView* view, int32_t part, AccessibleEvent event) override;
	void onViewRemoved (CView* view) override;

	/** The view tree the window shows, for assistive technology; none once closed. */
	CFrame* accessibleFrame () const;
	/** Screen pixels of a rectangle of the frame's units, and back. */
	RECT screenRectOf (const CRect& units) const;
	CPoint unitsFromScreen (LONG x, LONG y) const;

	static LRESULT CALLBACK windowProc (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
	/** Frame windows that exist now. */
	static int openWindows ();

private:
	LRESULT handleMessage (UINT message, WPARAM wParam, LPARAM lParam);
	void paint ();
	void drawInto (HDC dc, const RECT& pixels);
	CPoint unitsFromClient (LPARAM lParam) const;
	/** Window pixels of a rectangle of the frame's units. */
	RECT pixelsOf (const CRect& units) const;
	/** Where the frame's content lies in the window. */
	RECT contentPixels () const;
	/** The window takes its layout's size, or the content's. */
	void placeWindow ();
	bool mouseButton (UINT message, WPARAM wParam, LPARAM lParam);

	IPlatformFrameCallback* callback;
	HWND window{nullptr};
	CRect sizeUnits;
	double scaleFactor{1.};
	// The window around the content: its size, the content's place in it and
	// the colour around it; no layout (0 by 0) keeps it at the content's size.
	int layoutWidth{0}, layoutHeight{0};
	int contentLeft{0}, contentTop{0};
	CColor background{kBlackCColor};
	SharedPointer<GdiplusDrawContext> backBuffer;
	// Made when a client of Active Accessibility first asks the window.
	std::unique_ptr<Win32::AccessibilityBridge> accessibility;
	bool mouseCaptured{false};
};

class Win32Timer : public IPlatformTimer
{
public:
	explicit Win32Timer (IPlatformTimerCallback* callback) : callback (callback) {}
	~Win32Timer () noexcept override;
	bool start (uint32_t fireTimeMs) override;
	bool stop () override;
	/** Stops every running timer (the module is about to end). */
	static void stopAll ();

private:
	static void CALLBACK timerProc (HWND, UINT, UINT_PTR id, DWORD);
	IPlatformTimerCallback* callback;
	UINT_PTR id{0};
};

} // namespace VSTGUI
