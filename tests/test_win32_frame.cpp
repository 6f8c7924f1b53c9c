// The editor's window on Windows without the editor: a child window in a
// host-like top-level window (a toolbar above, the plug-in's area below), what
// it paints at each scale as a screen capture sees it, and how mouse, wheel,
// keys, capture, timers and the window class's life behave.
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/platform/win32/win32support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace
{

// Drives platform frames with real Win32 messages and checks the result three ways: events logged
// by the callback, pixels copied from the host's window, and system state such as the mouse
// capture. A test builds a HostWindow, opens a frame in its area through openFrame, sends messages
// straight to the frame's window and calls onFrameClosed at the end. The platform is shared by the
// whole process: this environment starts it before the first test and ends it after the last. A
// test that calls exitPlatform itself must call initPlatform again, or the tests after it have no
// platform.
class PlatformEnvironment : public testing::Environment
{
public:
	void SetUp () override { initPlatform (); }
	void TearDown () override { exitPlatform (); }
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// the object and deletes it; the pointer exists only to make the call happen.
const auto* const environment = testing::AddGlobalTestEnvironment (new PlatformEnvironment);

// Background, block, toolbar and the host's black brush all differ, so one pixel tells which of
// them painted it.
constexpr CColor kBackground (30, 40, 50);
constexpr CColor kBlock (220, 20, 20);
constexpr COLORREF kToolbar = RGB (200, 200, 190);
constexpr int kToolbarHeight = 30;

/** Draws a background and a block at (10, 10)-(30, 20) units; records every event. */
class RecordingFrame : public IPlatformFrameCallback
{
public:
	// Fields that an event kind doesn't use keep their defaults; an axis of -1 marks anything that
	// isn't a wheel event.
	struct Event
	{
		std::string kind;
		CPoint where;
		int32_t buttons{0};
		float distance{0.f};
		int axis{-1};
		VstKeyCode key{};
	};
	// In order of arrival. Tests index into it, so they clear it before a new phase.
	std::vector<Event> events;
	int draws{0};

	// Ignores the update rectangle and draws the whole surface, so every call yields the same
	// picture. Coordinates are units: at scale 2 the block covers pixels 20 to 59 across and 20 to
	// 39 down.
	void platformDrawRect (CDrawContext* context, const CRect&) override
	{
		++draws;
		context->setFillColor (kBackground);
		context->drawRect (context->getSurfaceRect (), kDrawFilled);
		context->setFillColor (kBlock);
		context->drawRect (CRect (10, 10, 30, 20), kDrawFilled);
	}
	CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		events.push_back ({"down", where, buttons ()});
		return kMouseEventHandled;
	}
	CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) override
	{
		events.push_back ({"moved", where, buttons ()});
		return kMouseEventHandled;
	}
	CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) override
	{
		events.push_back ({"up", where, buttons ()});
		return kMouseEventHandled;
	}
	CMouseEventResult platformOnMouseCancel () override
	{
		events.push_back ({"cancel", {}});
		return kMouseEventHandled;
	}
	bool platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                           const CButtonState& buttons) override
	{
		events.push_back ({"wheel", where, buttons (), distance, int (axis)});
		return true;
	}
	bool platformOnKeyDown (VstKeyCode& key) override
	{
		// The fillers repeat the defaults because the key is the last member of the aggregate.
		events.push_back ({"keydown", {}, 0, 0.f, -1, key});
		return true;
	}
	bool platformOnKeyUp (VstKeyCode& key) override
	{
		events.push_back ({"keyup", {}, 0, 0.f, -1, key});
		return true;
	}
	void platformOnActivate (bool) override {}
	void platformScaleFactorChanged (double) override {}
};

// Dispatches this thread's messages for at least the given time. With 0 the deadline has passed
// after the first round, so the queue is drained exactly once and without sleeping.
void pump (int milliseconds = 0)
{
	const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
	do
	{
		MSG msg;
		while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&msg);
			DispatchMessageW (&msg);
		}
		if (milliseconds)
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
	} while (std::chrono::steady_clock::now () < until);
}

