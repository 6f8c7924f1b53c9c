//------------------------------------------------------------------------
// The toolkit's X11 window on a virtual X server, with a stand-in frame
// that draws a fixed picture and records its input: drawing, scale,
// input in units, idle behaviour, and the window's lifetime on the host's
// run loop.
//------------------------------------------------------------------------
#include "editorhost/editorwindow.h"
#include "editorhost/runloop.h"
#include "x11_input.h"

#include "vstgui/lib/platform/iplatformbitmap.h"
#include "vstgui/lib/platform/linux/cairodrawcontext.h"
#include "vstgui/lib/platform/linux/x11keys.h"
#include "vstgui/lib/platform/linux/x11platform.h"
#include "vstgui/plugin-bindings/x11runloop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace VSTGUI;
using namespace std::chrono_literals;
using editorhost::RunLoop;

namespace
{

// Size in frame units, not pixels: at scale 1.5 the window is expected to be 300 x 180 pixels.
constexpr CCoord kWidth = 200, kHeight = 120;

//------------------------------------------------------------------------
struct StandInFrame : IPlatformFrameCallback
{
	struct Mouse
	{
		char kind; // d(own), m(oved), u(p), w(heel)
		CPoint where;
		// The raw integer of the button state, where flags are combined: a double click shows up
		// as kLButton | kDoubleClick.
		int32_t buttons;
		// Stays 0 for pointer events, so lists of expected events can leave it out.
		float distance{0.f};
	};

	/** Shapes at fractional positions, so scaling and anti-aliasing show. */
	static void paint (CDrawContext& c)
	{
		// Uses no member state, so the same picture can be drawn into the window and into a
		// headless image. The opaque background comes first and covers the whole frame, leaving no
		// pixel that depends on earlier content.
		c.setFillColor (CColor (20, 30, 60));
		c.drawRect (CRect (0, 0, kWidth, kHeight), kDrawFilled);
		c.setFillColor (CColor (230, 140, 20));
		// The left edge lies at pixel 10.25, 15.375 or 20.5 for the scales 1, 1.5 and 2, so it
		// falls inside a pixel in each case.
		c.drawRect (CRect (10.25, 12.5, 90.75, 40.25), kDrawFilled);
		c.setFrameColor (CColor (200, 220, 255));
		c.setLineWidth (1.5);
		c.drawEllipse (CRect (110.5, 20, 180, 100.5));
		c.drawLine (CPoint (5, 110), CPoint (195, 60));
	}

	void platformDrawRect (CDrawContext* context, const CRect& updateRect) override
	{
		// settle() waits for this list to become non-empty, and the idle test reads the redrawn
		// area from it. The picture is then painted whole, whatever the update rectangle.
		drawn.push_back (updateRect);
		paint (*context);
	}
	CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		mouse.push_back ({'d', where, buttons ()});
		// The press is recorded before the hook runs. The hook may close the frame and drop the
		// test's reference to it, so nothing but the return follows it; this object belongs to the
		// fixture and outlives that.
		if (onMouseDown)
			onMouseDown ();
		return kMouseEventHandled;
	}
	CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) override
	{
		mouse.push_back ({'m', where, buttons ()});
		return kMouseEventHandled;
	}
	CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) override
	{
		mouse.push_back ({'u', where, buttons ()});
		return kMouseEventHandled;
	}
	CMouseEventResult platformOnMouseCancel () override { return kMouseEventHandled; }
	bool platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                           const CButtonState& buttons) override
	{
		// The axis is folded into the kind: 'w' for the Y axis, 'h' for any other, so a sideways
		// step cannot pass for a vertical one.
		mouse.push_back ({axis == kMouseWheelAxisY ? 'w' : 'h', where, buttons (), distance});
		return true;
	}
	bool platformOnKeyDown (VstKeyCode& key) override
	{
		keys.push_back (key);
		return true;
	}
	// Accepted but not recorded, so the key list holds presses only.
	bool platformOnKeyUp (VstKeyCode&) override { return true; }
	void platformOnActivate (bool) override {}
	void platformScaleFactorChanged (double) override {}

	std::vector<CRect> drawn;
	std::vector<Mouse> mouse;
	std::vector<VstKeyCode> keys;
	std::function<void ()> onMouseDown;
};

