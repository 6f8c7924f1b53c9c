/*
 * Runs the editor's child window and the timers on top of raw Win32 messages. windowProc finds the
 * frame through the window's user data, and handleMessage turns input into callback calls with
 * positions in units. Painting goes through a back buffer that drawInto copies to the window. The
 * scale factor and the content offset tie units to pixels in every conversion, so a change to
 * either one is followed by a repaint of the whole window. Closing can start from the frame
 * (onFrameClosed) or from Windows (WM_NCDESTROY); whichever comes first detaches the window, so
 * the window count drops once.
 */
#include "win32frame.h"
#include "../../modulestatic.h"
#include "win32accessibility.h"

// The window's scale is the host's content scale (IPlugViewContentScaleSupport),
// as on Linux. Many DPI-aware hosts send none; for them the editor takes the
// DPI of the window it is attached to and follows it across monitors.
#include <algorithm>
#include <cmath>
#include <windowsx.h>

namespace VSTGUI
{

namespace
{

// Windows 10 1607 and later; looked up at run time so older systems still load the module.
using GetDpiForWindowProc = UINT (WINAPI*) (HWND);
GetDpiForWindowProc getDpiForWindow ()
{
	// Looked up once and kept, also when the result is null; getSystemScaleFactor then reports 0
	// for "unknown".
	static const auto proc = reinterpret_cast<GetDpiForWindowProc> (
	    reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"user32.dll"), "GetDpiForWindow")));
	return proc;
}
// Sent to a child window after its top-level window's DPI changed.
constexpr UINT kDpiChangedAfterParent = 0x02E3;
// The DPI at which one unit is one pixel.
constexpr double kBaseDpi = 96.;

// Mouse messages carry Shift and Control in their key flags but not Alt, so Alt is read from the
// key state that belongs to the message being handled.
int32_t modifiersOf (WPARAM keys)
{
	int32_t state = 0;
	if (keys & MK_SHIFT)
		state |= kShift;
	if (keys & MK_CONTROL)
		state |= kControl;
	if (GetKeyState (VK_MENU) < 0)
		state |= kAlt;
	return state;
}

// A result of 0 means that no button is held any more; mouseButton relies on this to decide when a
// drag is over.
int32_t buttonsOf (WPARAM keys)
{
	int32_t state = 0;
	if (keys & MK_LBUTTON)
		state |= kLButton;
	if (keys & MK_MBUTTON)
		state |= kMButton;
	if (keys & MK_RBUTTON)
		state |= kRButton;
	if (keys & MK_XBUTTON1)
		state |= kButton4;
	if (keys & MK_XBUTTON2)
		state |= kButton5;
	return state;
}

// Key messages carry no modifier flags in wParam, so all three modifiers come from GetKeyState.
unsigned char keyModifiers ()
{
	unsigned char modifier = 0;
	if (GetKeyState (VK_SHIFT) < 0)
		modifier |= MODIFIER_SHIFT;
	if (GetKeyState (VK_CONTROL) < 0)
		modifier |= MODIFIER_CONTROL;
	if (GetKeyState (VK_MENU) < 0)
		modifier |= MODIFIER_ALTERNATE;
	return modifier;
}

/** The toolkit's key for a Windows virtual key; 0 for keys that arrive as characters. */
unsigned char virtualKeyOf (WPARAM vk)
{
	switch (vk)
	{
		case VK_BACK:
			return VKEY_BACK;
		case VK_TAB:
			return VKEY_TAB;
		case VK_CLEAR:
			return VKEY_CLEAR;
		case VK_RETURN:
			return VKEY_RETURN;
		case VK_PAUSE:
			return VKEY_PAUSE;
		case VK_ESCAPE:
			return VKEY_ESCAPE;
		// Space is the one printable key reported here. WM_CHAR drops it in turn, so it isn't
		// delivered twice.
		case VK_SPACE:
			return VKEY_SPACE;
		case VK_PRIOR:
			return VKEY_PAGEUP;
		case VK_NEXT:
			return VKEY_PAGEDOWN;
		case VK_END:
			return VKEY_END;
		case VK_HOME:
			return VKEY_HOME;
		case VK_LEFT:
			return VKEY_LEFT;
		case VK_UP:
			return VKEY_UP;
		case VK_RIGHT:
			return VKEY_RIGHT;
		case VK_DOWN:
			return VKEY_DOWN;
		case VK_SELECT:
			return VKEY_SELECT;
		case VK_PRINT:
			return VKEY_PRINT;
		case VK_SNAPSHOT:
			return VKEY_SNAPSHOT;
		case VK_INSERT:
			return VKEY_INSERT;
		case VK_DELETE:
			return VKEY_DELETE;
		default:
			return 0;
	}
}

} // namespace

