//------------------------------------------------------------------------
// The frame's window on X11: a child of the host's window on our own xcb
// connection, driven only by the host's run loop. Views draw into an image in
// memory (the same cairo code as the headless renders) and the changed part
// is copied to the window, so nothing flickers and window and snapshot agree
// pixel for pixel.
//------------------------------------------------------------------------
#include "x11platform.h"

#include "../../modulestatic.h"
#include "../iplatformbitmap.h"
#include "cairodrawcontext.h"
#include "x11keys.h"

#include <cairo-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace VSTGUI
{
namespace X11
{
namespace
{

template <class T> using XcbReply = std::unique_ptr<T, decltype (&std::free)>;

// The redraw timer: views invalidate from host calls (automation) that bring
// no X event, so pending drawing is done at most this often.
constexpr uint64_t kRedrawIntervalMs = 16;
// X reports no double clicks; these match common desktop settings.
constexpr uint32_t kDoubleClickMs = 400;
constexpr int kDoubleClickDistancePx = 4;

// Core X buttons: 1 to 3 are left, middle and right; 4 to 7 are wheel steps
// (up, down, left, right), sent as a press and release each.
constexpr xcb_button_t kWheelUp = 4;
constexpr xcb_button_t kWheelDown = 5;
constexpr xcb_button_t kWheelLeft = 6;
constexpr xcb_button_t kWheelRight = 7;

// XEmbed, the protocol by which hosts built on GTK, JUCE and the VST 3 SDK's
// editor host embed a client window: version 0 of the protocol, the flag
// that asks the embedder to map us, and the messages we answer or send.
constexpr uint32_t kXEmbedVersion = 0;
constexpr uint32_t kXEmbedMapped = 1u << 0;
enum XEmbedMessage : uint32_t
{
	kXEmbedEmbeddedNotify = 0,
	kXEmbedWindowActivate = 1,
	kXEmbedWindowDeactivate = 2,
	kXEmbedRequestFocus = 3,
	kXEmbedFocusIn = 4,
	kXEmbedFocusOut = 5,
};

int32_t modifiersFromState (uint16_t state)
{
	int32_t m = 0;
	if (state & XCB_MOD_MASK_SHIFT)
		m |= kShift;
	if (state & XCB_MOD_MASK_CONTROL)
		m |= kControl;
	if (state & XCB_MOD_MASK_1)
		m |= kAlt;
	return m;
}

int32_t buttonsFromState (uint16_t state)
{
	int32_t b = 0;
	if (state & XCB_BUTTON_MASK_1)
		b |= kLButton;
	if (state & XCB_BUTTON_MASK_2)
		b |= kMButton;
	if (state & XCB_BUTTON_MASK_3)
		b |= kRButton;
	return b;
}

int32_t buttonFlag (xcb_button_t button)
{
	switch (button)
	{
		case 1:
			return kLButton;
		case 2:
			return kMButton;
		case 3:
			return kRButton;
		case 8:
			return kButton4;
		case 9:
			return kButton5;
		default:
			return 0;
	}
}

xcb_atom_t internAtom (xcb_connection_t* connection, const char* name)
{
	auto reply = XcbReply<xcb_intern_atom_reply_t> (
	    xcb_intern_atom_reply (
	        connection, xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name),
	        nullptr),
	    &std::free);
	return reply ? reply->atom : static_cast<xcb_atom_t> (XCB_ATOM_NONE);
}

xcb_visualtype_t* findVisual (xcb_screen_t* screen, xcb_visualid_t id)
{
	for (auto d = xcb_screen_allowed_depths_iterator (screen); d.rem; xcb_depth_next (&d))
		for (auto v = xcb_depth_visuals_iterator (d.data); v.rem; xcb_visualtype_next (&v))
			if (v.data->visual_id == id)
				return v.data;
	return nullptr;
}

//------------------------------------------------------------------------
// The open windows' run loops, newest last: timers go on one of them.
TransientList<IRunLoop*> openRunLoops;

//------------------------------------------------------------------------
class Frame : public IPlatformFrame, public IEventHandler, public ITimerHandler
{
public:
	Frame (IPlatformFrameCallback* callback, const CRect& size, SharedPointer<IRunLoop> runLoop)
	    : callback (callback), runLoop (std::move (runLoop)),
	      sizeUnits (0, 0, size.getWidth (), size.getHeight ())
	{
	}
	~Frame () noexcept override { close (); }

	bool open (uint32_t parentWindow);

	bool invalidRect (const CRect& rect) override;
	bool setSize (const CRect& newSize) override;
	bool getSize (CRect& size) const override
	{
		size = sizeUnits;
		return true;
	}
	bool getCurrentMousePosition (CPoint& mousePosition) const override;
	bool getCurrentMouseButtons (CButtonState& buttons) const override;
	bool setScaleFactor (double scaleFactor) override;
	bool setWindowLayout (int width, int height, int contentLeft, int contentTop,
	                      const CColor& background) override;
	void onFrameClosed () override { close (); }
	void* getPlatformRepresentation () const override
	{
		return reinterpret_cast<void*> (static_cast<uintptr_t> (window));
	}
	void requestKeyboardFocus () override;

	void onEvent () override { service (); }
	void onTimer () override { service (); }

private:
	void close ();
	void unregisterHandlers ();
	// Every run-loop call: the socket may be quiet while xcb already holds
	// events read along with an earlier reply, so the queue is always drained.
	void service ();
	void handleEvent (xcb_generic_event_t* event);
	void onButtonPress (const xcb_button_press_event_t& e);
	void onButtonRelease (const xcb_button_release_event_t& e);
	void onKey (const xcb_key_press_event_t& e, bool down);
	void onClientMessage (const xcb_client_message_event_t& e);
	void onConfigure (const xcb_configure_notify_event_t& e, uint32_t sequence);
	bool resize (const CRect& newSize, double scaleFactor);
	/** The window takes the size of its layout (or of the content), when it has another. */
	void resizeWindow ();
	/** The window's size changed: its surface follows, and all of it is drawn anew. */
	void windowResized ();
	void sendXEmbed (uint32_t message, xcb_timestamp_t time);
	void drawDirty ();
	bool makeBuffers ();
	void releaseBuffers ();
	int pixelWidth () const { return static_cast<int> (std::lround (sizeUnits.getWidth () * scale)); }
	int pixelHeight () const { return static_cast<int> (std::lround (sizeUnits.getHeight () * scale)); }
	CPoint toUnits (int16_t x, int16_t y) const
	{
		return {(x - contentLeft) / scale, (y - contentTop) / scale};
	}
	/** Adds the part of the rectangle within 0, 0, boundsW, boundsH. */
	static void addPixelRect (cairo_region_t* region, cairo_rectangle_int_t r, int boundsW, int boundsH);

	IPlatformFrameCallback* callback;
	SharedPointer<IRunLoop> runLoop;
	CRect sizeUnits;
	double scale{1.};

	xcb_connection_t* connection{nullptr};
	xcb_window_t window{0};
	xcb_visualtype_t* visual{nullptr};
	// The window's size as last asked of or told by the X server, and the
	// request that asked it: configure events from before that request are
	// stale and must not undo it.
	int windowWidth{0}, windowHeight{0};
	// Where the content sits in the window, and what shows around it; no
	// layout (0 by 0) keeps the window at the content's size.
	int layoutWidth{0}, layoutHeight{0};
	int contentLeft{0}, contentTop{0};
	CColor background{kBlackCColor};
	uint32_t lastResizeRequest{0};
	bool resizeRequested{false};
	// Taking a size the embedder gave: the window is not asked for another,
	// or an embedder that keeps its size would be asked again and again.
	bool takingWindowSize{false};
	bool handlersRegistered{false};
	bool servicing{false};
	bool closePending{false};
	Keyboard keyboard;

	// The image the views draw into, and the window's surface it is copied to.
	cairo_surface_t* windowSurface{nullptr};
	SharedPointer<CairoDrawContext> backBuffer;
	// What the views must redraw (content pixels), and what must reach the
	// window (window pixels).
	cairo_region_t* dirty{nullptr};
	cairo_region_t* exposed{nullptr};

	// XEmbed: the embedder's window once it said so, and what it told us.
	xcb_atom_t xembedAtom{XCB_ATOM_NONE};
	xcb_window_t embedder{0};
	bool xembedFocused{false};

	int32_t buttonsDown{0};
	xcb_button_t lastClickButton{0};
	xcb_timestamp_t lastClickTime{0};
	int16_t lastClickX{0}, lastClickY{0};
};

bool Frame::open (uint32_t parentWindow)
{
	int screenNumber = 0;
	connection = xcb_connect (nullptr, &screenNumber);
	if (xcb_connection_has_error (connection))
		return false;

	// The child takes the parent's visual and depth: hosts with a 32-bit
	// (translucent) window would refuse a child of the root's depth.
	auto attributes = XcbReply<xcb_get_window_attributes_reply_t> (
	    xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, parentWindow),
	                                     nullptr),
	    &std::free);
	auto geometry = XcbReply<xcb_get_geometry_reply_t> (
	    xcb_get_geometry_reply (connection, xcb_get_geometry (connection, parentWindow), nullptr),
	    &std::free);
	if (!attributes || !geometry)
		return false;
	xcb_screen_t* screen = nullptr;
	for (auto it = xcb_setup_roots_iterator (xcb_get_setup (connection)); it.rem; xcb_screen_next (&it))
		if (it.data->root == geometry->root)
			screen = it.data;
	if (!screen)
		return false;
	visual = findVisual (screen, attributes->visual);
	if (!visual)
		return false;

	window = xcb_generate_id (connection);
	windowWidth = std::max (1, pixelWidth ());
	windowHeight = std::max (1, pixelHeight ());
	const uint32_t eventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
	                           XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
	                           XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
	                           XCB_EVENT_MASK_STRUCTURE_NOTIFY;
	// No background: the server would clear exposed parts before we redraw them.
	const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, eventMask};
	xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, parentWindow, 0, 0,
	                   static_cast<uint16_t> (windowWidth), static_cast<uint16_t> (windowHeight), 0,
	                   XCB_WINDOW_CLASS_INPUT_OUTPUT, attributes->visual,
	                   XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values);
	// Hosts that embed by XEmbed read this as soon as attached() returns and
	// give up without it; those that don't speak XEmbed ignore it.
	xembedAtom = internAtom (connection, "_XEMBED");
	const xcb_atom_t infoAtom = internAtom (connection, "_XEMBED_INFO");
	if (infoAtom != XCB_ATOM_NONE)
	{
		const uint32_t info[] = {kXEmbedVersion, kXEmbedMapped};
		xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, infoAtom, infoAtom, 32, 2, info);
	}
	keyboard.load (connection);
	if (!makeBuffers ())
		return false;
	// Mapped by ourselves as well: hosts without XEmbed never map a child.
	xcb_map_window (connection, window);
	xcb_flush (connection);

	if (!runLoop->registerEventHandler (xcb_get_file_descriptor (connection), this))
		return false;
	if (!runLoop->registerTimer (kRedrawIntervalMs, this))
	{
		runLoop->unregisterEventHandler (this);
		return false;
	}
	handlersRegistered = true;
	openRunLoops.add (runLoop.get ());
	return true;
}