//------------------------------------------------------------------------
// The host's side: its IPlugFrame, which may or may not offer its run loop.
class HostPlugFrame : public Steinberg::IPlugFrame
{
public:
	// A null loop makes a host without a run loop. FUNKNOWN_CTOR starts the reference count at
	// one, and Steinberg::owned takes over that first reference without adding another.
	HostPlugFrame (RunLoop* loop) : loop (loop) { FUNKNOWN_CTOR }
	virtual ~HostPlugFrame () = default;
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect*) override
	{
		return Steinberg::kResultFalse;
	}
	// Declares queryInterface, addRef and release. The last two come from IMPLEMENT_REFCOUNT
	// further down; queryInterface is written by hand because its answer depends on the loop.
	DECLARE_FUNKNOWN_METHODS
private:
	// Not a counted reference: the fixture keeps the loop alive through its own pointer.
	RunLoop* loop;
};

//------------------------------------------------------------------------
// A top-level window standing for the host's editor window.
struct ParentWindow
{
	ParentWindow ()
	{
		// A connection of its own. Requests on different connections have no fixed order at the
		// server, which is why the tests synchronise this one explicitly.
		c = xcb_connect (nullptr, nullptr);
		xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (c)).data;
		w = xcb_generate_id (c);
		const uint32_t values[] = {screen->black_pixel};
		// Placed at the screen's origin, so that pointer positions on the screen can be read as
		// positions in the parent.
		xcb_create_window (c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 640, 480, 0,
		                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
		xcb_map_window (c, w);
		// The server must have created the window before its id is used as a parent on another
		// connection.
		sync ();
	}
	~ParentWindow ()
	{
		xcb_destroy_window (c, w);
		xcb_disconnect (c);
	}
	// The server handles the requests of one connection in order, so the reply to this cheap query
	// means that everything sent earlier has been processed. The reply is allocated with malloc
	// and has to be freed; a null reply is harmless to free.
	void sync () { std::free (xcb_get_input_focus_reply (c, xcb_get_input_focus (c), nullptr)); }
	std::vector<xcb_window_t> children ()
	{
		std::vector<xcb_window_t> out;
		// A failed query yields an empty list, the same result as a window without children.
		if (auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, w), nullptr))
		{
			const xcb_window_t* ch = xcb_query_tree_children (tree);
			// The child ids lie inside the reply, so they are copied before it is freed.
			out.assign (ch, ch + xcb_query_tree_children_length (tree));
			std::free (tree);
		}
		return out;
	}
	xcb_connection_t* c;
	xcb_window_t w;
};

//------------------------------------------------------------------------
class X11Frame : public testing::Test
{
protected:
	void SetUp () override
	{
		if (!std::getenv ("DISPLAY"))
			GTEST_SKIP () << "no X server (run through scripts/with-xvfb.sh)";
	}

	/** Opens the window on the host's run loop and waits for its first picture. */
	SharedPointer<IPlatformFrame> open (double scale = 1.,
	                                    RunLoop::FdPolicy policy = RunLoop::FdPolicy::whenReadable)
	{
		// Each call makes a new loop and host frame, so the counts of handlers and timers start
		// from zero for every opening.
		loop = Steinberg::owned (new RunLoop (policy));
		hostFrame = Steinberg::owned (new HostPlugFrame (loop));
		X11::FrameConfig config;
		// The run loop is reached the way a plug-in reaches it: by asking the host's frame for the
		// interface, which ends in HostPlugFrame::queryInterface.
		config.runLoop = X11::createHostRunLoop (hostFrame);
		auto frame = X11::createFrame (&standIn, CRect (0, 0, kWidth, kHeight), parent.w, &config);
		if (frame)
		{
			// The scale is set before the loop first runs here, so the wait for the picture covers
			// the scaled window. A null frame skips both steps and goes back to the caller, who
			// has to check it.
			frame->setScaleFactor (scale);
			settle (frame);
		}
		return frame;
	}
	void settle (IPlatformFrame* frame)
	{
		// Returns at once if a picture is already recorded, so the list must be empty before a
		// window is opened. Running out of the 10 seconds is not reported here; the caller would
		// find the list still empty.
		loop->runUntil ([&] { return !standIn.drawn.empty (); }, 10s);
		parent.sync ();
		// Gives redraws and events that follow the first picture time to arrive, so they do not
		// leak into what a test measures next.
		loop->runFor (80ms);
		(void)frame;
	}
	static xcb_window_t windowOf (IPlatformFrame* frame)
	{
		// The platform handle is a window id carried in a pointer. It is turned back into an
		// integer and narrowed to the 32 bits of an X id, and must not be dereferenced.
		return static_cast<xcb_window_t> (reinterpret_cast<uintptr_t> (frame->getPlatformRepresentation ()));
	}

