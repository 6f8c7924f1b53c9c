// The Windows module's editor as a Windows host shows it: the bundle loaded
// through its entry points, the editor attached to a child window of a
// top-level window under a host toolbar, its pixels captured from the window
// and compared with the Linux headless render of the same state; mouse input
// through the system's input queue at the sliders, checked in the edits that
// reach the host; and 50 openings with the module unloaded in between.
#include "win_host_window.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// GDI+'s headers use min and max, which NOMINMAX hides.
#include <algorithm>
namespace Gdiplus
{
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

using namespace Steinberg;
using namespace winhost;

namespace
{

bool writePng (const std::vector<uint32_t>& argb, int width, int height, const std::filesystem::path& file)
{
	Gdiplus::Bitmap bitmap (width, height, width * 4, PixelFormat32bppARGB,
	                        reinterpret_cast<BYTE*> (const_cast<uint32_t*> (argb.data ())));
	UINT count = 0, bytes = 0;
	Gdiplus::GetImageEncodersSize (&count, &bytes);
	std::vector<BYTE> buffer (bytes);
	auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*> (buffer.data ());
	Gdiplus::GetImageEncoders (count, bytes, encoders);
	for (UINT i = 0; i < count; ++i)
		if (std::wstring (encoders[i].MimeType) == L"image/png")
			return bitmap.Save (file.wstring ().c_str (), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
	return false;
}

bool readPng (const std::filesystem::path& file, std::vector<uint32_t>& argb, int& width, int& height)
{
	Gdiplus::Bitmap bitmap (file.wstring ().c_str ());
	if (bitmap.GetLastStatus () != Gdiplus::Ok)
		return false;
	width = static_cast<int> (bitmap.GetWidth ());
	height = static_cast<int> (bitmap.GetHeight ());
	Gdiplus::Rect all (0, 0, width, height);
	Gdiplus::BitmapData data{};
	if (bitmap.LockBits (&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
		return false;
	argb.resize (static_cast<size_t> (width * height));
	for (int y = 0; y < height; ++y)
		std::copy_n (
		    reinterpret_cast<const uint32_t*> (static_cast<const BYTE*> (data.Scan0) + y * data.Stride),
		    width, argb.begin () + y * width);
	bitmap.UnlockBits (&data);
	return true;
}

double luminance (uint32_t p)
{
	return 0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff);
}

class GdiplusSession
{
public:
	GdiplusSession ()
	{
		Gdiplus::GdiplusStartupInput input;
		Gdiplus::GdiplusStartup (&token, &input, nullptr);
	}
	~GdiplusSession () { Gdiplus::GdiplusShutdown (token); }

private:
	ULONG_PTR token{0};
};

const char* envOr (const char* name, const char* fallback)
{
	const char* v = std::getenv (name);
	return v && *v ? v : fallback;
}

// The LPCut slider: container at (12, 52), slider at (22, 50) in it, 30 by 148
// units, minimum at the bottom, a handle 16 high: its top edge travels 132 units.
constexpr int kSliderX = 12 + 22 + 15;
constexpr int kSliderTop = 52 + 50;
constexpr double kTravel = 148 - 16;
constexpr Vst::ParamID kLPCut = 8;

} // namespace

TEST (WindowsEditor, DrawsInTheHostWindowWithTheLinuxLayout)
{
	GdiplusSession gdiplus;
	HostWindow window;
	OpenEditor editor (window);
	ASSERT_TRUE (editor.attached) << editor.host.error ();
	ViewRect size;
	editor.view->getSize (&size);
	ASSERT_EQ (size.getWidth (), 660);
	ASSERT_EQ (size.getHeight (), 440);
	HWND child = editor.editorWindow ();
	ASSERT_TRUE (child);
	RECT r;
	GetClientRect (child, &r);
	EXPECT_EQ (r.right, 660);
	EXPECT_EQ (r.bottom, 440);

	// The about line on, as in the reference render; then a click on the decay
	// display takes the keyboard (and its focus ring) from the button again.
	window.mouse (12 + 9, 404 + 4 + 9, MOUSEEVENTF_LEFTDOWN);
	window.mouse (12 + 9, 404 + 4 + 9, MOUSEEVENTF_LEFTUP);
	window.mouse (330, 350, MOUSEEVENTF_LEFTDOWN);
	window.mouse (330, 350, MOUSEEVENTF_LEFTUP);

	int width = 0, height = 0;
	const auto shot = window.capture (width, height);
	ASSERT_GE (height, kToolbarHeight + 440);
	const std::filesystem::path out = envOr ("NQ_EDITOR_SCREENSHOT", "editor-windows.png");
	ASSERT_TRUE (writePng (shot, width, height, out));
	std::printf ("screenshot: %s (%d x %d)\n", out.string ().c_str (), width, height);
	EXPECT_EQ (shot[5 * width + 200] & 0xffffff,
	           static_cast<uint32_t> (GetRValue (kToolbarColor) << 16 | GetGValue (kToolbarColor) << 8 |
	                                  GetBValue (kToolbarColor)))
	    << "the toolbar stays the host's";

	const char* reference = std::getenv ("NQ_LINUX_EDITOR_PNG");
	if (!reference || !*reference)
		GTEST_SKIP () << "NQ_LINUX_EDITOR_PNG names no Linux render to compare with";
	std::vector<uint32_t> linux;
	int lw = 0, lh = 0;
	ASSERT_TRUE (readPng (reference, linux, lw, lh)) << reference;
	ASSERT_EQ (lw, 660);
	ASSERT_EQ (lh, 440);

	// Layout, not pixels: the mean brightness of every 16 by 16 block, relative
	// to the block's contrast (so that dim text counts as much as bright). Fonts
	// and anti-aliasing differ a little; a missing or moved control, label or
	// value text changes its blocks by about twice the tolerance (measured by
	// erasing texts from the reference).
	constexpr int kBlock = 16;
	double worst = 0.;
	int worstX = 0, worstY = 0;
	for (int by = 0; by + kBlock <= 440; by += kBlock)
		for (int bx = 0; bx + kBlock <= 660; bx += kBlock)
		{
			double sumA = 0., sumB = 0., minA = 255., maxA = 0., minB = 255., maxB = 0.;
			for (int y = by; y < by + kBlock; ++y)
				for (int x = bx; x < bx + kBlock; ++x)
				{
					const double a = luminance (shot[(y + kToolbarHeight) * width + x]);
					const double b = luminance (linux[y * lw + x]);
					sumA += a;
					sumB += b;
					minA = std::min (minA, a);
					maxA = std::max (maxA, a);
					minB = std::min (minB, b);
					maxB = std::max (maxB, b);
				}
			const double contrast = std::max ({maxA - minA, maxB - minB, 40.});
			const double diff = std::abs (sumA - sumB) / (kBlock * kBlock) / contrast;
			if (diff > worst)
			{
				worst = diff;
				worstX = bx;
				worstY = by;
			}
		}
	std::printf ("largest block difference from the Linux render: %.3f at (%d, %d)\n", worst, worstX, worstY);
	EXPECT_LT (worst, NQ_LAYOUT_TOLERANCE);
}

TEST (WindowsEditor, SliderMouseCasesReachTheHostAsEdits)
{
	HostWindow window;
	OpenEditor editor (window);
	ASSERT_TRUE (editor.attached) << editor.host.error ();
	auto& edits = editor.handler.edits;
	auto* controller = editor.host.controller ();
	const auto lastValue = [&]
	{
		for (auto it = edits.rbegin (); it != edits.rend (); ++it)
			if (it->kind == 'p')
				return it->value;
		return -1.;
	};
	const auto handleTop = [&]
	{
		const double p = 1. - controller->getParamNormalized (kLPCut);
		return kSliderTop + std::trunc (p * kTravel);
	};
	constexpr double kPixel = 1. / kTravel;

	struct Case
	{
		const char* what;
		double pressOffset; // pointer y relative to the handle's top, or absolute if off the handle
		bool onHandle;
		double drag;
		WORD modifier;
	};
	// Off the handle the handle jumps so that its top lies at pointer - 16 / 2 + 1;
	// on it the value stays and follows the drag; with Shift the drag is ten times finer.
	const Case cases[] = {
	    {"press off the handle", kSliderTop + 7 + 33, false, 0., 0},
	    {"press on the handle, drag 66 down", 5, true, 66., 0},
	    {"fine drag with shift, 66 up", 5, true, -66., VK_SHIFT},
	};
	for (const auto& k : cases)
	{
		SCOPED_TRACE (k.what);
		edits.clear ();
		const double before = controller->getParamNormalized (kLPCut);
		const int y = static_cast<int> (k.onHandle ? handleTop () + k.pressOffset : k.pressOffset);
		if (k.modifier)
			window.key (k.modifier, true);
		window.mouse (kSliderX, y, MOUSEEVENTF_LEFTDOWN);
		const double atPress = controller->getParamNormalized (kLPCut);
		EXPECT_TRUE (!k.onHandle || std::abs (atPress - before) <= kPixel)
		    << "a press on the handle moved it from " << before << " to " << atPress;
		window.mouse (kSliderX, static_cast<int> (y + k.drag), 0);
		window.mouse (kSliderX, static_cast<int> (y + k.drag), MOUSEEVENTF_LEFTUP);
		if (k.modifier)
			window.key (k.modifier, false);
		ASSERT_GE (edits.size (), 2u) << "no edit reached the host";
		EXPECT_EQ (edits.front ().kind, 'b');
		EXPECT_EQ (edits.front ().id, kLPCut);
		EXPECT_EQ (edits.back ().kind, 'e');
		double expected = 0.;
		if (!k.onHandle)
			expected = 1. - (k.pressOffset - (kSliderTop + 16 / 2 - 1)) / kTravel;
		else
			expected = before - k.drag / kTravel / (k.modifier ? 10. : 1.);
		EXPECT_NEAR (lastValue (), expected, 1.01 * kPixel);
		EXPECT_NEAR (controller->getParamNormalized (kLPCut), lastValue (), 1e-6);
	}

	// Ctrl and a click anywhere on the slider: back to the parameter's default.
	Vst::ParameterInfo info{};
	controller->getParameterInfo (kLPCut, info);
	edits.clear ();
	window.key (VK_CONTROL, true);
	window.mouse (kSliderX, kSliderTop + 140, MOUSEEVENTF_LEFTDOWN);
	window.mouse (kSliderX, kSliderTop + 140, MOUSEEVENTF_LEFTUP);
	window.key (VK_CONTROL, false);
	ASSERT_FALSE (edits.empty ());
	EXPECT_NEAR (lastValue (), info.defaultNormalizedValue, 1e-6);
}

TEST (WindowsEditor, TypedValueReachesTheHost)
{
	HostWindow window;
	OpenEditor editor (window);
	ASSERT_TRUE (editor.attached);
	auto* controller = editor.host.controller ();
	// LPCut's value field: container at (12, 52), field at (6, 206), 63 by 22.
	window.mouse (12 + 6 + 31, 52 + 206 + 11, MOUSEEVENTF_LEFTDOWN);
	window.mouse (12 + 6 + 31, 52 + 206 + 11, MOUSEEVENTF_LEFTUP);
	for (int i = 0; i < 12; ++i)
	{
		window.key (VK_BACK, true);
		window.key (VK_BACK, false);
	}
	for (wchar_t c : std::wstring (L"5000"))
		for (DWORD up : {DWORD (0), DWORD (KEYEVENTF_KEYUP)})
		{
			INPUT in{};
			in.type = INPUT_KEYBOARD;
			in.ki.wScan = c;
			in.ki.dwFlags = KEYEVENTF_UNICODE | up;
			SendInput (1, &in, sizeof (in));
			pump (20);
		}
	window.key (VK_RETURN, true);
	window.key (VK_RETURN, false);
	ASSERT_FALSE (editor.handler.edits.empty ()) << "no edit reached the host";
	EXPECT_EQ (editor.handler.edits.back ().kind, 'e');
	EXPECT_NEAR (controller->getParamNormalized (kLPCut), controller->plainParamToNormalized (kLPCut, 5000.),
	             1e-6);
}

TEST (WindowsEditor, ContentScaleTwoDoublesTheWindow)
{
	HostWindow window;
	OpenEditor editor (window);
	ASSERT_TRUE (editor.attached);
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (editor.view);
	ASSERT_TRUE (scaling);
	EXPECT_EQ (scaling->setContentScaleFactor (2.f), kResultTrue);
	pump (100);
	RECT r;
	GetClientRect (editor.editorWindow (), &r);
	EXPECT_EQ (r.right, 1320);
	EXPECT_EQ (r.bottom, 880);
	EXPECT_GE (window.resizes, 2) << "the host was not asked for the larger size";
}

TEST (WindowsEditor, OpensFiftyTimesWithTheModuleReloadedBetween)
{
	HostWindow window;
	for (int round = 0; round < 50; ++round)
	{
		HMODULE module = nullptr;
		std::wstring className;
		{
			OpenEditor editor (window);
			ASSERT_TRUE (editor.attached) << "round " << round << ": " << editor.host.error ();
			HWND child = editor.editorWindow ();
			ASSERT_TRUE (child) << "round " << round;
			wchar_t name[128] = {};
			GetClassNameW (child, name, 128);
			className = name;
			module = reinterpret_cast<HMODULE> (GetClassLongPtrW (child, GCLP_HMODULE));
			pump (20);
		}
		// The module is gone and so is its window class.
		EXPECT_EQ (GetWindow (window.area, GW_CHILD), nullptr) << "round " << round;
		WNDCLASSEXW info{};
		info.cbSize = sizeof (info);
		ASSERT_FALSE (GetClassInfoExW (module, className.c_str (), &info)) << "round " << round;
	}
}

// The host sizes its area as it likes: the panel is the largest of its
// aspect that fits, in the middle, the panel's background around it, and
// what the window painted by itself shows nothing of the size before.
TEST (WindowsEditor, AHostAreaOfAnyShapeShowsThePanelCentredOnItsBackground)
{
	HostWindow window;
	OpenEditor editor (window);
	ASSERT_TRUE (editor.attached) << editor.host.error ();
	// The plug-in's area, w by h, as the windows painted it.
	const auto shown = [&] (int w, int h)
	{
		int width = 0, height = 0;
		const auto all = window.capture (width, height, false);
		std::vector<uint32_t> out;
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x)
				out.push_back (all[(y + kToolbarHeight) * width + x] & 0xffffff);
		return out;
	};
	struct Case
	{
		int width, height, panelW, panelH;
	};
	for (const Case& c : {Case{700, 420, 630, 420}, Case{540, 480, 540, 360}, Case{660, 440, 660, 440},
	                      Case{600, 480, 600, 400}})
	{
		const std::string name = std::to_string (c.width) + "x" + std::to_string (c.height);
		// The panel alone at its size, then in the host's area of another shape.
		window.resizeArea (editor.view, c.panelW, c.panelH);
		pump (100);
		const auto panel = shown (c.panelW, c.panelH);
		window.resizeArea (editor.view, c.width, c.height);
		pump (100);
		RECT r;
		GetClientRect (editor.editorWindow (), &r);
		EXPECT_EQ (r.right, c.width) << name;
		EXPECT_EQ (r.bottom, c.height) << name;
		const auto now = shown (c.width, c.height);
		const uint32_t background = panel[0]; // the panel's own corner
		EXPECT_NE (background, static_cast<uint32_t> (0x282828)) << "not the host's colour";
		const int left = (c.width - c.panelW) / 2, top = (c.height - c.panelH) / 2;
		int wrongPanel = 0, wrongBackground = 0;
		for (int y = 0; y < c.height; ++y)
			for (int x = 0; x < c.width; ++x)
			{
				const uint32_t p = now[y * c.width + x];
				if (x >= left && x < left + c.panelW && y >= top && y < top + c.panelH)
					wrongPanel += p != panel[(y - top) * c.panelW + (x - left)];
				else
					wrongBackground += p != background;
			}
		EXPECT_EQ (wrongPanel, 0) << name;
		EXPECT_EQ (wrongBackground, 0) << name;
	}
	EXPECT_TRUE (editor.handler.edits.empty ());
}

TEST (WindowsEditor, TheGripShrinksAndGrowsThroughTheHost)
{
	HostWindow window;
	OpenEditor editor (window);
	ASSERT_TRUE (editor.attached) << editor.host.error ();
	const int before = window.resizes;
	// The grip's middle, then a tenth of the width in and back out past it.
	window.mouse (648, 428, MOUSEEVENTF_LEFTDOWN);
	window.mouse (615, 428, 0);
	window.mouse (582, 428, 0);
	window.mouse (582, 428, MOUSEEVENTF_LEFTUP);
	RECT r;
	GetClientRect (editor.editorWindow (), &r);
	EXPECT_EQ (r.right, 594);
	EXPECT_EQ (r.bottom, 396);
	window.mouse (582, 388, MOUSEEVENTF_LEFTDOWN);
	window.mouse (640, 388, 0);
	window.mouse (681, 388, 0);
	window.mouse (681, 388, MOUSEEVENTF_LEFTUP);
	GetClientRect (editor.editorWindow (), &r);
	EXPECT_EQ (r.right, 693);
	EXPECT_EQ (r.bottom, 462);
	EXPECT_GE (window.resizes - before, 4) << "each step asked the host";
	EXPECT_TRUE (editor.handler.edits.empty ());
}