void Frame::close ()
{
	callback = nullptr;
	// Closed from inside one of our own callbacks: tear down once the run
	// loop call that made it has unwound, so nothing in use goes away.
	if (servicing)
	{
		closePending = true;
		return;
	}
	unregisterHandlers ();
	releaseBuffers ();
	if (connection)
	{
		if (window)
			xcb_destroy_window (connection, window);
		xcb_flush (connection);
		xcb_disconnect (connection);
		connection = nullptr;
		window = 0;
	}
}

void Frame::unregisterHandlers ()
{
	if (!handlersRegistered)
		return;
	runLoop->unregisterTimer (this);
	runLoop->unregisterEventHandler (this);
	handlersRegistered = false;
	openRunLoops.remove (runLoop.get ());
}

bool Frame::makeBuffers ()
{
	// One surface for the window's life, resized with it: cairo keeps
	// server-side state per window that a second surface would not see.
	if (windowSurface)
		cairo_xcb_surface_set_size (windowSurface, windowWidth, windowHeight);
	else
		windowSurface = cairo_xcb_surface_create (connection, window, visual, windowWidth, windowHeight);
	backBuffer = CairoDrawContext::createImage (sizeUnits.getSize (), scale);
	if (!dirty)
		dirty = cairo_region_create ();
	if (!exposed)
		exposed = cairo_region_create ();
	addPixelRect (dirty, {0, 0, pixelWidth (), pixelHeight ()}, pixelWidth (), pixelHeight ());
	addPixelRect (exposed, {0, 0, windowWidth, windowHeight}, windowWidth, windowHeight);
	return cairo_surface_status (windowSurface) == CAIRO_STATUS_SUCCESS && backBuffer;
}

