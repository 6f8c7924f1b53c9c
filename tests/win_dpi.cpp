//------------------------------------------------------------------------
// A per-monitor DPI-aware host that sends no content scale, as many Windows
// hosts are: the editor should take the DPI of the window it is attached
// to. Run under wine with the prefix's DPI set (scripts/test-windows.sh):
//   nq_win_dpi BUNDLE EXPECTED_WIDTH EXPECTED_HEIGHT
// Exit code 0 when the editor asked for, and took, that size.
//------------------------------------------------------------------------
#include "hostkit/host.h"

#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

using namespace Steinberg;

namespace
{

class Frame : public IPlugFrame
{
public:
	Frame () { FUNKNOWN_CTOR }
	virtual ~Frame () = default;
	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		if (!view || !newSize)
			return kInvalidArgument;
		asked = *newSize;
		return view->onSize (newSize);
	}
	DECLARE_FUNKNOWN_METHODS
	ViewRect asked{};
};
IMPLEMENT_FUNKNOWN_METHODS (Frame, IPlugFrame, IPlugFrame::iid)

} // namespace

int main (int argc, char** argv)
{
	if (argc != 4)
		return 2;
	const int width = std::atoi (argv[2]), height = std::atoi (argv[3]);
	// As a per-monitor DPI-aware host declares itself (Windows 10 1703 and later).
	using SetContextProc = BOOL (WINAPI*) (HANDLE);
	if (auto set = reinterpret_cast<SetContextProc> (reinterpret_cast<void*> (
	        GetProcAddress (GetModuleHandleW (L"user32.dll"), "SetProcessDpiAwarenessContext"))))
		set (reinterpret_cast<HANDLE> (-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
	else
		SetProcessDPIAware ();

	hostkit::Host host;
	if (!host.open (argv[1]))
	{
		std::fprintf (stderr, "win_dpi: %s\n", host.error ().c_str ());
		return 2;
	}
	IPtr<IPlugView> view = owned (host.controller ()->createView (Vst::ViewType::kEditor));
	HWND window = CreateWindowExW (0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1400, 900,
	                               nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
	if (!view || !window)
		return 2;
	Frame frame;
	view->setFrame (&frame);
	if (view->attached (window, kPlatformTypeHWND) != kResultOk)
		return 2;
	ViewRect size;
	view->getSize (&size);
	std::printf ("win_dpi: the editor is %d x %d (asked the host for %d x %d); expected %d x %d\n",
	             size.getWidth (), size.getHeight (), frame.asked.getWidth (), frame.asked.getHeight (),
	             width, height);
	const bool ok = size.getWidth () == width && size.getHeight () == height &&
	                frame.asked.getWidth () == width && frame.asked.getHeight () == height;
	view->removed ();
	view->setFrame (nullptr);
	view = nullptr;
	DestroyWindow (window);
	return ok ? 0 : 1;
}
