//------------------------------------------------------------------------
// The toolkit's platform on Windows: GDI+ for drawing and images, a child
// window class of this module for frames, SetTimer for timers.
//------------------------------------------------------------------------
#include "../../modulestatic.h"
#include "../../vstguiinit.h"
#include "../iplatformfactory.h"
#include "gdiplusdrawcontext.h"
#include "win32frame.h"
#include "win32support.h"
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <vector>

namespace VSTGUI
{
namespace Win32
{

namespace
{
ULONG_PTR gdiplusToken = 0;
bool gdiplusRunning = false;
HINSTANCE classInstance = nullptr;
ATOM frameClass = 0;
wchar_t className[64] = {};

struct PrivateFonts
{
	Gdiplus::PrivateFontCollection collection;
	// GDI+ reads memory fonts in place: the bytes live as long as the collection.
	std::list<std::vector<char>> files;
	std::set<std::string> paths;
};
PrivateFonts* fonts = nullptr;

/** The module this code is linked into (the plug-in, or a test program). */
HINSTANCE thisModule ()
{
	HMODULE module = nullptr;
	GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
	                    reinterpret_cast<LPCWSTR> (&thisModule), &module);
	return module;
}
} // namespace

std::wstring toWide (const std::string& utf8)
{
	if (utf8.empty ())
		return {};
	const int n = MultiByteToWideChar (CP_UTF8, 0, utf8.data (), static_cast<int> (utf8.size ()), nullptr, 0);
	std::wstring wide (static_cast<size_t> (std::max (n, 0)), L'\0');
	if (n > 0)
		MultiByteToWideChar (CP_UTF8, 0, utf8.data (), static_cast<int> (utf8.size ()), wide.data (), n);
	return wide;
}

bool startGdiplus ()
{
	if (!gdiplusRunning)
	{
		Gdiplus::GdiplusStartupInput input;
		gdiplusRunning = Gdiplus::GdiplusStartup (&gdiplusToken, &input, nullptr) == Gdiplus::Ok;
	}
	return gdiplusRunning;
}

bool registerFrameClass ()
{
	if (frameClass)
		return true;
	classInstance = static_cast<HINSTANCE> (getPlatformInstance ());
	if (!classInstance)
		classInstance = thisModule ();
	// One name per loaded copy of the module: two copies (or versions) in one
	// host must not share a window procedure.
	swprintf (className, std::size (className), L"NQVelaroHallFrame%p", static_cast<void*> (classInstance));
	WNDCLASSEXW wc{};
	wc.cbSize = sizeof (wc);
	wc.style = CS_DBLCLKS;
	wc.lpfnWndProc = &Win32Frame::windowProc;
	wc.hInstance = classInstance;
	wc.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
	wc.lpszClassName = className;
	frameClass = RegisterClassExW (&wc);
	if (!frameClass && GetLastError () == ERROR_CLASS_ALREADY_EXISTS)
	{
		// An earlier copy of the module at this same address was unloaded
		// without ExitDll and left its class behind, pointing at code that is
		// gone: no window of it can exist any more, so it is replaced.
		if (UnregisterClassW (className, classInstance))
			frameClass = RegisterClassExW (&wc);
	}
	return frameClass != 0;
}

Gdiplus::PrivateFontCollection* privateFonts ()
{
	return fonts && !fonts->files.empty () ? &fonts->collection : nullptr;
}

const wchar_t* frameWindowClassName ()
{
	return className;
}

HINSTANCE frameWindowInstance ()
{
	return classInstance;
}

} // namespace Win32

//------------------------------------------------------------------------
void initPlatform ()
{
	// Also done on first use, for programs that draw without starting the toolkit.
	Win32::startGdiplus ();
	Win32::registerFrameClass ();
}

void exitPlatform ()
{
	using namespace Win32;
	// Nothing may call into the module once it is gone.
	Win32Timer::stopAll ();
	// Fails only while windows of the class still exist; then it has to stay.
	if (frameClass && UnregisterClassW (className, classInstance))
		frameClass = 0;
	delete fonts;
	fonts = nullptr;
	if (gdiplusRunning)
		Gdiplus::GdiplusShutdown (gdiplusToken);
	gdiplusRunning = false;
}

//------------------------------------------------------------------------
namespace
{

class Win32Factory : public IPlatformFactory
{
public:
	SharedPointer<IPlatformBitmap> createBitmapFromPath (const UTF8String& path) const override
	{
		return GdiplusBitmap::load (path);
	}

	SharedPointer<COffscreenContext> createOffscreenContext (const CPoint& size,
	                                                         double scaleFactor) const override
	{
		if (!(size.x > 0. && size.y > 0. && scaleFactor > 0.))
			return nullptr;
		auto context = makeOwned<GdiplusDrawContext> (size, scaleFactor);
		return context->isValid () ? context : nullptr;
	}

	SharedPointer<IPlatformFrame> createFrame (IPlatformFrameCallback* callback, const CRect& size,
	                                           void* parent, PlatformType parentType,
	                                           IPlatformFrameConfig*) const override
	{
		if (parentType != PlatformType::kHWND || !parent || !Win32::registerFrameClass () ||
		    !Win32::startGdiplus ())
			return nullptr;
		auto frame = makeOwned<Win32Frame> (callback, size, static_cast<HWND> (parent));
		return frame->getPlatformRepresentation () ? frame : nullptr;
	}

	SharedPointer<IPlatformTimer> createTimer (IPlatformTimerCallback* callback) const override
	{
		// Timers run on the message loop that serves the editor's window; without
		// one (headless drawing) there is none, as on Linux.
		if (Win32Frame::openWindows () == 0)
			return nullptr;
		return makeOwned<Win32Timer> (callback);
	}

	bool registerFontFile (const UTF8String& path) const override
	{
		using namespace Win32;
		if (!startGdiplus ())
			return false;
		if (!fonts)
			fonts = new PrivateFonts;
		if (fonts->paths.count (path.getString ()))
			return true;
		std::ifstream in (toWide (path.getString ()).c_str (), std::ios::binary);
		std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		if (bytes.empty ())
			return false;
		fonts->files.push_back (std::move (bytes));
		const auto& stored = fonts->files.back ();
		if (fonts->collection.AddMemoryFont (stored.data (), static_cast<INT> (stored.size ())) !=
		    Gdiplus::Ok)
		{
			fonts->files.pop_back ();
			return false;
		}
		fonts->paths.insert (path.getString ());
		return true;
	}
};

} // namespace

const IPlatformFactory& getPlatformFactory ()
{
	static NeverDestroyed<Win32Factory> factory;
	return factory.get ();
}

} // namespace VSTGUI
