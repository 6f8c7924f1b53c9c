//------------------------------------------------------------------------
// A host that ends in each of the ways real hosts end, in a process of its
// own: nq_exit_order SCENARIO BUNDLE_BINARY. Exit code 0 when the process
// ended cleanly; run under the sanitizers (and valgrind), a use of anything
// the module already tore down, or a leak, fails the run. On Windows the
// entry points are InitDll/ExitDll and LoadLibrary/FreeLibrary, and the
// editor sits in a plain host window.
//
//   exit-after-editor    editor opened and closed; exit() with the module
//                        loaded, ModuleExit and dlclose from an exit-time
//                        destructor registered before the module was loaded
//                        (the VST 3 SDK's hosting Module kept in a static)
//   exit-editor-attached the same, with the editor still attached at exit()
//   exit-no-moduleexit   editor opened and closed; exit() without ModuleExit
//   unload-cycles        load, editor, unload three times with ModuleExit,
//                        then twice with dlclose alone
//------------------------------------------------------------------------
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "editorhost/editorwindow.h"
#include "editorhost/runloop.h"
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{

std::string binary;

[[noreturn]] void fail (const std::string& what)
{
	std::fprintf (stderr, "exit_order: %s\n", what.c_str ());
	std::_Exit (2);
}

#if defined(_WIN32)
//------------------------------------------------------------------------
// A top-level window of the host's, with its messages pumped for a while.
struct EditorHost
{
	HWND window{nullptr};
	IPlugView* view{nullptr};

	bool open (Vst::IEditController* controller)
	{
		WNDCLASSEXW wc{};
		wc.cbSize = sizeof (wc);
		wc.lpfnWndProc = DefWindowProcW;
		wc.hInstance = GetModuleHandleW (nullptr);
		wc.lpszClassName = L"NQExitOrderHost";
		RegisterClassExW (&wc); // fails harmlessly when registered already
		window = CreateWindowExW (0, L"NQExitOrderHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
		                          500, nullptr, nullptr, wc.hInstance, nullptr);
		view = controller->createView (Vst::ViewType::kEditor);
		if (!window || !view || view->attached (window, kPlatformTypeHWND) != kResultOk)
			return false;
		pump (200);
		return true;
	}
	void pump (DWORD ms)
	{
		const DWORD end = GetTickCount () + ms;
		while (GetTickCount () < end)
		{
			MSG msg;
			while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
				DispatchMessageW (&msg);
			Sleep (5);
		}
	}
	void close ()
	{
		if (view)
		{
			view->removed ();
			view->release ();
			view = nullptr;
		}
		if (window)
			DestroyWindow (window);
		window = nullptr;
	}
	std::string error () const { return "the editor did not attach"; }
};

void* openLibrary ()
{
	// A full path with Windows separators, so that the search order cannot
	// substitute another file (the path is ASCII: the build tree's).
	std::wstring wide (binary.begin (), binary.end ());
	for (auto& c : wide)
		if (c == L'/')
			c = L'\\';
	return LoadLibraryW (wide.c_str ());
}
void* symbolOf (void* handle, const char* name)
{
	return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name));
}
void closeLibrary (void* handle)
{
	FreeLibrary (static_cast<HMODULE> (handle));
}
bool enterModule (void* handle)
{
	auto init = reinterpret_cast<bool (*) ()> (symbolOf (handle, "InitDll"));
	return init && init ();
}
constexpr const char* kExitName = "ExitDll";
#else
//------------------------------------------------------------------------
// A top-level X11 window of the host's with its run loop, embedding by
// XEmbed as the VST 3 SDK's editor host does.
struct EditorHost
{
	editorhost::RunLoop* loop{nullptr};
	editorhost::EditorWindow* window{nullptr};

	bool open (Vst::IEditController* controller)
	{
		loop = new editorhost::RunLoop;
		window = new editorhost::EditorWindow (*loop);
		return window->open (controller, {}) && window->waitUntilDrawn ();
	}
	void pump (unsigned ms) { loop->runFor (std::chrono::milliseconds (ms)); }
	void close ()
	{
		if (!window)
			return;
		window->close ();
		window->release ();
		loop->release ();
		window = nullptr;
		loop = nullptr;
	}
	std::string error () const { return window ? window->error () : "no window"; }
};