/** A top-level window with a toolbar strip and, below it, the area a plug-in view gets. */
class HostWindow
{
public:
	HostWindow ()
	{
		// A window class name can be registered only once per process, so the first HostWindow
		// registers both classes and later ones reuse them.
		static const ATOM cls = []
		{
			WNDCLASSEXW wc{};
			wc.cbSize = sizeof (wc);
			// The host has no behaviour of its own; the default procedure just erases with the
			// class brush.
			wc.lpfnWndProc = DefWindowProcW;
			wc.hInstance = GetModuleHandleW (nullptr);
			wc.lpszClassName = L"NQTestHost";
			wc.hbrBackground = CreateSolidBrush (RGB (0, 0, 0));
			RegisterClassExW (&wc);
			wc.lpszClassName = L"NQTestToolbar";
			wc.hbrBackground = CreateSolidBrush (kToolbar);
			return RegisterClassExW (&wc);
		}();
		(void)cls;
		// WS_CLIPCHILDREN keeps the parent's erasing out of its children, which would otherwise be
		// painted over.
		top = CreateWindowExW (0, L"NQTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700,
		                       500, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
		CreateWindowExW (0, L"NQTestToolbar", L"", WS_CHILD | WS_VISIBLE, 0, 0, 700, kToolbarHeight, top,
		                 nullptr, GetModuleHandleW (nullptr), nullptr);
		area = CreateWindowExW (0, L"NQTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
		                        kToolbarHeight, 700, 470 - kToolbarHeight, top, nullptr,
		                        GetModuleHandleW (nullptr), nullptr);
		ShowWindow (top, SW_SHOWNORMAL);
		pump (50);
	}
	~HostWindow ()
	{
		// Destroying the top window destroys its children too, including a frame's window still
		// open in the area.
		if (IsWindow (top))
			DestroyWindow (top);
		pump ();
	}
	/** The top-level window's client area as the screen shows it (BitBlt of its DC). */
	COLORREF pixel (int x, int y)
	{
		// Every read first repaints the window and all its descendants, which can raise a
		// callback's draw count. Take a count to compare against after the pixel reads, not
		// before.
		RedrawWindow (top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
		pump (30);
		HDC dc = GetDC (top);
		HDC mem = CreateCompatibleDC (dc);
		HBITMAP bmp = CreateCompatibleBitmap (dc, 1, 1);
		auto old = SelectObject (mem, bmp);
		BitBlt (mem, 0, 0, 1, 1, dc, x, y, SRCCOPY);
		const COLORREF c = GetPixel (mem, 0, 0);
		// A bitmap can't be deleted while it is selected into a DC, so the old one goes back
		// first.
		SelectObject (mem, old);
		DeleteObject (bmp);
		DeleteDC (mem);
		ReleaseDC (top, dc);
		return c;
	}
	HWND top{nullptr};
	HWND area{nullptr};
};

// Drops alpha and gives the byte order GetPixel returns: kBlock (220, 20, 20) becomes 0x001414DC.
COLORREF rgbOf (const CColor& c)
{
	return RGB (c.red, c.green, c.blue);
}

// Opens a frame of 200 by 100 units; at scale 2 its client area is 400 by 200 pixels. A failed
// creation is passed on as null for the caller to assert. The frame gets the callback's address,
// so tests declare the callback before the frame and it is destroyed after it.
SharedPointer<IPlatformFrame> openFrame (RecordingFrame& callback, HWND parent, double scale = 1.)
{
	auto frame = getPlatformFactory ().createFrame (&callback, CRect (0, 0, 200, 100), parent,
	                                                PlatformType::kHWND, nullptr);
	if (frame)
		frame->setScaleFactor (scale);
	pump (30);
	return frame;
}

HWND hwndOf (IPlatformFrame* frame)
{
	return static_cast<HWND> (frame->getPlatformRepresentation ());
}

// Packs each coordinate into 16 bits, so -30 travels as 0xFFE2 and the receiver has to sign-extend
// it.
LPARAM clientPoint (int x, int y)
{
	return MAKELPARAM (x, y);
}

} // namespace

TEST (Win32Frame, OnlyHwndParentsGetAWindow)
{
	HostWindow host;
	RecordingFrame callback;
	EXPECT_FALSE (getPlatformFactory ().createFrame (&callback, CRect (0, 0, 10, 10), host.area,
	                                                 PlatformType::kX11EmbedWindowID, nullptr));
	EXPECT_FALSE (getPlatformFactory ().createFrame (&callback, CRect (0, 0, 10, 10), nullptr,
	                                                 PlatformType::kHWND, nullptr));
	auto frame = openFrame (callback, host.area);
	ASSERT_TRUE (frame);
	EXPECT_EQ (GetParent (hwndOf (frame)), host.area);
	EXPECT_TRUE (GetWindowLongW (hwndOf (frame), GWL_STYLE) & WS_CHILD);
	frame->onFrameClosed ();
	EXPECT_EQ (frame->getPlatformRepresentation (), nullptr);
}

TEST (Win32Frame, PaintsBelowTheToolbarAtEachScale)
{
	for (double scale : {1., 2.})
	{
		SCOPED_TRACE (scale);
		HostWindow host;
		RecordingFrame callback;
		auto frame = openFrame (callback, host.area, scale);
		ASSERT_TRUE (frame);
		RECT r;
		GetClientRect (hwndOf (frame), &r);
		EXPECT_EQ (r.right, int (200 * scale));
		EXPECT_EQ (r.bottom, int (100 * scale));
		EXPECT_GT (callback.draws, 0);
		// Turns units into pixels of the top-level window, hence the toolbar's height. At scale 2,
		// (29.5, 19.5) becomes (59, 69), the block's last pixel; at scale 1 it is (29, 49), again
		// the last one.
		const auto at = [&] (double ux, double uy)
		{ return host.pixel (int (ux * scale), kToolbarHeight + int (uy * scale)); };
		EXPECT_EQ (host.pixel (5, 5), kToolbar);
		EXPECT_EQ (at (20, 15), rgbOf (kBlock));
		EXPECT_EQ (at (29.5, 19.5), rgbOf (kBlock));
		EXPECT_EQ (at (30.5, 15), rgbOf (kBackground));
		EXPECT_EQ (at (150, 80), rgbOf (kBackground));
		// Invalidating a part repaints it and nothing is lost elsewhere.
		const int before = callback.draws;
		frame->invalidRect (CRect (0, 0, 50, 50));
		pump (30);
		EXPECT_GT (callback.draws, before);
		EXPECT_EQ (at (20, 15), rgbOf (kBlock));
		frame->onFrameClosed ();
	}
}

TEST (Win32Frame, ALayoutPlacesTheContentWithTheBackgroundAroundAndLeavesNothingBehind)
{
	constexpr CColor kMargin (90, 10, 120);
	HostWindow host;
	RecordingFrame callback;
	auto frame = openFrame (callback, host.area);
	ASSERT_TRUE (frame);
	// A 300 by 160 window with the content at (50, 30). The content is 200 by 100, so it spans
	// columns 50 to 249 and rows 30 to 129; the checks below probe both sides of its left and
	// right edges.
	ASSERT_TRUE (frame->setWindowLayout (300, 160, 50, 30, kMargin));
	pump (50);
	RECT r;
	GetClientRect (hwndOf (frame), &r);
	EXPECT_EQ (r.right, 300);
	EXPECT_EQ (r.bottom, 160);
	const auto at = [&] (int x, int y) { return host.pixel (x, kToolbarHeight + y); };
	EXPECT_EQ (at (5, 5), rgbOf (kMargin));
	EXPECT_EQ (at (295, 155), rgbOf (kMargin));
	EXPECT_EQ (at (49, 80), rgbOf (kMargin));
	EXPECT_EQ (at (50, 30), rgbOf (kBackground));
	EXPECT_EQ (at (50 + 20, 30 + 15), rgbOf (kBlock));
	EXPECT_EQ (at (50 + 199, 30 + 99), rgbOf (kBackground));
	EXPECT_EQ (at (50 + 200, 30 + 99), rgbOf (kMargin));
	// The mouse in the content's units, wherever the content lies.
	SendMessageW (hwndOf (frame), WM_LBUTTONDOWN, MK_LBUTTON, clientPoint (50 + 40, 30 + 60));
	SendMessageW (hwndOf (frame), WM_LBUTTONUP, 0, clientPoint (50 + 40, 30 + 60));
	ASSERT_FALSE (callback.events.empty ());
	// The click at client (90, 90) less the content's origin (50, 30).
	EXPECT_EQ (callback.events[0].where, CPoint (40, 60));
	// Back to the content's own place: no trace of the margins or the old place.
	ASSERT_TRUE (frame->setWindowLayout (200, 100, 0, 0, kMargin));
	pump (50);
	GetClientRect (hwndOf (frame), &r);
	EXPECT_EQ (r.right, 200);
	EXPECT_EQ (r.bottom, 100);
	EXPECT_EQ (at (5, 5), rgbOf (kBackground));
	EXPECT_EQ (at (20, 15), rgbOf (kBlock));
	EXPECT_EQ (at (199, 99), rgbOf (kBackground));
	frame->onFrameClosed ();
}

TEST (Win32Frame, MouseInUnitsWithModifiersAndCaptureDuringDrags)
{
	HostWindow host;
	RecordingFrame callback;
	auto frame = openFrame (callback, host.area, 2.);
	ASSERT_TRUE (frame);
	HWND w = hwndOf (frame);
	SendMessageW (w, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, clientPoint (40, 60));
	EXPECT_EQ (GetCapture (), w) << "a drag keeps the mouse";
	// Outside the 400 by 200 pixel window, where a real mouse reports to it only through the
	// capture. Halved by the scale, the point is (-15, 250), neither clamped nor wrapped.
	SendMessageW (w, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, clientPoint (-30, 500));
	SendMessageW (w, WM_LBUTTONUP, 0, clientPoint (-30, 500));
	EXPECT_EQ (GetCapture (), nullptr);
	// Windows sends this in place of the second button-down, so it is logged as a down with the
	// double-click flag, making five events with its release.
	SendMessageW (w, WM_LBUTTONDBLCLK, MK_LBUTTON, clientPoint (2, 2));
	SendMessageW (w, WM_LBUTTONUP, 0, clientPoint (2, 2));

	ASSERT_EQ (callback.events.size (), 5u);
	const auto& down = callback.events[0];
	EXPECT_EQ (down.kind, "down");
	EXPECT_EQ (down.where, CPoint (20, 30));
	EXPECT_EQ (down.buttons, kLButton | kControl);
	const auto& moved = callback.events[1];
	EXPECT_EQ (moved.kind, "moved");
	EXPECT_EQ (moved.where, CPoint (-15, 250));
	EXPECT_EQ (moved.buttons, kLButton | kShift);
	EXPECT_EQ (callback.events[2].kind, "up");
	// The release message carried no button flag, since the button is already up; the frame has to
	// add it from the message's kind.
	EXPECT_EQ (callback.events[2].buttons & kLButton, kLButton);
	EXPECT_EQ (callback.events[3].buttons, kLButton | kDoubleClick);

	// Another window taking the mouse mid-drag cancels the drag.
	callback.events.clear ();
	SendMessageW (w, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint (10, 10));
	// SetCapture notifies the window losing the capture before it returns, so the cancel is logged
	// without pumping.
	SetCapture (host.area);
	ASSERT_EQ (callback.events.size (), 2u);
	EXPECT_EQ (callback.events[1].kind, "cancel");
	// The host's area holds the capture now; it must not carry over into later tests.
	ReleaseCapture ();
	frame->onFrameClosed ();
}

TEST (Win32Frame, WheelAndKeys)
{
	HostWindow host;
	RecordingFrame callback;
	auto frame = openFrame (callback, host.area, 2.);
	ASSERT_TRUE (frame);
	HWND w = hwndOf (frame);
	// Wheel messages carry screen coordinates, unlike button messages. Client pixel (20, 40) goes
	// out as a screen point and must come back as (10, 20) units at scale 2.
	POINT p{20, 40};
	ClientToScreen (w, &p);
	SendMessageW (w, WM_MOUSEWHEEL, MAKEWPARAM (MK_SHIFT, 2 * WHEEL_DELTA), MAKELPARAM (p.x, p.y));
	// The delta sits in the high word as a signed 16-bit value: -120 is sent as 0xFF88 and read
	// back as one step of -1.
	SendMessageW (w, WM_MOUSEWHEEL, MAKEWPARAM (0, static_cast<WORD> (-WHEEL_DELTA)), MAKELPARAM (p.x, p.y));
	SendMessageW (w, WM_KEYDOWN, VK_RETURN, 0);
	SendMessageW (w, WM_KEYUP, VK_ESCAPE, 0);
	SendMessageW (w, WM_CHAR, 0xE9, 0);
	SendMessageW (w, WM_CHAR, 0xD83D, 0); // U+1F600 as a surrogate pair
	SendMessageW (w, WM_CHAR, 0xDE00, 0);
	EXPECT_EQ (SendMessageW (w, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);

	// Seven input messages but six events: the first half of the surrogate pair reports nothing,
	// and the second completes 0x1F600. Sent messages bypass TranslateMessage, so the key-down
	// adds no character of its own.
	ASSERT_EQ (callback.events.size (), 6u);
	EXPECT_EQ (callback.events[0].where, CPoint (10, 20));
	EXPECT_EQ (callback.events[0].distance, 2.f);
	EXPECT_EQ (callback.events[0].axis, int (kMouseWheelAxisY));
	EXPECT_EQ (callback.events[0].buttons, kShift);
	EXPECT_EQ (callback.events[1].distance, -1.f);
	EXPECT_EQ (callback.events[2].kind, "keydown");
	EXPECT_EQ (callback.events[2].key.virt, VKEY_RETURN);
	EXPECT_EQ (callback.events[3].kind, "keyup");
	EXPECT_EQ (callback.events[3].key.virt, VKEY_ESCAPE);
	EXPECT_EQ (callback.events[4].key.character, 0xE9);
	EXPECT_EQ (callback.events[5].key.character, 0x1F600);
	frame->onFrameClosed ();
}

TEST (Win32Frame, NoCallbackOnceClosedEvenWhenTheHostWindowWentFirst)
{
	RecordingFrame callback;
	SharedPointer<IPlatformFrame> frame;
	{
		HostWindow host;
		// The frame is declared outside this block, so it outlives the host, whose destructor
		// takes the window away beneath it.
		frame = openFrame (callback, host.area);
		ASSERT_TRUE (frame);
	}
	// The host destroyed its windows, ours with them.
	EXPECT_EQ (frame->getPlatformRepresentation (), nullptr);
	EXPECT_FALSE (frame->invalidRect (CRect (0, 0, 10, 10)));
	frame->onFrameClosed ();

	HostWindow host;
	frame = openFrame (callback, host.area);
	HWND w = hwndOf (frame);
	frame->onFrameClosed ();
	EXPECT_FALSE (IsWindow (w));
	// Drops whatever was logged before the close, so that anything found below came after it.
	callback.events.clear ();
	SendMessageW (w, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint (1, 1));
	EXPECT_TRUE (callback.events.empty ());
}

TEST (Win32Frame, TimersFireOnTheMessageLoopUntilStopped)
{
	struct Counter : IPlatformTimerCallback
	{
		int fired{0};
		void fire () override { ++fired; }
	} counter;
	// Holds only while no frame is open, so earlier tests must have closed theirs.
	EXPECT_FALSE (getPlatformFactory ().createTimer (&counter)) << "no window, no message loop to serve it";
	HostWindow host;
	RecordingFrame callback;
	auto frame = openFrame (callback, host.area);
	ASSERT_TRUE (frame);
	auto timer = getPlatformFactory ().createTimer (&counter);
	ASSERT_TRUE (timer);
	ASSERT_TRUE (timer->start (10));
	const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
	// Waits for three firings rather than a fixed time, so a slow machine gets up to five seconds.
	while (counter.fired < 3 && std::chrono::steady_clock::now () < until)
		pump (5);
	EXPECT_GE (counter.fired, 3);
	timer->stop ();
	const int stopped = counter.fired;
	// Six intervals of 10 ms, long enough for a timer still running to show.
	pump (60);
	EXPECT_EQ (counter.fired, stopped);

	// The module's end stops what still runs: no call into unloaded code.
	frame->onFrameClosed ();
	ASSERT_TRUE (timer->start (10));
	// Nothing is pumped between start and here, so the count must still equal the value at the
	// stop. The platform is started again below for the tests that follow.
	exitPlatform ();
	pump (60);
	initPlatform ();
	EXPECT_EQ (counter.fired, stopped);
}

TEST (Win32Frame, WindowClassLivesFromPlatformStartToEnd)
{
	// As a host that keeps its window and loads and unloads the module again and again.
	HostWindow host;
	for (int round = 0; round < 50; ++round)
	{
		// The environment has already started the platform, so each round ends it first and leaves
		// it started.
		exitPlatform ();
		WNDCLASSEXW info{};
		info.cbSize = sizeof (info);
		ASSERT_FALSE (GetClassInfoExW (Win32::frameWindowInstance (), Win32::frameWindowClassName (), &info))
		    << "round " << round;
		initPlatform ();
		ASSERT_TRUE (GetClassInfoExW (Win32::frameWindowInstance (), Win32::frameWindowClassName (), &info));
		RecordingFrame callback;
		auto frame = openFrame (callback, host.area);
		ASSERT_TRUE (frame) << "round " << round;
		// Windows won't unregister a class while a window of it exists, so the frame must be
		// closed before the next round ends the platform.
		frame->onFrameClosed ();
	}
}