void Frame::releaseBuffers ()
{
	backBuffer = nullptr;
	if (windowSurface)
	{
		// The device holds the connection: finish it before we disconnect, or
		// cairo would look up a later connection at the same address in its
		// stale cache.
		cairo_device_t* device = cairo_surface_get_device (windowSurface);
		cairo_surface_finish (windowSurface);
		if (device)
			cairo_device_finish (device);
		cairo_surface_destroy (windowSurface);
		windowSurface = nullptr;
	}
	if (dirty)
		cairo_region_destroy (dirty);
	if (exposed)
		cairo_region_destroy (exposed);
	dirty = exposed = nullptr;
}

void Frame::addPixelRect (cairo_region_t* region, cairo_rectangle_int_t r, int boundsW, int boundsH)
{
	const cairo_rectangle_int_t all{0, 0, boundsW, boundsH};
	cairo_region_t* add = cairo_region_create_rectangle (&r);
	cairo_region_intersect_rectangle (add, &all);
	cairo_region_union (region, add);
	cairo_region_destroy (add);
}

bool Frame::invalidRect (const CRect& rect)
{
	if (!dirty)
		return false;
	// Whole pixels that cover the rectangle, so no edge pixel is left stale.
	const int left = static_cast<int> (std::floor (rect.left * scale));
	const int top = static_cast<int> (std::floor (rect.top * scale));
	const int right = static_cast<int> (std::ceil (rect.right * scale));
	const int bottom = static_cast<int> (std::ceil (rect.bottom * scale));
	if (right > left && bottom > top)
		addPixelRect (dirty, {left, top, right - left, bottom - top}, pixelWidth (), pixelHeight ());
	return true;
}