	ParentWindow parent;
	StandInFrame standIn;
	Steinberg::IPtr<RunLoop> loop;
	Steinberg::IPtr<HostPlugFrame> hostFrame;
};

IMPLEMENT_REFCOUNT (HostPlugFrame)

Steinberg::tresult PLUGIN_API HostPlugFrame::queryInterface (const Steinberg::TUID iid, void** obj)
{
	// On a match the macro adds a reference and returns. Otherwise a request for the run loop is
	// forwarded to the loop object; with a null loop it falls through to kNoInterface, which is
	// the case the refusal test relies on.
	QUERY_INTERFACE (iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
	if (loop && Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
		return loop->queryInterface (iid, obj);
	*obj = nullptr;
	return Steinberg::kNoInterface;
}

//------------------------------------------------------------------------
struct ScaleCase
{
	double scale;
	RunLoop::FdPolicy policy;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as ScaleCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const ScaleCase& c, std::ostream* os)
{
	*os << "scale " << c.scale
	    << (c.policy == RunLoop::FdPolicy::everyTurn ? ", called every turn" : ", called when readable");
}

class X11FrameScale : public X11Frame, public testing::WithParamInterface<ScaleCase>
{
};

TEST_P (X11FrameScale, ShowsExactlyWhatTheHeadlessRenderDraws)
{
	const auto [scale, policy] = GetParam ();
	auto frame = open (scale, policy);
	ASSERT_TRUE (frame);
	const auto shown = editorhost::captureWindow (parent.c, windowOf (frame));
	// At scale 1.5 this expects 300 x 180 pixels, at scale 2 400 x 240.
	ASSERT_EQ (shown.width, std::lround (kWidth * scale));
	ASSERT_EQ (shown.height, std::lround (kHeight * scale));

	auto headless = CairoDrawContext::createImage (CPoint (kWidth, kHeight), scale);
	StandInFrame::paint (*headless);
	// Finishes pending drawing before the pixels are read.
	headless->flush ();
	const auto pixels = headless->readPixels ();
	ASSERT_EQ (pixels.width, shown.width);
	ASSERT_EQ (pixels.height, shown.height);
	// The sizes were asserted equal above, so one index serves both pictures: at width 300 the
	// pixel (5, 2) is entry 605. The mask drops the alpha byte, leaving the 24 colour bits to
	// compare.
	int differing = 0;
	for (int y = 0; y < shown.height; ++y)
		for (int x = 0; x < shown.width; ++x)
			differing +=
			    shown.at (x, y) != (pixels.argb[static_cast<size_t> (y) * pixels.width + x] & 0xffffff);
	// Both are the same cairo code on the same kind of image: no difference at all.
	EXPECT_EQ (differing, 0);
	frame->onFrameClosed ();
}

// Scale 2 runs under both policies, so a difference between them would show with the same picture;
// 1.5 adds edges at fractions of a pixel.
INSTANTIATE_TEST_SUITE_P (Scales, X11FrameScale,
                          testing::Values (ScaleCase{1., RunLoop::FdPolicy::whenReadable},
                                           ScaleCase{1.5, RunLoop::FdPolicy::everyTurn},
                                           ScaleCase{2., RunLoop::FdPolicy::whenReadable},
                                           ScaleCase{2., RunLoop::FdPolicy::everyTurn}));

TEST_F (X11Frame, RefusesToOpenWithoutTheHostsRunLoop)
{
	loop = Steinberg::owned (new RunLoop);
	// With a null loop the host's frame still exists but answers the run loop request with
	// kNoInterface.
	auto withoutLoop = Steinberg::owned (new HostPlugFrame (nullptr));
	EXPECT_FALSE (X11::createHostRunLoop (withoutLoop));
	EXPECT_FALSE (X11::createHostRunLoop (nullptr));

	X11::FrameConfig config; // no run loop
	EXPECT_FALSE (X11::createFrame (&standIn, CRect (0, 0, kWidth, kHeight), parent.w, &config));
	EXPECT_FALSE (X11::createFrame (&standIn, CRect (0, 0, kWidth, kHeight), parent.w, nullptr));
	parent.sync ();
	// The refused attempts must not leave a child window in the host's window either.
	EXPECT_TRUE (parent.children ().empty ());
}

TEST_F (X11Frame, OpensAndClosesFiftyTimesLeavingNothingBehind)
{
	for (int i = 0; i < 50; ++i)
	{
		// Without this, open() would see the previous cycle's picture and stop waiting before the
		// new window had drawn.
		standIn.drawn.clear ();
		auto frame = open ();
		ASSERT_TRUE (frame) << "cycle " << i;
		ASSERT_FALSE (standIn.drawn.empty ()) << "cycle " << i;
		EXPECT_EQ (loop->eventHandlerCount (), 1u);
		EXPECT_EQ (loop->timerCount (), 1u);
		// The counts are checked straight after closing, without running the loop: unregistering
		// has to happen inside this call.
		frame->onFrameClosed ();
		EXPECT_EQ (loop->eventHandlerCount (), 0u);
		EXPECT_EQ (loop->timerCount (), 0u);
	}
	parent.sync ();
	EXPECT_TRUE (parent.children ().empty ());
}

TEST_F (X11Frame, PointerWheelAndKeysArriveInFrameUnits)
{
	auto frame = open (2.);
	ASSERT_TRUE (frame);
	x11test::Input input;
	ASSERT_TRUE (input.ok ());
	// The window covers 400 x 240 pixels at scale 2, so this point is inside the 640 x 480 parent
	// but outside the window.
	input.moveTo (600, 400); // over the parent, off the window: no event for us
	// The parent sits at the screen's origin; at scale 2 a unit is 2 pixels.
	input.moveTo (40, 30);
	input.press ();
	// The odd pixel is deliberate input for the conversion: 81 / 2 is 40.5 units, which would be
	// lost if positions were rounded.
	input.moveTo (81, 50);
	input.release ();
	// X reports a wheel step as a press and release of a button. Just one 'w' entry is expected
	// from the pair, and no 'd' or 'u'.
	input.press (4); // one wheel step up
	input.release (4);
	input.sync ();
	loop->runFor (100ms);

	std::vector<StandInFrame::Mouse> expected{{'m', {20, 15}, 0},
	                                          {'d', {20, 15}, kLButton},
	                                          {'m', {40.5, 25}, kLButton},
	                                          {'u', {40.5, 25}, kLButton},
	                                          {'w', {40.5, 25}, 0, 1.f}};
	// Has to stop the test on a mismatch, because the loop indexes both lists by the same number.
	ASSERT_EQ (standIn.mouse.size (), expected.size ());
	for (size_t i = 0; i < expected.size (); ++i)
	{
		EXPECT_EQ (standIn.mouse[i].kind, expected[i].kind) << i;
		EXPECT_EQ (standIn.mouse[i].where.x, expected[i].where.x) << i;
		EXPECT_EQ (standIn.mouse[i].where.y, expected[i].where.y) << i;
		EXPECT_EQ (standIn.mouse[i].buttons, expected[i].buttons) << i;
		EXPECT_EQ (standIn.mouse[i].distance, expected[i].distance) << i;
	}

	// The press gave the window the keyboard focus.
	const uint8_t a = input.keycodeOf ('a'), left = input.keycodeOf (0xff51),
	              shift = input.keycodeOf (0xffe1);
	// X keycodes begin at 8, so 0 cannot stand for a real key and means the lookup found nothing.
	ASSERT_TRUE (a && left && shift);
	input.keyDown (a);
	input.keyUp (a);
	input.keyDown (shift);
	input.keyDown (a);
	input.keyUp (a);
	input.keyUp (shift);
	input.keyDown (left);
	input.keyUp (left);
	input.sync ();
	loop->runFor (100ms);
	// Four keys go down: a, Shift, a and Left. The second a arrives as 'A' with the Shift
	// modifier.
	ASSERT_EQ (standIn.keys.size (), 3u); // Shift alone has no key code
	EXPECT_EQ (standIn.keys[0].character, 'a');
	EXPECT_EQ (standIn.keys[0].modifier, 0);
	EXPECT_EQ (standIn.keys[1].character, 'A');
	EXPECT_EQ (standIn.keys[1].modifier, MODIFIER_SHIFT);
	EXPECT_EQ (standIn.keys[2].virt, VKEY_LEFT);
	EXPECT_EQ (standIn.keys[2].modifier, 0);
	frame->onFrameClosed ();
}

TEST_F (X11Frame, SecondQuickClickIsADoubleClick)
{
	auto frame = open ();
	ASSERT_TRUE (frame);
	x11test::Input input;
	input.click (50, 50);
	// One pixel away from the first click still counts as the same place; the third click is 99
	// pixels further on and does not.
	input.click (51, 50);
	input.click (150, 50); // elsewhere: a single click again
	input.sync ();
	loop->runFor (100ms);
	std::vector<int32_t> downs;
	for (const auto& m : standIn.mouse)
		if (m.kind == 'd')
			downs.push_back (m.buttons);
	EXPECT_EQ (downs, (std::vector<int32_t>{kLButton, kLButton | kDoubleClick, kLButton}));
	frame->onFrameClosed ();
}

TEST_F (X11Frame, IdleDrawsNothingAndAnInvalidRectRedrawsOnlyItsPixels)
{
	auto frame = open (1.5);
	ASSERT_TRUE (frame);
	standIn.drawn.clear ();
	// The limit checked below is a difference, since opening the window has already caused calls.
	// In whole numbers it is 500 / 16 = 31, plus 2 for slack, so 33 calls.
	const auto callsBefore = loop->callCount ();
	loop->runFor (500ms);
	EXPECT_TRUE (standIn.drawn.empty ());
	// Only the redraw timer wakes the window: at most one call per 16 ms.
	EXPECT_LE (loop->callCount () - callsBefore, 500u / 16u + 2u);

	// In pixels the bottom edge is 20.1 * 1.5 = 30.15, rounded out to 31, and 31 / 1.5 gives the
	// 62 / 3 units expected below. The left edge goes from 15.3 down to 15, which is 10 units.
	frame->invalidRect (CRect (10.2, 10, 20, 20.1));
	loop->runFor (60ms);
	ASSERT_EQ (standIn.drawn.size (), 1u);
	// Whole pixels at 1.5 per unit: 15.3 .. 30 x 15 .. 30.15 pixels.
	EXPECT_EQ (standIn.drawn[0], CRect (10, 10, 20, 62. / 3.));
	frame->onFrameClosed ();
}

TEST_F (X11Frame, ClosingFromInsideAMousePressIsSafe)
{
	SharedPointer<IPlatformFrame> frame = open ();
	ASSERT_TRUE (frame);
	standIn.onMouseDown = [&]
	{
		// Runs while the window's own mouse event is still being delivered: the frame is closed
		// and the test's reference dropped before the callback returns.
		frame->onFrameClosed ();
		frame = nullptr;
	};
	x11test::Input input;
	input.moveTo (30, 30);
	input.press ();
	// This move is queued before the loop runs, so it follows a press whose handler closes the
	// window.
	input.moveTo (60, 30);
	input.sync ();
	loop->runFor (100ms);
	input.release ();
	input.sync ();
	loop->runFor (50ms);
	// Null only if the hook ran, so this also proves that the press arrived.
	EXPECT_FALSE (frame);
	EXPECT_EQ (loop->eventHandlerCount (), 0u);
	EXPECT_EQ (loop->timerCount (), 0u);
	parent.sync ();
	EXPECT_TRUE (parent.children ().empty ());
}

TEST_F (X11Frame, TimersRunOnTheOpenWindowsRunLoop)
{
	struct Count : IPlatformTimerCallback
	{
		void fire () override { ++fired; }
		int fired{0};
	} count;
	// Timers depend on an open window for their run loop, so creation is refused until open() has
	// succeeded.
	EXPECT_FALSE (X11::createTimer (&count)); // no window open, no run loop
	auto frame = open ();
	ASSERT_TRUE (frame);
	auto timer = X11::createTimer (&count);
	ASSERT_TRUE (timer);
	ASSERT_TRUE (timer->start (10));
	// The window's own timer and the one just started.
	EXPECT_EQ (loop->timerCount (), 2u);
	loop->runFor (200ms);
	// 200 ms at a 10 ms interval allows about 20 calls; asking for 5 leaves room for a slow
	// machine.
	EXPECT_GE (count.fired, 5);
	timer->stop ();
	EXPECT_EQ (loop->timerCount (), 1u);
	const int fired = count.fired;
	loop->runFor (50ms);
	EXPECT_EQ (count.fired, fired);
	timer = nullptr;
	frame->onFrameClosed ();
}

//------------------------------------------------------------------------
// A host run loop that, like some hosts, still calls a handler in the same
// round after it was unregistered, and holds its own references meanwhile.
class LateCallingRunLoop : public Steinberg::Linux::IRunLoop
{
public:
	LateCallingRunLoop () { FUNKNOWN_CTOR }
	virtual ~LateCallingRunLoop () = default;
	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* h, int) override
	{
		// Storing the raw pointer in an IPtr adds a reference, so the handler object survives
		// after the toolkit has let go of it.
		events.push_back (h);
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler*) override
	{
		// Only counts the call and keeps the entry, so that a test can still call the handler
		// afterwards.
		++unregistered;
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* h,
	                                             Steinberg::Linux::TimerInterval) override
	{
		timers.push_back (h);
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override
	{
		++unregistered;
		return Steinberg::kResultOk;
	}
	DECLARE_FUNKNOWN_METHODS

	std::vector<Steinberg::IPtr<Steinberg::Linux::IEventHandler>> events;
	std::vector<Steinberg::IPtr<Steinberg::Linux::ITimerHandler>> timers;
	// Shared by event handlers and timers.
	int unregistered{0};
};
IMPLEMENT_FUNKNOWN_METHODS (LateCallingRunLoop, Steinberg::Linux::IRunLoop, Steinberg::Linux::IRunLoop::iid)

TEST (X11HostRunLoop, CallsAfterUnregisteringOrAfterTheEditorWentReachNothing)
{
	struct Counting : X11::IEventHandler, X11::ITimerHandler
	{
		void onEvent () override { ++events; }
		void onTimer () override { ++timers; }
		int events{0}, timers{0};
	} target;
	auto host = Steinberg::owned (new LateCallingRunLoop);
	class Frame : public Steinberg::IPlugFrame
	{
	public:
		explicit Frame (Steinberg::Linux::IRunLoop* loop) : loop (loop) {}
		virtual ~Frame () = default;
		Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect*) override
		{
			return Steinberg::kResultFalse;
		}
		Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
		{
			// Every request goes to the loop, so this frame offers whatever the loop offers.
			return loop->queryInterface (iid, obj);
		}
		// The object lives on the stack, so references are not counted and release never deletes
		// it.
		Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
		Steinberg::uint32 PLUGIN_API release () override { return 1; }

	private:
		Steinberg::Linux::IRunLoop* loop;
	} plugFrame (host);

	auto loop = X11::createHostRunLoop (&plugFrame);
	ASSERT_TRUE (loop);
	// The 3 is only a number here: this host ignores the descriptor and polls nothing. Calls
	// happen when the test makes them through the stored handlers.
	ASSERT_TRUE (loop->registerEventHandler (3, &target));
	ASSERT_TRUE (loop->registerTimer (16, &target));
	host->events[0]->onFDIsSet (3);
	host->timers[0]->onTimer ();
	EXPECT_EQ (target.events, 1);
	EXPECT_EQ (target.timers, 1);

	loop->unregisterEventHandler (&target);
	host->events[0]->onFDIsSet (3); // the host's late call
	EXPECT_EQ (target.events, 1);

	// The adapter goes with the editor: whatever is still registered leaves
	// the host, and the host's held handlers call nothing.
	loop = nullptr;
	// One from the explicit call above for the event handler, and one for the timer that was still
	// registered when the adapter was released.
	EXPECT_EQ (host->unregistered, 2);
	host->timers[0]->onTimer ();
	EXPECT_EQ (target.timers, 1);
}

//------------------------------------------------------------------------
TEST (X11Keys, KeysymsBecomeCharactersOrVirtualKeys)
{
	struct Case
	{
		uint32_t keysym;
		uint16_t state;
		// A character code, or 0 for keys that have only a virtual code. Space is the case in the
		// table that sets both.
		int32_t character;
		unsigned char virt;
		unsigned char modifier;
	};
	// Keysyms in the Latin-1 range equal their character codes. Other characters are 0x01000000
	// plus the code point, so 0x010020ac becomes 0x20ac.
	const Case cases[] = {
	    {'a', 0, 'a', 0, 0},
	    {'A', XCB_MOD_MASK_SHIFT, 'A', 0, MODIFIER_SHIFT},
	    {'5', XCB_MOD_MASK_CONTROL, '5', 0, MODIFIER_CONTROL},
	    {0xe9, 0, 0xe9, 0, 0},         // e acute, Latin-1
	    {0x010020ac, 0, 0x20ac, 0, 0}, // the euro sign as a Unicode keysym
	    {0xffb7, 0, '7', 0, 0},        // keypad 7
	    {0xffae, 0, '.', 0, 0},        // keypad decimal point
	    {0xff0d, 0, 0, VKEY_RETURN, 0},
	    {0xff8d, 0, 0, VKEY_ENTER, 0},
	    {0xff08, 0, 0, VKEY_BACK, 0},
	    {0xffff, 0, 0, VKEY_DELETE, 0},
	    {0xff1b, 0, 0, VKEY_ESCAPE, 0},
	    {0xff09, 0, 0, VKEY_TAB, 0},
	    {0xfe20, XCB_MOD_MASK_SHIFT, 0, VKEY_TAB, MODIFIER_SHIFT}, // Shift+Tab
	    {0xff52, XCB_MOD_MASK_1, 0, VKEY_UP, MODIFIER_ALTERNATE},
	    {0xff54, 0, 0, VKEY_DOWN, 0},
	    {0xff50, 0, 0, VKEY_HOME, 0},
	    {0xff57, 0, 0, VKEY_END, 0},
	    {0x20, 0, ' ', VKEY_SPACE, 0},
	};
	for (const auto& c : cases)
	{
		// A fresh object for each case, so no field can keep a value from the previous one.
		VstKeyCode key;
		ASSERT_TRUE (X11::keysymToKeyCode (c.keysym, c.state, key)) << std::hex << c.keysym;
		EXPECT_EQ (key.character, c.character) << std::hex << c.keysym;
		EXPECT_EQ (key.virt, c.virt) << std::hex << c.keysym;
		EXPECT_EQ (key.modifier, c.modifier) << std::hex << c.keysym;
	}
	VstKeyCode key;
	// For keys without a character or virtual code only the false result is checked, not what is
	// left in the key.
	EXPECT_FALSE (X11::keysymToKeyCode (0xffe1, XCB_MOD_MASK_SHIFT, key)); // Shift alone
	EXPECT_FALSE (X11::keysymToKeyCode (0xffbe, 0, key));                  // F1
	EXPECT_FALSE (X11::keysymToKeyCode (0, 0, key));                       // no keysym
}

} // namespace
