//------------------------------------------------------------------------
// A host-like window for the Windows module's editor tests: a top-level
// window with a toolbar strip on top and the plug-in's area below, input
// through the system's queue (SendInput), and one plug-in instance from the
// built bundle with its editor attached there, its edits recorded as the
// host receives them. One test program includes it once (it defines the
// objects' COM methods).
//------------------------------------------------------------------------
#pragma once

#include "hostkit/host.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace winhost
{

using namespace Steinberg;

constexpr int kToolbarHeight = 32;
constexpr COLORREF kToolbarColor = RGB (214, 214, 206);

inline void pump (int milliseconds)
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
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
	} while (std::chrono::steady_clock::now () < until);
}

/** What the host learns of the controller's edits. */
class RecordingHandler : public Vst::IComponentHandler
{
public:
	RecordingHandler () { FUNKNOWN_CTOR }
	virtual ~RecordingHandler (){FUNKNOWN_DTOR} DECLARE_FUNKNOWN_METHODS

	    struct Edit
	{
		char kind; // b(egin), p(erform), e(nd)
		Vst::ParamID id;
		double value;
	};
	std::vector<Edit> edits;
	tresult PLUGIN_API beginEdit (Vst::ParamID id) override
	{
		edits.push_back ({'b', id, 0.});
		return kResultOk;
	}
	tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
	{
		edits.push_back ({'p', id, value});
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (Vst::ParamID id) override
	{
		edits.push_back ({'e', id, 0.});
		return kResultOk;
	}
	tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

/** A top-level window: a toolbar strip on top, the plug-in's area below. */
class HostWindow : public IPlugFrame
{
public:
	DECLARE_FUNKNOWN_METHODS
	HostWindow ()
	{
		FUNKNOWN_CTOR
		static const bool registered = []
		{
			WNDCLASSEXW wc{};
			wc.cbSize = sizeof (wc);
			wc.lpfnWndProc = DefWindowProcW;
			wc.hInstance = GetModuleHandleW (nullptr);
			wc.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
			wc.lpszClassName = L"NQHostWindow";
			wc.hbrBackground = CreateSolidBrush (RGB (40, 40, 40));
			RegisterClassExW (&wc);
			wc.lpszClassName = L"NQHostToolbar";
			wc.hbrBackground = CreateSolidBrush (kToolbarColor);
			RegisterClassExW (&wc);
			return true;
		}();
		(void)registered;
		RECT r{0, 0, 700, 520};
		AdjustWindowRect (&r, WS_OVERLAPPEDWINDOW, FALSE);
		top = CreateWindowExW (0, L"NQHostWindow", L"nq VELARO Hall", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
		                       0, 0, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
		                       GetModuleHandleW (nullptr), nullptr);
		toolbar = CreateWindowExW (0, L"NQHostToolbar", L"", WS_CHILD | WS_VISIBLE, 0, 0, 700, kToolbarHeight,
		                           top, nullptr, GetModuleHandleW (nullptr), nullptr);
		// Three "buttons" on the toolbar, as a host draws its own controls there.
		for (int i = 0; i < 3; ++i)
			CreateWindowExW (0, L"NQHostWindow", L"", WS_CHILD | WS_VISIBLE, 6 + i * 30, 6, 24, 20, toolbar,
			                 nullptr, GetModuleHandleW (nullptr), nullptr);
		area = CreateWindowExW (0, L"NQHostWindow", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
		                        kToolbarHeight, 700, 520 - kToolbarHeight, top, nullptr,
		                        GetModuleHandleW (nullptr), nullptr);
		ShowWindow (top, SW_SHOWNORMAL);
		SetForegroundWindow (top);
		pump (50);
	}
	virtual ~HostWindow ()
	{
		FUNKNOWN_DTOR
		DestroyWindow (top);
		pump (10);
	}

	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		if (!view || !newSize)
			return kInvalidArgument;
		++resizes;
		return resizeArea (view, newSize->getWidth (), newSize->getHeight ());
	}
	/** The host gives its plug-in area a size and tells the view. */
	tresult resizeArea (IPlugView* view, int width, int height)
	{
		SetWindowPos (area, nullptr, 0, kToolbarHeight, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
		ViewRect r (0, 0, width, height);
		return view->onSize (&r);
	}

	/** The pixels of the top-level window's client area, as the screen shows it;
	    with repaint, after everything was painted anew, else as the windows'
	    own painting left it. */
	std::vector<uint32_t> capture (int& width, int& height, bool repaint = true)
	{
		if (repaint)
			RedrawWindow (top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
		pump (50);
		RECT client;
		GetClientRect (top, &client);
		width = client.right;
		height = client.bottom;
		HDC dc = GetDC (top);
		HDC mem = CreateCompatibleDC (dc);
		BITMAPINFO info{};
		info.bmiHeader.biSize = sizeof (info.bmiHeader);
		info.bmiHeader.biWidth = width;
		info.bmiHeader.biHeight = -height;
		info.bmiHeader.biPlanes = 1;
		info.bmiHeader.biBitCount = 32;
		void* bits = nullptr;
		HBITMAP dib = CreateDIBSection (dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
		auto old = SelectObject (mem, dib);
		BitBlt (mem, 0, 0, width, height, dc, 0, 0, SRCCOPY);
		GdiFlush ();
		std::vector<uint32_t> pixels (static_cast<const uint32_t*> (bits),
		                              static_cast<const uint32_t*> (bits) + width * height);
		SelectObject (mem, old);
		DeleteObject (dib);
		DeleteDC (mem);
		ReleaseDC (top, dc);
		for (auto& p : pixels)
			p |= 0xff000000u;
		return pixels;
	}

	/** Moves the pointer to a point of the plug-in's area and presses or releases there. */
	void mouse (int x, int y, DWORD buttonFlags)
	{
		POINT p{x, y};
		ClientToScreen (area, &p);
		const int w = GetSystemMetrics (SM_CXSCREEN) - 1, h = GetSystemMetrics (SM_CYSCREEN) - 1;
		INPUT in{};
		in.type = INPUT_MOUSE;
		in.mi.dx = static_cast<LONG> (std::lround (p.x * 65535.0 / w));
		in.mi.dy = static_cast<LONG> (std::lround (p.y * 65535.0 / h));
		in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttonFlags;
		SendInput (1, &in, sizeof (in));
		pump (40);
	}
	void key (WORD vk, bool down)
	{
		INPUT in{};
		in.type = INPUT_KEYBOARD;
		in.ki.wVk = vk;
		in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
		SendInput (1, &in, sizeof (in));
		pump (20);
	}

	HWND top{nullptr};
	HWND toolbar{nullptr};
	HWND area{nullptr};
	int resizes{0};
};

// Both live on the stack: the first reference is the owner's and is never released.
IMPLEMENT_FUNKNOWN_METHODS (RecordingHandler, Vst::IComponentHandler, Vst::IComponentHandler::iid)
IMPLEMENT_FUNKNOWN_METHODS (HostWindow, IPlugFrame, IPlugFrame::iid)

/** One plug-in instance with its editor open in a host window. */
struct OpenEditor
{
	explicit OpenEditor (HostWindow& window) : window (window)
	{
		if (!host.open (NQ_BUNDLE_PATH))
			return;
		host.controller ()->setComponentHandler (&handler);
		view = host.controller ()->createView (Vst::ViewType::kEditor);
		if (!view || view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue)
			return;
		view->setFrame (&window);
		ViewRect size;
		view->getSize (&size);
		window.resizeView (view, &size);
		attached = view->attached (window.area, kPlatformTypeHWND) == kResultOk;
		pump (100);
	}
	~OpenEditor ()
	{
		if (view)
		{
			if (attached)
				view->removed ();
			view->setFrame (nullptr);
			view->release ();
		}
		host.close ();
	}
	HWND editorWindow () const { return GetWindow (window.area, GW_CHILD); }

	HostWindow& window;
	hostkit::Host host;
	RecordingHandler handler;
	IPlugView* view{nullptr};
	bool attached{false};
};

} // namespace winhost