bool Frame::setSize (const CRect& newSize)
{
	return resize (newSize, scale);
}

bool Frame::setScaleFactor (double scaleFactor)
{
	return resize (sizeUnits, scaleFactor);
}

bool Frame::resize (const CRect& newSize, double scaleFactor)
{
	if (!(scaleFactor > 0.) || !std::isfinite (scaleFactor))
		return false;
	const CRect units (0, 0, newSize.getWidth (), newSize.getHeight ());
	if (units == sizeUnits && scaleFactor == scale && backBuffer)
		return true;
	sizeUnits = units;
	scale = scaleFactor;
	if (!connection)
		return true;
	resizeWindow ();
	const bool ok = makeBuffers ();
	xcb_flush (connection);
	return ok;
}

bool Frame::setWindowLayout (int width, int height, int left, int top, const CColor& color)
{
	if (width <= 0 || height <= 0)
		return false;
	layoutWidth = width;
	layoutHeight = height;
	contentLeft = left;
	contentTop = top;
	background = color;
	if (!connection)
		return true;
	resizeWindow ();
	// The content may have moved: all of the window is drawn anew, the
	// margins in the background colour, so nothing of the old picture stays.
	addPixelRect (exposed, {0, 0, windowWidth, windowHeight}, windowWidth, windowHeight);
	xcb_flush (connection);
	return true;
}

void Frame::resizeWindow ()
{
	if (takingWindowSize)
		return;
	const int w = std::clamp (layoutWidth > 0 ? layoutWidth : pixelWidth (), 1, 65535);
	const int h = std::clamp (layoutHeight > 0 ? layoutHeight : pixelHeight (), 1, 65535);
	if (w == windowWidth && h == windowHeight)
		return;
	windowWidth = w;
	windowHeight = h;
	const uint32_t values[] = {static_cast<uint32_t> (w), static_cast<uint32_t> (h)};
	lastResizeRequest =
	    xcb_configure_window (connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values)
	        .sequence;
	resizeRequested = true;
	windowResized ();
}

