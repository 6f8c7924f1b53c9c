/*
 * Opens a plug-in's editor inside an X11 window on a connection of its own, and drives it as a
 * host would. The open step creates the view, sizes the window from it, attaches it and, if asked,
 * performs the XEmbed handshake; a failure at any of these steps tears down whatever was built.
 * Events on that connection reach the object through the shared run loop, so focus requests and
 * close requests are noticed while the loop turns. Resizes can start from the host or from the
 * view, and both end in the view's onSize. Captures read the window's pixels back from the server
 * and also serve to tell when drawing has come to rest.
 */
#include "editorhost/editorwindow.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace editorhost
{

using namespace Steinberg;

namespace
{

// xcb replies are allocated with malloc and belong to the caller. The deleter is a plain function
// pointer, so std::free must be passed at each construction.
template <class T> using Reply = std::unique_ptr<T, decltype (&std::free)>;

// Blocks for a round trip to the server. The 0 argument creates the atom if it does not exist yet,
// so XCB_ATOM_NONE comes back when there is no reply.
xcb_atom_t internAtom (xcb_connection_t* c, const char* name)
{
	auto reply = Reply<xcb_intern_atom_reply_t> (
	    xcb_intern_atom_reply (c, xcb_intern_atom (c, 0, static_cast<uint16_t> (std::strlen (name)), name),
	                           nullptr),
	    &std::free);
	return reply ? reply->atom : static_cast<xcb_atom_t> (XCB_ATOM_NONE);
}

// ICCCM WM_NORMAL_HINTS: flags, then x, y, width, height, min size, max
// size, ... as 18 32-bit values; bits 4 and 5 say min and max are set.
void setFixedSize (xcb_connection_t* c, xcb_window_t w, uint32_t width, uint32_t height)
{
	uint32_t hints[18] = {};
	hints[0] = (1u << 4) | (1u << 5);
	// Equal minimum and maximum leave the window manager no room to resize: 800 x 600 puts 800 in
	// slots 5 and 7 and 600 in slots 6 and 8.
	hints[5] = hints[7] = width;
	hints[6] = hints[8] = height;
	xcb_change_property (c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
	                     18, hints);
}

// XEmbed messages of the embedder's side.
constexpr uint32_t kXEmbedEmbeddedNotify = 0;
constexpr uint32_t kXEmbedWindowActivate = 1;
constexpr uint32_t kXEmbedRequestFocus = 3;
constexpr uint32_t kXEmbedFocusIn = 4;
constexpr uint32_t kXEmbedFocusCurrent = 0;

} // namespace

bool Image::writePNG (const std::string& path) const
{
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, width, height);
	cairo_surface_flush (surface);
	auto* data = cairo_image_surface_get_data (surface);
	const int stride = cairo_image_surface_get_stride (surface);
	// Copied row by row because cairo's stride is in bytes and may be larger than width * 4. The
	// flush before and the mark_dirty after are what cairo requires around direct access to the
	// pixels.
	for (int y = 0; y < height; ++y)
		std::memcpy (data + static_cast<size_t> (y) * stride, rgb.data () + static_cast<size_t> (y) * width,
		             static_cast<size_t> (width) * 4);
	cairo_surface_mark_dirty (surface);
	const bool ok = cairo_surface_write_to_png (surface, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (surface);
	return ok;
}

// Supplies addRef and release alone; queryInterface is written by hand below because it may also
// answer with the run loop, which is a separate object.
IMPLEMENT_REFCOUNT (EditorWindow)

tresult PLUGIN_API EditorWindow::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, FUnknown::iid, IPlugFrame)
	QUERY_INTERFACE (iid, obj, IPlugFrame::iid, IPlugFrame)
	if (options.offerRunLoop && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
	{
		// The caller receives a reference it must release, so the loop is counted here and not
		// this frame.
		loop.addRef ();
		*obj = static_cast<Linux::IRunLoop*> (&loop);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

// The loop is kept by reference and must outlive this object, since closing the window unregisters
// its descriptor there.
EditorWindow::EditorWindow (RunLoop& loop)
    : loop (loop){FUNKNOWN_CTOR}

      EditorWindow::~EditorWindow ()
{
	close ();
}

// Stores the message, then undoes a partly finished open. Returning false lets callers write
// "return fail (...)"; close leaves lastError alone, so the reason stays readable afterwards.
bool EditorWindow::fail (std::string message)
{
	lastError = std::move (message);
	close ();
	return false;
}

bool EditorWindow::open (Vst::IEditController* controller, const Options& opts)
{
	close ();
	options = opts;
	userClosed = false;
	xcb = xcb_connect (nullptr, nullptr);
	// xcb_connect returns an object even when it fails, so the error state is tested instead of
	// null, and that object still has to be disconnected, which fail does through close.
	if (xcb_connection_has_error (xcb))
		return fail ("cannot connect to the X server (is DISPLAY set?)");

	view = owned (controller->createView (Vst::ViewType::kEditor));
	if (!view)
		return fail ("the controller made no editor");
	if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
		return fail ("the editor does not support X11 windows");
	view->setFrame (this);
	// A view without scale support can still open at scale 1. The factor is set before getSize so
	// that the size read below can already reflect it.
	if (options.scale != 1.)
	{
		FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
		if (!scaling || scaling->setContentScaleFactor (static_cast<float> (options.scale)) != kResultOk)
			return fail ("the editor does not take a content scale");
	}
	// X refuses windows with a zero width or height, so this is settled before the window is
	// created.
	if (view->getSize (&size) != kResultOk || size.getWidth () <= 0 || size.getHeight () <= 0)
		return fail ("the editor reports no size");

	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
	window = xcb_generate_id (xcb);
	// The values must follow the order of the mask bits: back pixel first, then event mask.
	const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
	xcb_create_window (xcb, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
	                   static_cast<uint16_t> (size.getWidth ()), static_cast<uint16_t> (size.getHeight ()), 0,
	                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
	                   XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
	xcb_change_property (xcb, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
	                     static_cast<uint32_t> (options.title.size ()), options.title.data ());
	// By announcing WM_DELETE_WINDOW, the window asks the window manager to send a message on
	// closing instead of cutting the connection. serviceOwnConnection turns that message into
	// userClosed.
	const xcb_atom_t protocols = internAtom (xcb, "WM_PROTOCOLS");
	deleteAtom = internAtom (xcb, "WM_DELETE_WINDOW");
	xcb_change_property (xcb, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteAtom);
	if (view->canResize () != kResultTrue)
		setFixedSize (xcb, window, static_cast<uint32_t> (size.getWidth ()),
		              static_cast<uint32_t> (size.getHeight ()));
	xcb_map_window (xcb, window);
	xcb_flush (xcb);
	// The callback captures this, so destroyWindow has to unwatch the descriptor before the
	// connection goes away.
	loop.watch (xcb_get_file_descriptor (xcb), [this] { serviceOwnConnection (); });

	// The window id itself travels in the pointer argument; it is not the address of a variable.
	if (view->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (window)),
	                    kPlatformTypeX11EmbedWindowID) != kResultOk)
	{
		// The view never became attached, so it is dropped here without removed(), and the close
		// inside fail finds no view left.
		view->setFrame (nullptr);
		view = nullptr;
		return fail ("the editor refused to attach");
	}
	// Set before the handshake, so that if embedClient fails, close still calls removed() on the
	// attached view.
	attached = true;
	if (options.xembed && !embedClient ())
		return false;
	return true;
}

// Runs after attached(), because it needs the child window the view created there. Reads the
// child's version and flags, then tells it that it is embedded and active.
bool EditorWindow::embedClient ()
{
	const auto children = childWindows ();
	if (children.empty ())
		return fail ("the editor opened no child window");
	client = children.front ();
	const xcb_atom_t infoAtom = internAtom (xcb, "_XEMBED_INFO");
	xembedAtom = internAtom (xcb, "_XEMBED");
	auto info = Reply<xcb_get_property_reply_t> (
	    xcb_get_property_reply (xcb, xcb_get_property (xcb, 0, client, infoAtom, infoAtom, 0, 2), nullptr),
	    &std::free);
	// A missing property still yields a reply, but with type None, so the type is compared too.
	// Eight bytes are the two 32-bit words read below.
	if (!info || info->type != infoAtom || info->format != 32 ||
	    xcb_get_property_value_length (info.get ()) < 8)
		return fail ("_XEMBED_INFO does not exist");
	const auto* words = static_cast<const uint32_t*> (xcb_get_property_value (info.get ()));
	clientXEmbedVersion = words[0];
	clientXEmbedFlags = words[1];
	sendXEmbed (kXEmbedEmbeddedNotify, 0, window, 0);
	sendXEmbed (kXEmbedWindowActivate);
	xcb_flush (xcb);
	return true;
}

// Queues the message without flushing; callers flush when their batch is complete. With an empty
// event mask the server delivers it to the connection that created the client window.
void EditorWindow::sendXEmbed (uint32_t message, uint32_t detail, uint32_t data1, uint32_t data2)
{
	if (!xcb || !client)
		return;
	xcb_client_message_event_t event{};
	event.response_type = XCB_CLIENT_MESSAGE;
	event.format = 32;
	event.window = client;
	event.type = xembedAtom;
	event.data.data32[0] = XCB_CURRENT_TIME;
	event.data.data32[1] = message;
	event.data.data32[2] = detail;
	event.data.data32[3] = data1;
	event.data.data32[4] = data2;
	xcb_send_event (xcb, 0, client, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&event));
}