namespace
{
// Goes up in WM_NCCREATE and down in either onFrameClosed or WM_NCDESTROY. The factory makes no
// timers while it is 0.
int windowCount = 0;
} // namespace

int Win32Frame::openWindows ()
{
	return windowCount;
}

//------------------------------------------------------------------------
Win32Frame::Win32Frame (IPlatformFrameCallback* callback, const CRect& size, HWND parent)
    : callback (callback), sizeUnits (size)
{
	const RECT r = pixelsOf (size);
	// The frame passes itself as the creation parameter, and windowProc stores it in the window
	// before this call returns. Messages sent during creation therefore already reach
	// handleMessage.
	window = CreateWindowExW (0, Win32::frameWindowClassName (), L"",
	                          WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, r.left, r.top,
	                          r.right - r.left, r.bottom - r.top, parent, nullptr,
	                          Win32::frameWindowInstance (), this);
}

Win32Frame::~Win32Frame () noexcept
{
	onFrameClosed ();
}

// Can run more than once, as the destructor calls it again: after the first run window is null and
// only members that are already empty are reset.
void Win32Frame::onFrameClosed ()
{
	// Clients keep their objects; from now on they answer "disconnected".
	accessibility = nullptr;
	callback = nullptr;
	if (window)
	{
		// Cleared before DestroyWindow, so the messages sent while the window is destroyed find no
		// frame and go to DefWindowProcW. Otherwise WM_NCDESTROY would lower windowCount a second
		// time.
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		if (mouseCaptured)
		{
			mouseCaptured = false;
			ReleaseCapture ();
		}
		DestroyWindow (window);
		window = nullptr;
		--windowCount;
	}
	backBuffer = nullptr;
}

// Rounds outward, so the result covers every pixel the rectangle touches. At scale 1.5 with no
// content offset, units 1 to 3 span 1.5 to 4.5 and give pixels 1 to 5.
RECT Win32Frame::pixelsOf (const CRect& units) const
{
	return {contentLeft + static_cast<LONG> (std::floor (units.left * scaleFactor)),
	        contentTop + static_cast<LONG> (std::floor (units.top * scaleFactor)),
	        contentLeft + static_cast<LONG> (std::ceil (units.right * scaleFactor)),
	        contentTop + static_cast<LONG> (std::ceil (units.bottom * scaleFactor))};
}

CFrame* Win32Frame::accessibleFrame () const
{
	// Null once the frame is closed; WM_GETOBJECT is then left to the default handling.
	return callback ? callback->platformGetFrame () : nullptr;
}

RECT Win32Frame::screenRectOf (const CRect& units) const
{
	RECT r = pixelsOf (units);
	if (window)
	{
		// Converts the rectangle as two points, its top left and bottom right corners; the null
		// target window stands for the screen.
		MapWindowPoints (window, nullptr, reinterpret_cast<POINT*> (&r), 2);
	}
	return r;
}

CPoint Win32Frame::unitsFromScreen (LONG x, LONG y) const
{
	POINT p{x, y};
	if (window)
		ScreenToClient (window, &p);
	return {(p.x - contentLeft) / scaleFactor, (p.y - contentTop) / scaleFactor};
}

void Win32Frame::onAccessibleEvent (CView* view, int32_t part, AccessibleEvent event)
{
	// Without a bridge no client has asked for the tree yet, so there is nobody to notify.
	if (accessibility)
		accessibility->onEvent (view, part, event);
}

void Win32Frame::onViewRemoved (CView* view)
{
	if (accessibility)
		accessibility->onViewRemoved (view);
}