void Frame::windowResized ()
{
	if (windowSurface)
		cairo_xcb_surface_set_size (windowSurface, windowWidth, windowHeight);
	if (exposed)
		addPixelRect (exposed, {0, 0, windowWidth, windowHeight}, windowWidth, windowHeight);
}

void Frame::onConfigure (const xcb_configure_notify_event_t& e, uint32_t sequence)
{
	if (e.window != window)
		return;
	// Sent before the server saw our last resize: that resize overrides it.
	if (resizeRequested && static_cast<int32_t> (sequence - lastResizeRequest) < 0)
		return;
	if (e.width == windowWidth && e.height == windowHeight)
		return;
	// Someone else sized the window (the embedder's socket or wrapper): its
	// size is what the frame has to fill from now on.
	windowWidth = e.width;
	windowHeight = e.height;
	windowResized ();
	takingWindowSize = true;
	callback->platformOnWindowResized (e.width, e.height);
	takingWindowSize = false;
}

bool Frame::getCurrentMousePosition (CPoint& mousePosition) const
{
	if (!connection)
		return false;
	auto reply = XcbReply<xcb_query_pointer_reply_t> (
	    xcb_query_pointer_reply (connection, xcb_query_pointer (connection, window), nullptr), &std::free);
	if (!reply)
		return false;
	mousePosition = toUnits (reply->win_x, reply->win_y);
	return true;
}

bool Frame::getCurrentMouseButtons (CButtonState& buttons) const
{
	if (!connection)
		return false;
	auto reply = XcbReply<xcb_query_pointer_reply_t> (
	    xcb_query_pointer_reply (connection, xcb_query_pointer (connection, window), nullptr), &std::free);
	if (!reply)
		return false;
	buttons = buttonsFromState (reply->mask) | modifiersFromState (reply->mask);
	return true;
}

void Frame::service ()
{
	if (!connection || servicing)
		return;
	// The frame may be closed and released by what a callback does; keep
	// this object alive until the call has unwound.
	SharedPointer<Frame> keep (this);
	if (xcb_connection_has_error (connection))
	{
		// The X server is gone: stop the host from polling a dead socket.
		unregisterHandlers ();
		return;
	}
	servicing = true;
	while (xcb_generic_event_t* event = xcb_poll_for_event (connection))
	{
		if (callback)
			handleEvent (event);
		std::free (event);
	}
	if (callback)
		drawDirty ();
	xcb_flush (connection);
	servicing = false;
	if (closePending)
		close ();
}

void Frame::handleEvent (xcb_generic_event_t* event)
{
	switch (event->response_type & 0x7f)
	{
		case XCB_EXPOSE:
		{
			const auto* e = reinterpret_cast<xcb_expose_event_t*> (event);
			addPixelRect (exposed, {e->x, e->y, e->width, e->height}, windowWidth, windowHeight);
			break;
		}
		case XCB_BUTTON_PRESS:
			onButtonPress (*reinterpret_cast<xcb_button_press_event_t*> (event));
			break;
		case XCB_BUTTON_RELEASE:
			onButtonRelease (*reinterpret_cast<xcb_button_release_event_t*> (event));
			break;
		case XCB_MOTION_NOTIFY:
		{
			const auto* e = reinterpret_cast<xcb_motion_notify_event_t*> (event);
			CPoint where = toUnits (e->event_x, e->event_y);
			callback->platformOnMouseMoved (where, buttonsDown | modifiersFromState (e->state));
			break;
		}
		case XCB_KEY_PRESS:
			onKey (*reinterpret_cast<xcb_key_press_event_t*> (event), true);
			break;
		case XCB_KEY_RELEASE:
			onKey (*reinterpret_cast<xcb_key_press_event_t*> (event), false);
			break;
		case XCB_MAPPING_NOTIFY:
			keyboard.load (connection);
			break;
		case XCB_CLIENT_MESSAGE:
			onClientMessage (*reinterpret_cast<xcb_client_message_event_t*> (event));
			break;
		case XCB_CONFIGURE_NOTIFY:
			onConfigure (*reinterpret_cast<xcb_configure_notify_event_t*> (event), event->full_sequence);
			break;
		default:
			break;
	}
}