// May be called repeatedly and on a half-opened window. The view goes first, while its parent
// window still exists, and removed() is called only after a successful attach. userClosed survives
// until the next open.
void EditorWindow::close ()
{
	if (view)
	{
		if (attached)
			view->removed ();
		attached = false;
		view->setFrame (nullptr);
		view = nullptr;
	}
	destroyWindow ();
	client = 0;
	clientXEmbedVersion = clientXEmbedFlags = 0;
	clientFocusRequests = 0;
}

void EditorWindow::destroyWindow ()
{
	if (!xcb)
		return;
	// The descriptor comes from the connection and is closed by the disconnect, so it must leave
	// the loop first.
	loop.unwatch (xcb_get_file_descriptor (xcb));
	if (window)
		xcb_destroy_window (xcb, window);
	xcb_flush (xcb);
	xcb_disconnect (xcb);
	xcb = nullptr;
	window = 0;
}

void EditorWindow::serviceOwnConnection ()
{
	if (!xcb)
		return;
	// Drains the queue, since xcb may have read several events from the socket at once and the
	// descriptor would not signal again for those already buffered.
	while (xcb_generic_event_t* event = xcb_poll_for_event (xcb))
	{
		// The top bit marks events sent by another client: a client message, type 33, then arrives
		// as 161, and 161 & 0x7f is 33 again.
		if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
		{
			const auto* m = reinterpret_cast<xcb_client_message_event_t*> (event);
			// XEmbed carries its message code in word 1, after the time, whereas the close request
			// below has its atom in word 0. The non-zero test keeps an atom not yet interned from
			// matching.
			if (m->type == xembedAtom && xembedAtom && m->data.data32[1] == kXEmbedRequestFocus)
			{
				// As an embedder that has the focus to give: it goes to the client.
				++clientFocusRequests;
				sendXEmbed (kXEmbedFocusIn, kXEmbedFocusCurrent);
				xcb_flush (xcb);
			}
			else if (m->data.data32[0] == deleteAtom)
				userClosed = true;
		}
		std::free (event);
	}
}