// Rounds the size to the nearest pixel, unlike pixelsOf, which rounds outward: 101 units at scale
// 1.25 are 126.25 pixels and give 126. Both placeWindow and drawInto use this rectangle, so the
// window and the picture agree on the content's edges.
RECT Win32Frame::contentPixels () const
{
	return {contentLeft, contentTop,
	        contentLeft + static_cast<LONG> (std::lround (sizeUnits.getWidth () * scaleFactor)),
	        contentTop + static_cast<LONG> (std::lround (sizeUnits.getHeight () * scaleFactor))};
}

CPoint Win32Frame::unitsFromClient (LPARAM lParam) const
{
	// The macros read signed values. During a captured drag the pointer can be left of or above
	// the window, which gives negative units.
	return {(GET_X_LPARAM (lParam) - contentLeft) / scaleFactor,
	        (GET_Y_LPARAM (lParam) - contentTop) / scaleFactor};
}

bool Win32Frame::invalidRect (const CRect& rect)
{
	if (!window)
		return false;
	const RECT r = pixelsOf (rect);
	return InvalidateRect (window, &r, FALSE) != 0;
}

bool Win32Frame::setSize (const CRect& newSize)
{
	// Kept even without a window, although the call then returns false; getSize reports the new
	// size either way.
	sizeUnits = newSize;
	if (!window)
		return false;
	placeWindow ();
	return true;
}