void Frame::onButtonPress (const xcb_button_press_event_t& e)
{
	const CPoint where = toUnits (e.event_x, e.event_y);
	const int32_t modifiers = modifiersFromState (e.state);
	if (e.detail >= kWheelUp && e.detail <= kWheelRight)
	{
		const bool vertical = e.detail == kWheelUp || e.detail == kWheelDown;
		const float distance = (e.detail == kWheelUp || e.detail == kWheelLeft) ? 1.f : -1.f;
		callback->platformOnMouseWheel (where, vertical ? kMouseWheelAxisY : kMouseWheelAxisX, distance,
		                                buttonsDown | modifiers);
		return;
	}
	const int32_t flag = buttonFlag (e.detail);
	if (!flag)
		return;
	// The value editor needs the keyboard; an embedded window gets it only
	// when it asks.
	xcb_set_input_focus (connection, XCB_INPUT_FOCUS_PARENT, window, e.time);

	int32_t state = flag | modifiers;
	if (e.detail == lastClickButton && e.time - lastClickTime <= kDoubleClickMs &&
	    std::abs (e.event_x - lastClickX) <= kDoubleClickDistancePx &&
	    std::abs (e.event_y - lastClickY) <= kDoubleClickDistancePx)
	{
		state |= kDoubleClick;
		lastClickButton = 0; // a third click starts anew
	}
	else
	{
		lastClickButton = e.detail;
		lastClickTime = e.time;
		lastClickX = e.event_x;
		lastClickY = e.event_y;
	}
	buttonsDown |= flag;
	CPoint p = where;
	callback->platformOnMouseDown (p, state);
}

void Frame::onButtonRelease (const xcb_button_release_event_t& e)
{
	const int32_t flag = buttonFlag (e.detail);
	if (!flag)
		return; // wheel steps were handled at their press
	buttonsDown &= ~flag;
	CPoint where = toUnits (e.event_x, e.event_y);
	callback->platformOnMouseUp (where, flag | modifiersFromState (e.state));
}

void Frame::onKey (const xcb_key_press_event_t& e, bool down)
{
	VstKeyCode key;
	if (!keyboard.translate (e.detail, e.state, key))
		return;
	if (down)
		callback->platformOnKeyDown (key);
	else
		callback->platformOnKeyUp (key);
}

void Frame::onClientMessage (const xcb_client_message_event_t& e)
{
	if (e.type != xembedAtom || xembedAtom == XCB_ATOM_NONE || e.format != 32)
		return;
	switch (e.data.data32[1])
	{
		case kXEmbedEmbeddedNotify:
			embedder = e.data.data32[3];
			break;
		case kXEmbedFocusIn:
			// The embedder passes its keys on to us from now on.
			xembedFocused = true;
			break;
		case kXEmbedFocusOut:
			// Not taken as the end of a typed value: embedders send it also when
			// the X focus moved into this very window, and a value must not be
			// cut short then. A click elsewhere in the panel ends it.
			xembedFocused = false;
			break;
		case kXEmbedWindowActivate:
		case kXEmbedWindowDeactivate:
			// The host's top-level window gained or lost the focus; our own
			// focus within it stays as the embedder last set it.
		default:
			break;
	}
}

void Frame::requestKeyboardFocus ()
{
	if (!connection || !window)
		return;
	// Hosts that don't speak XEmbed deliver no keys to a child that does not
	// take the focus itself; XEmbed hosts are asked as well, so that they
	// pass their keys our way and keep their own idea of the focus right.
	xcb_set_input_focus (connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
	if (embedder && !xembedFocused)
		sendXEmbed (kXEmbedRequestFocus, XCB_CURRENT_TIME);
	xcb_flush (connection);
}

void Frame::sendXEmbed (uint32_t message, xcb_timestamp_t time)
{
	xcb_client_message_event_t event{};
	event.response_type = XCB_CLIENT_MESSAGE;
	event.format = 32;
	event.window = embedder;
	event.type = xembedAtom;
	event.data.data32[0] = time;
	event.data.data32[1] = message;
	xcb_send_event (connection, 0, embedder, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&event));
}