bool EditorWindow::resizeTo (int width, int height, bool constrain)
{
	if (!view || !xcb || view->canResize () != kResultTrue)
		return false;
	ViewRect r (0, 0, width, height);
	// The view may rewrite r here. If 1000 x 700 is asked and it settles on 1000 x 600, the
	// window, the stored size and onSize all get 1000 x 600.
	if (constrain && view->checkSizeConstraint (&r) != kResultTrue)
		return false;
	const uint32_t values[] = {static_cast<uint32_t> (r.getWidth ()), static_cast<uint32_t> (r.getHeight ())};
	xcb_configure_window (xcb, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
	xcb_flush (xcb);
	size = r;
	return view->onSize (&r) == kResultTrue;
}

// Called by the view to ask for a new size. The window is changed and the size stored before
// onSize, so viewSize() is already current if the view calls back from there.
tresult PLUGIN_API EditorWindow::resizeView (IPlugView* v, ViewRect* newSize)
{
	if (!v || v != view.get () || !newSize || !xcb)
		return kInvalidArgument;
	const uint32_t values[] = {static_cast<uint32_t> (newSize->getWidth ()),
	                           static_cast<uint32_t> (newSize->getHeight ())};
	xcb_configure_window (xcb, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
	xcb_flush (xcb);
	size = *newSize;
	return view->onSize (newSize);
}

std::vector<uint32_t> EditorWindow::childWindows ()
{
	std::vector<uint32_t> children;
	if (!xcb)
		return children;
	auto tree = Reply<xcb_query_tree_reply_t> (
	    xcb_query_tree_reply (xcb, xcb_query_tree (xcb, window), nullptr), &std::free);
	if (tree)
	{
		const xcb_window_t* c = xcb_query_tree_children (tree.get ());
		// Copies the ids out, as the list lies inside the reply and is freed with it on return.
		children.assign (c, c + xcb_query_tree_children_length (tree.get ()));
	}
	return children;
}

void EditorWindow::settle ()
{
	if (!xcb)
		return;
	// A round trip: everything we asked for has reached the server.
	std::free (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr));
	// Gives the plug-in's timers and descriptors on this loop time to react to what the server has
	// just handled.
	loop.runFor (std::chrono::milliseconds (60));
}

// The timeout applies to each of the two phases, mapping and settling, so with 10 seconds the call
// can take about 20.
bool EditorWindow::waitUntilDrawn (std::chrono::milliseconds timeout)
{
	const auto mapped = [this]
	{
		for (auto child : childWindows ())
		{
			auto a = Reply<xcb_get_window_attributes_reply_t> (
			    xcb_get_window_attributes_reply (xcb, xcb_get_window_attributes (xcb, child), nullptr),
			    &std::free);
			// Viewable means that the child and its ancestors are all mapped; a mapped child of an
			// unmapped window does not count.
			if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
				return true;
		}
		return false;
	};
	if (!xcb || !loop.runUntil (mapped, timeout))
		return false;
	// Settled when two captures a few redraw periods apart agree.
	const auto end = std::chrono::steady_clock::now () + timeout;
	Image before = capture ();
	while (std::chrono::steady_clock::now () < end)
	{
		settle ();
		Image now = capture ();
		// Two failed captures would also be equal, so empty ones are ruled out. With successive
		// pictures A, B, B the third capture ends the wait.
		if (now.rgb == before.rgb && !now.rgb.empty ())
			return true;
		before = std::move (now);
	}
	return false;
}

Image captureWindow (xcb_connection_t* xcb, uint32_t window)
{
	Image image;
	auto geometry = Reply<xcb_get_geometry_reply_t> (
	    xcb_get_geometry_reply (xcb, xcb_get_geometry (xcb, window), nullptr), &std::free);
	if (!geometry)
		return image;
	auto reply = Reply<xcb_get_image_reply_t> (
	    xcb_get_image_reply (xcb,
	                         xcb_get_image (xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
	                                        geometry->height, ~0u),
	                         nullptr),
	    &std::free);
	// A 24-bit window comes as 32 bits a pixel in the server's (here
	// little-endian) order, which is 0x00RRGGBB read as a 32-bit word.
	if (!reply || reply->depth != 24)
		return image;
	const size_t count = static_cast<size_t> (geometry->width) * geometry->height;
	// Guards the copy below: 400 x 300 pixels need 480000 bytes, and a shorter reply gives an
	// empty image.
	if (static_cast<size_t> (xcb_get_image_data_length (reply.get ())) < count * 4)
		return image;
	image.width = geometry->width;
	image.height = geometry->height;
	image.rgb.resize (count);
	std::memcpy (image.rgb.data (), xcb_get_image_data (reply.get ()), count * 4);
	// The top byte is padding with no defined content. Clearing it turns 0xff102030 into
	// 0x00102030, so comparing two captures depends on colour alone.
	for (auto& p : image.rgb)
		p &= 0xffffff;
	return image;
}

Image EditorWindow::capture ()
{
	return xcb ? captureWindow (xcb, window) : Image{};
}

bool EditorWindow::screenOrigin (int& x, int& y)
{
	if (!xcb)
		return false;
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
	// Translating the window's own 0, 0 to the root stays right when a window manager has put the
	// window inside a frame, where its geometry would be relative to that frame. On failure x and
	// y are left untouched.
	auto reply = Reply<xcb_translate_coordinates_reply_t> (
	    xcb_translate_coordinates_reply (xcb, xcb_translate_coordinates (xcb, window, screen->root, 0, 0),
	                                     nullptr),
	    &std::free);
	if (!reply)
		return false;
	x = reply->dst_x;
	y = reply->dst_y;
	return true;
}

} // namespace editorhost