void Win32Frame::placeWindow ()
{
	const RECT content = contentPixels ();
	// A layout set by setWindowLayout overrides the size of the content, so a later setSize
	// changes the content but not the window. Without a layout the window is as large as the
	// content, and at least 1 by 1 pixel.
	const int width = layoutWidth > 0 ? layoutWidth : content.right - content.left;
	const int height = layoutHeight > 0 ? layoutHeight : content.bottom - content.top;
	SetWindowPos (window, nullptr, 0, 0, std::max (1, width), std::max (1, height),
	              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

// Sizes and offsets are in pixels, not units. A width or height that isn't positive is refused
// before anything is stored; without a window the layout is stored but the result is false.
bool Win32Frame::setWindowLayout (int width, int height, int left, int top, const CColor& color)
{
	if (width <= 0 || height <= 0)
		return false;
	layoutWidth = width;
	layoutHeight = height;
	contentLeft = left;
	contentTop = top;
	background = color;
	if (!window)
		return false;
	placeWindow ();
	// The content may have moved: all of the window is painted anew, the
	// margins in the background colour, so nothing of the old picture stays.
	InvalidateRect (window, nullptr, FALSE);
	return true;
}

bool Win32Frame::getSize (CRect& size) const
{
	size = sizeUnits;
	return true;
}

bool Win32Frame::getCurrentMousePosition (CPoint& mousePosition) const
{
	POINT p;
	if (!window || !GetCursorPos (&p) || !ScreenToClient (window, &p))
		return false;
	mousePosition = {(p.x - contentLeft) / scaleFactor, (p.y - contentTop) / scaleFactor};
	return true;
}

bool Win32Frame::getCurrentMouseButtons (CButtonState& buttons) const
{
	int32_t state = 0;
	// The buttons as the user sees them, not swapped for left-handed mice.
	const bool swapped = GetSystemMetrics (SM_SWAPBUTTON) != 0;
	if (GetAsyncKeyState (swapped ? VK_RBUTTON : VK_LBUTTON) < 0)
		state |= kLButton;
	if (GetAsyncKeyState (swapped ? VK_LBUTTON : VK_RBUTTON) < 0)
		state |= kRButton;
	if (GetAsyncKeyState (VK_MBUTTON) < 0)
		state |= kMButton;
	if (GetAsyncKeyState (VK_SHIFT) < 0)
		state |= kShift;
	if (GetAsyncKeyState (VK_CONTROL) < 0)
		state |= kControl;
	if (GetAsyncKeyState (VK_MENU) < 0)
		state |= kAlt;
	buttons = state;
	return true;
}

bool Win32Frame::setScaleFactor (double newScaleFactor)
{
	// The negated comparison also refuses NaN, which fails every comparison; isfinite refuses
	// infinity. All conversions back to units divide by this factor, so it must stay above 0.
	if (!(newScaleFactor > 0.) || !std::isfinite (newScaleFactor))
		return false;
	scaleFactor = newScaleFactor;
	// Has to be dropped here: drawInto compares only the size in units, which a new scale leaves
	// unchanged, and would go on using a buffer made for the old scale.
	backBuffer = nullptr;
	setSize (sizeUnits);
	if (window)
		InvalidateRect (window, nullptr, FALSE);
	return true;
}

void Win32Frame::paint ()
{
	PAINTSTRUCT ps;
	// BeginPaint also marks the update region as painted; without it Windows would keep sending
	// WM_PAINT.
	if (HDC dc = BeginPaint (window, &ps))
	{
		drawInto (dc, ps.rcPaint);
		EndPaint (window, &ps);
	}
}

void Win32Frame::drawInto (HDC dc, const RECT& pixels)
{
	const CPoint units = sizeUnits.getSize ();
	if (!callback || !(units.x > 0.) || !(units.y > 0.))
		return;
	// The buffer covers the content alone, without the margins, and is kept between paints until
	// the size in units or the scale changes.
	if (!backBuffer || backBuffer->getSurfaceRect ().getSize () != units)
	{
		backBuffer = makeOwned<GdiplusDrawContext> (units, scaleFactor);
		if (!backBuffer->isValid ())
		{
			backBuffer = nullptr;
			return;
		}
	}
	Gdiplus::Graphics screen (dc);
	screen.SetCompositingMode (Gdiplus::CompositingModeSourceCopy);
	screen.SetInterpolationMode (Gdiplus::InterpolationModeNearestNeighbor);
	const RECT content = contentPixels ();
	// The margins around the content in the background colour, each pixel
	// painted once: nothing flickers.
	if (layoutWidth > 0)
	{
		Gdiplus::SolidBrush brush (Gdiplus::Color (255, background.red, background.green, background.blue));
		// The top and bottom bands take the full width, the side bands only the rows of the
		// content, so they never overlap. With content from (50, 20) to (250, 170) in a 300 by 200
		// window, the rows 0 to 20 and 170 to 200 are filled whole, and between them the columns 0
		// to 50 and 250 to 300.
		const RECT bands[] = {{pixels.left, pixels.top, pixels.right, content.top},
		                      {pixels.left, content.bottom, pixels.right, pixels.bottom},
		                      {pixels.left, content.top, content.left, content.bottom},
		                      {content.right, content.top, pixels.right, content.bottom}};
		for (const RECT& band : bands)
		{
			RECT part;
			if (IntersectRect (&part, &band, &pixels))
				screen.FillRectangle (&brush, Gdiplus::Rect (part.left, part.top, part.right - part.left,
				                                             part.bottom - part.top));
		}
	}
	// Pixel centres on the half: the image's pixels land one to one.
	screen.SetPixelOffsetMode (Gdiplus::PixelOffsetModeHalf);
	RECT inside;
	// An update that touches only the margins is finished here, without asking the callback to
	// draw.
	if (!IntersectRect (&inside, &pixels, &content))
		return;
	// Back to units, measured from the content's corner: at scale 2 with the content at pixel 10,
	// an update that starts at pixel 30 starts at unit 10.
	const CRect update ((inside.left - content.left) / scaleFactor, (inside.top - content.top) / scaleFactor,
	                    (inside.right - content.left) / scaleFactor,
	                    (inside.bottom - content.top) / scaleFactor);
	// Drawn off screen, then copied in one go: nothing half-drawn is ever seen.
	backBuffer->saveGlobalState ();
	backBuffer->setClipRect (update);
	// Under the background colour where the window has a layout, so the
	// content's last, partly covered pixels blend into the margins.
	if (layoutWidth > 0)
	{
		backBuffer->setFillColor (background);
		backBuffer->drawRect (update, kDrawFilled);
	}
	else
		backBuffer->clearRect (update);
	callback->platformDrawRect (backBuffer, update);
	backBuffer->restoreGlobalState ();
	// The target is in window pixels, the source in buffer pixels. The buffer begins at the
	// content's corner, so the content offset is subtracted for the source: window pixel 30 with
	// the content at 10 reads from buffer pixel 20.
	const INT x = inside.left, y = inside.top, w = inside.right - x, h = inside.bottom - y;
	screen.DrawImage (backBuffer->getBitmap (), Gdiplus::Rect (x, y, w, h), x - content.left, y - content.top,
	                  w, h, Gdiplus::UnitPixel);
}

bool Win32Frame::mouseButton (UINT message, WPARAM wParam, LPARAM lParam)
{
	CPoint where = unitsFromClient (lParam);
	int32_t button = 0;
	bool down = false, doubleClick = false;
	// The cases build on each other by falling through. WM_LBUTTONDBLCLK sets doubleClick, then
	// down, then the button; WM_LBUTTONUP sets the button alone. The window class asks for double
	// clicks, so the second press arrives as a DBLCLK message in place of a DOWN and has to count
	// as a press too.
	switch (message)
	{
		case WM_LBUTTONDBLCLK:
			doubleClick = true;
			[[fallthrough]];
		case WM_LBUTTONDOWN:
			down = true;
			[[fallthrough]];
		case WM_LBUTTONUP:
			button = kLButton;
			break;
		case WM_RBUTTONDBLCLK:
			doubleClick = true;
			[[fallthrough]];
		case WM_RBUTTONDOWN:
			down = true;
			[[fallthrough]];
		case WM_RBUTTONUP:
			button = kRButton;
			break;
		case WM_MBUTTONDBLCLK:
			doubleClick = true;
			[[fallthrough]];
		case WM_MBUTTONDOWN:
			down = true;
			[[fallthrough]];
		case WM_MBUTTONUP:
			button = kMButton;
			break;
		case WM_XBUTTONDBLCLK:
			doubleClick = true;
			[[fallthrough]];
		case WM_XBUTTONDOWN:
			down = true;
			[[fallthrough]];
		case WM_XBUTTONUP:
			button = GET_XBUTTON_WPARAM (wParam) == XBUTTON1 ? kButton4 : kButton5;
			break;
		default:
			return false;
	}
	// Holds the button that changed, not the others that may still be held, plus the modifiers.
	CButtonState buttons (button | modifiersOf (GET_KEYSTATE_WPARAM (wParam)) |
	                      (doubleClick ? kDoubleClick : 0));
	if (down)
	{
		// If the window didn't have the focus, WM_SETFOCUS is handled inside this call, so
		// platformOnActivate comes before platformOnMouseDown.
		SetFocus (window);
		// Drags go on reaching this window when the pointer leaves it.
		if (!mouseCaptured)
		{
			SetCapture (window);
			mouseCaptured = true;
		}
		callback->platformOnMouseDown (where, buttons);
	}
	else
	{
		// Released before the callback, which may close the window.
		if (mouseCaptured && buttonsOf (GET_KEYSTATE_WPARAM (wParam)) == 0)
		{
			// Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the flag
			// still set that handler would report a cancelled drag. Capture is held until the last
			// button is up: with left and right pressed, releasing one keeps it.
			mouseCaptured = false;
			ReleaseCapture ();
		}
		callback->platformOnMouseUp (where, buttons);
	}
	return true;
}

// Returns 0 when the scale is unknown, which callers must check for. A DPI of 144 gives 144 / 96 =
// 1.5.
double Win32Frame::getSystemScaleFactor () const
{
	const auto proc = getDpiForWindow ();
	if (!window || !proc)
		return 0.;
	const UINT dpi = proc (window);
	return dpi ? dpi / kBaseDpi : 0.;
}

// A case that returns has consumed the message; one that breaks passes it on to DefWindowProcW at
// the end. Below the first check callback is set on entry.
LRESULT Win32Frame::handleMessage (UINT message, WPARAM wParam, LPARAM lParam)
{
	if (!callback)
		return DefWindowProcW (window, message, wParam, lParam);
	switch (message)
	{
		case WM_GETOBJECT:
			// A screen reader (or the host for one) asks for the panel's controls.
			if (static_cast<DWORD> (lParam) == static_cast<DWORD> (OBJID_CLIENT) && accessibleFrame ())
			{
				// Made on the first request, so the bridge costs nothing while no client asks. A
				// result of 0 falls through to the default handling.
				if (!accessibility)
					accessibility = std::make_unique<Win32::AccessibilityBridge> (*this);
				if (const LRESULT result = accessibility->clientObject (wParam))
					return result;
			}
			break;
		case kDpiChangedAfterParent:
			// An unknown scale is not reported, so the current one stays in use.
			if (const double scale = getSystemScaleFactor (); scale > 0.)
				callback->platformScaleFactorChanged (scale);
			return 0;
		case WM_PAINT:
			paint ();
			return 0;
		// The back buffer covers every pixel: erasing first would only flicker.
		case WM_ERASEBKGND:
			return 1;
		case WM_LBUTTONDOWN:
		case WM_LBUTTONDBLCLK:
		case WM_LBUTTONUP:
		case WM_RBUTTONDOWN:
		case WM_RBUTTONDBLCLK:
		case WM_RBUTTONUP:
		case WM_MBUTTONDOWN:
		case WM_MBUTTONDBLCLK:
		case WM_MBUTTONUP:
			mouseButton (message, wParam, lParam);
			return 0;
		case WM_XBUTTONDOWN:
		case WM_XBUTTONDBLCLK:
		case WM_XBUTTONUP:
			mouseButton (message, wParam, lParam);
			// The X button messages are the ones for which Windows expects TRUE from a window that
			// handled them.
			return TRUE;
		case WM_MOUSEMOVE:
		{
			CPoint where = unitsFromClient (lParam);
			CButtonState buttons (buttonsOf (wParam) | modifiersOf (wParam));
			callback->platformOnMouseMoved (where, buttons);
			return 0;
		}
		case WM_CAPTURECHANGED:
			// Another window took the mouse in the middle of a drag.
			if (mouseCaptured && reinterpret_cast<HWND> (lParam) != window)
			{
				// lParam names the window that gains the capture. The flag is set only during a
				// drag of this window, so other capture changes are ignored, and clearing it first
				// lets a cancel be reported once.
				mouseCaptured = false;
				callback->platformOnMouseCancel ();
			}
			return 0;
		case WM_MOUSEWHEEL:
		case WM_MOUSEHWHEEL:
		{
			// Wheel messages give the position in screen coordinates, unlike the other mouse
			// messages, so unitsFromClient can't be used here.
			POINT p{GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
			ScreenToClient (window, &p);
			const CPoint where ((p.x - contentLeft) / scaleFactor, (p.y - contentTop) / scaleFactor);
			// One notch is WHEEL_DELTA, 120: a delta of -240 gives -2, and a finer wheel that
			// sends 60 gives 0.5.
			const float distance = static_cast<float> (GET_WHEEL_DELTA_WPARAM (wParam)) / WHEEL_DELTA;
			const CButtonState buttons (buttonsOf (GET_KEYSTATE_WPARAM (wParam)) |
			                            modifiersOf (GET_KEYSTATE_WPARAM (wParam)));
			// Windows counts a right tilt positive, the toolkit a move to the left.
			if (message == WM_MOUSEWHEEL)
				callback->platformOnMouseWheel (where, kMouseWheelAxisY, distance, buttons);
			else
				callback->platformOnMouseWheel (where, kMouseWheelAxisX, -distance, buttons);
			return 0;
		}
		case WM_GETDLGCODE:
			// Keeps a host that runs a dialog message loop from taking Tab, Return, Escape and the
			// arrow keys for its own navigation.
			return DLGC_WANTALLKEYS;
		case WM_KEYDOWN:
		case WM_KEYUP:
		{
			VstKeyCode key;
			key.virt = virtualKeyOf (wParam);
			if (key.virt == 0)
				break; // a character: it comes as WM_CHAR
			key.modifier = keyModifiers ();
			if (key.virt == VKEY_SPACE)
				key.character = ' ';
			const bool handled =
			    message == WM_KEYDOWN ? callback->platformOnKeyDown (key) : callback->platformOnKeyUp (key);
			if (handled)
				return 0;
			break;
		}
		case WM_CHAR:
		{
			const auto unit = static_cast<wchar_t> (wParam);
			// Control characters and space came as virtual keys already.
			if (unit <= L' ' || unit == 0x7f)
				return 0;
			// Characters above 0xFFFF arrive as two WM_CHAR messages, so the first half has to be
			// kept between calls. 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
			// 0x1F600.
			static wchar_t highSurrogate = 0;
			if (unit >= 0xD800 && unit < 0xDC00)
			{
				highSurrogate = unit;
				return 0;
			}
			VstKeyCode key;
			key.character = unit;
			if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate)
				key.character = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
			// Forgotten after any other character, so a half left over can't be joined to a later
			// one.
			highSurrogate = 0;
			key.modifier = keyModifiers ();
			if (callback->platformOnKeyDown (key))
				return 0;
			break;
		}
		case WM_SETFOCUS:
			callback->platformOnActivate (true);
			return 0;
		case WM_KILLFOCUS:
			callback->platformOnActivate (false);
			return 0;
		default:
			break;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// WM_NCCREATE ties the window to its frame and WM_NCDESTROY unties it; messages outside that span
// find no frame and get the default handling.
LRESULT CALLBACK Win32Frame::windowProc (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_NCCREATE)
	{
		auto* create = reinterpret_cast<CREATESTRUCTW*> (lParam);
		auto* frame = static_cast<Win32Frame*> (create->lpCreateParams);
		// Set here because CreateWindowExW hasn't returned yet, while handlers of the messages
		// that follow already use the member.
		frame->window = hwnd;
		++windowCount;
		SetWindowLongPtrW (hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (frame));
		return DefWindowProcW (hwnd, message, wParam, lParam);
	}
	auto* frame = reinterpret_cast<Win32Frame*> (GetWindowLongPtrW (hwnd, GWLP_USERDATA));
	if (!frame)
		return DefWindowProcW (hwnd, message, wParam, lParam);
	if (message == WM_NCDESTROY)
	{
		// The host destroyed its window, and ours with it, before closing the editor.
		SetWindowLongPtrW (hwnd, GWLP_USERDATA, 0);
		// The callback is left in place, as the frame itself is still open. A later onFrameClosed
		// sees a null window and skips both DestroyWindow and the count.
		frame->window = nullptr;
		--windowCount;
		frame->mouseCaptured = false;
		frame->backBuffer = nullptr;
		frame->accessibility = nullptr;
		return DefWindowProcW (hwnd, message, wParam, lParam);
	}
	// A callback may close the frame; it stays alive until the message is done.
	SharedPointer<Win32Frame> keepAlive (frame);
	return frame->handleMessage (message, wParam, lParam);
}

//------------------------------------------------------------------------
namespace
{
// timerProc gets only an id from Windows, and this list leads from it to the timer. The pointers
// hold no reference; the destructor calls stop, which takes the entry out before the timer is
// gone.
TransientList<std::pair<UINT_PTR, Win32Timer*>> runningTimers;
} // namespace

Win32Timer::~Win32Timer () noexcept
{
	stop ();
}

bool Win32Timer::start (uint32_t fireTimeMs)
{
	// Starting a running timer replaces it, so a timer has at most one entry in the list.
	stop ();
	// Without a window Windows chooses the id and calls timerProc from the message loop. Intervals
	// below USER_TIMER_MINIMUM, 10 ms, are raised to it: 1 becomes 10.
	id = SetTimer (nullptr, 0, std::max<UINT> (USER_TIMER_MINIMUM, fireTimeMs), &Win32Timer::timerProc);
	if (id == 0)
		return false;
	runningTimers.add ({id, this});
	return true;
}

bool Win32Timer::stop ()
{
	if (id == 0)
		return false;
	KillTimer (nullptr, id);
	// KillTimer doesn't remove a WM_TIMER that is already queued. With the entry gone, timerProc
	// finds nothing for that id and returns.
	runningTimers.remove ({id, this});
	id = 0;
	return true;
}

void Win32Timer::stopAll ()
{
	// Each stop removes its own entry, which is what ends the loop.
	while (!runningTimers.empty ())
		runningTimers.back ().second->stop ();
}

void CALLBACK Win32Timer::timerProc (HWND, UINT, UINT_PTR id, DWORD)
{
	const auto* entry = runningTimers.find ([id] (const auto& e) { return e.first == id; });
	if (!entry)
		return;
	// The callback may stop the timer or drop its last reference while it fires; this reference
	// keeps the object alive until fire has returned.
	SharedPointer<Win32Timer> keepAlive (entry->second);
	if (keepAlive->callback)
		keepAlive->callback->fire ();
}

} // namespace VSTGUI