void Frame::drawDirty ()
{
	if (!backBuffer || !windowSurface)
		return;
	if (!cairo_region_is_empty (dirty))
	{
		const int n = cairo_region_num_rectangles (dirty);
		for (int i = 0; i < n && callback; ++i)
		{
			cairo_rectangle_int_t r;
			cairo_region_get_rectangle (dirty, i, &r);
			const CRect units (r.x / scale, r.y / scale, (r.x + r.width) / scale, (r.y + r.height) / scale);
			backBuffer->saveGlobalState ();
			backBuffer->setClipRect (units);
			// Under the background colour where the window has a layout, so
			// the content's last, partly covered pixels blend into the margins.
			if (layoutWidth > 0)
			{
				backBuffer->setFillColor (background);
				backBuffer->drawRect (units, kDrawFilled);
			}
			else
				backBuffer->clearRect (units);
			callback->platformDrawRect (backBuffer, units);
			backBuffer->restoreGlobalState ();
		}
		backBuffer->flush ();
		cairo_region_translate (dirty, contentLeft, contentTop);
		cairo_region_union (exposed, dirty);
		cairo_region_subtract (dirty, dirty);
	}
	if (cairo_region_is_empty (exposed))
		return;
	// The content from the image, the margins around it in the background
	// colour: each pixel is written once, so nothing flickers.
	const cairo_rectangle_int_t content{contentLeft, contentTop, pixelWidth (), pixelHeight ()};
	cairo_region_t* margins = cairo_region_copy (exposed);
	cairo_region_subtract_rectangle (margins, &content);
	cairo_region_intersect_rectangle (exposed, &content);
	cairo_t* cr = cairo_create (windowSurface);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	const auto clipTo = [cr] (cairo_region_t* region)
	{
		cairo_reset_clip (cr);
		const int n = cairo_region_num_rectangles (region);
		for (int i = 0; i < n; ++i)
		{
			cairo_rectangle_int_t r;
			cairo_region_get_rectangle (region, i, &r);
			cairo_rectangle (cr, r.x, r.y, r.width, r.height);
		}
		cairo_clip (cr);
	};
	if (!cairo_region_is_empty (margins))
	{
		clipTo (margins);
		cairo_set_source_rgb (cr, background.normRed (), background.normGreen (), background.normBlue ());
		cairo_paint (cr);
	}
	if (!cairo_region_is_empty (exposed))
	{
		clipTo (exposed);
		cairo_set_source_surface (cr, backBuffer->getSurface (), contentLeft, contentTop);
		cairo_paint (cr);
	}
	cairo_destroy (cr);
	cairo_region_destroy (margins);
	cairo_surface_flush (windowSurface);
	cairo_region_subtract (exposed, exposed);
}

//------------------------------------------------------------------------
class Timer : public IPlatformTimer, public ITimerHandler
{
public:
	Timer (IPlatformTimerCallback* callback, IRunLoop* runLoop) : callback (callback), runLoop (runLoop) {}
	~Timer () noexcept override { stop (); }

	bool start (uint32_t fireTimeMs) override
	{
		stop ();
		running = runLoop->registerTimer (std::max<uint32_t> (1, fireTimeMs), this);
		return running;
	}
	bool stop () override
	{
		if (running)
			runLoop->unregisterTimer (this);
		running = false;
		return true;
	}
	void onTimer () override
	{
		SharedPointer<Timer> keep (this);
		if (running && callback)
			callback->fire ();
	}

private:
	IPlatformTimerCallback* callback;
	SharedPointer<IRunLoop> runLoop;
	bool running{false};
};

} // namespace

SharedPointer<IPlatformFrame> createFrame (IPlatformFrameCallback* callback, const CRect& size,
                                           uint32_t parentWindow, FrameConfig* config)
{
	// Without the host's run loop the window would never draw or answer:
	// refuse rather than open a dead window.
	if (!callback || !config || !config->runLoop || parentWindow == 0)
		return {};
	auto frame = makeOwned<Frame> (callback, size, config->runLoop);
	if (!frame->open (parentWindow))
		return {};
	return frame;
}

SharedPointer<IPlatformTimer> createTimer (IPlatformTimerCallback* callback)
{
	if (!callback || openRunLoops.empty ())
		return {};
	return makeOwned<Timer> (callback, openRunLoops.back ());
}

} // namespace X11
} // namespace VSTGUI