void* openLibrary ()
{
	return dlopen (binary.c_str (), RTLD_NOW | RTLD_LOCAL);
}
void* symbolOf (void* handle, const char* name)
{
	return dlsym (handle, name);
}
void closeLibrary (void* handle)
{
	dlclose (handle);
}
bool enterModule (void* handle)
{
	auto entry = reinterpret_cast<bool (*) (void*)> (symbolOf (handle, "ModuleEntry"));
	return entry && entry (handle);
}
constexpr const char* kExitName = "ModuleExit";
#endif

struct LoadedModule
{
	void* handle{nullptr};
	IPluginFactory* factory{nullptr};
	Vst::IEditController* controller{nullptr};
	EditorHost* editor{nullptr};
};
LoadedModule* module = nullptr;

LoadedModule* load ()
{
	auto* m = new LoadedModule;
	m->handle = openLibrary ();
	if (!m->handle)
		fail ("cannot load " + binary);
	using GetFactoryProc = IPluginFactory* (*)();
	auto getFactory = reinterpret_cast<GetFactoryProc> (symbolOf (m->handle, "GetPluginFactory"));
	if (!getFactory || !enterModule (m->handle))
		fail ("no module entry");
	m->factory = getFactory ();
	if (!m->factory)
		fail ("no factory");
	// The controller is the factory's second class.
	PClassInfo info;
	if (m->factory->getClassInfo (1, &info) != kResultOk)
		fail ("no controller class");
	void* obj = nullptr;
	if (m->factory->createInstance (info.cid, Vst::IEditController::iid, &obj) != kResultOk || !obj)
		fail ("no controller");
	m->controller = static_cast<Vst::IEditController*> (obj);
	if (m->controller->initialize (nullptr) != kResultOk)
		fail ("controller initialize");
	return m;
}

void openEditor (LoadedModule* m)
{
	m->editor = new EditorHost;
	if (!m->editor->open (m->controller))
		fail ("editor: " + m->editor->error ());
}

void closeEditor (LoadedModule* m)
{
	if (!m->editor)
		return;
	m->editor->close ();
	delete m->editor;
	m->editor = nullptr;
}

/** What a host's module object does when it goes: editor, controller and
    factory released, then ModuleExit (optional) and dlclose. */
void unload (LoadedModule*& m, bool callModuleExit)
{
	closeEditor (m);
	m->controller->terminate ();
	m->controller->release ();
	m->factory->release ();
	if (callModuleExit)
	{
		auto moduleExit = reinterpret_cast<bool (*) ()> (symbolOf (m->handle, kExitName));
		if (!moduleExit || !moduleExit ())
			fail (kExitName);
	}
	closeLibrary (m->handle);
	delete m;
	m = nullptr;
}

void hostStaticGoes ()
{
	if (module)
		unload (module, true);
}

} // namespace

int main (int argc, char** argv)
{
	if (argc != 3)
		fail ("usage: nq_exit_order SCENARIO BUNDLE_BINARY");
	const std::string scenario = argv[1];
	binary = argv[2];

	if (scenario == "exit-after-editor" || scenario == "exit-editor-attached")
	{
		// Registered before the module loads: runs after the module's own
		// exit-time destructors.
		std::atexit (hostStaticGoes);
		module = load ();
		openEditor (module);
		if (scenario == "exit-after-editor")
			closeEditor (module);
		else
			module->editor->pump (100);
		std::exit (0);
	}
	if (scenario == "exit-no-moduleexit")
	{
		module = load ();
		openEditor (module);
		closeEditor (module);
		module->controller->terminate ();
		module->controller->release ();
		module->factory->release ();
		module->controller = nullptr;
		module->factory = nullptr;
		std::exit (0);
	}
	if (scenario == "unload-cycles")
	{
		for (int i = 0; i < 5; ++i)
		{
			LoadedModule* m = load ();
			openEditor (m);
			unload (m, i < 3);
		}
		return 0;
	}
	fail ("unknown scenario " + scenario);
}
