/*
 * Turns a bundle or binary path into an open library with a live factory, and takes it down again.
 * Loading picks the platform's binary, opens it, calls the entry function if one is exported, then
 * asks GetPluginFactory for the factory. Unloading runs those steps backwards. Both work on the
 * same handle, factory pointer and flag for a successful entry.
 */
#include "module.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostkit
{

namespace fs = std::filesystem;

namespace
{
// Paths travel as UTF-8 on every platform; Windows would otherwise read a
// narrow path in the ANSI code page and lose a user folder's non-ASCII letters.
fs::path pathOf (const std::string& utf8)
{
	return fs::path (std::u8string (utf8.begin (), utf8.end ()));
}
std::string textOf (const fs::path& path)
{
	const std::u8string utf8 = path.u8string ();
	return std::string (utf8.begin (), utf8.end ());
}
} // namespace

// The binary carries the bundle's stem: on Linux, Foo.vst3 gives
// Foo.vst3/Contents/x86_64-linux/Foo.so. Nothing here checks that the file exists; load does.
std::string Module::binaryInBundle (const std::string& bundlePath)
{
	const fs::path bundle = pathOf (bundlePath);
	fs::path file = bundle.stem ();
#if defined(_WIN32)
	file += ".vst3";
	return textOf (bundle / "Contents" / "x86_64-win" / file);
#else
	file += ".so";
	return textOf (bundle / "Contents" / "x86_64-linux" / file);
#endif
}

bool Module::load (const std::string& path)
{
	// An earlier module must go first, because its handle and factory are overwritten below.
	unload ();
	std::error_code ec;
	binary = fs::is_directory (pathOf (path), ec) ? binaryInBundle (path) : path;
	if (!fs::exists (pathOf (binary), ec))
	{
		lastError = "no plug-in binary at " + binary;
		return false;
	}
#if defined(_WIN32)
	// A full path, so that the library search order cannot substitute another file.
	const std::wstring wide = fs::absolute (pathOf (binary), ec).make_preferred ().wstring ();
	handle = LoadLibraryW (wide.c_str ());
	if (!handle)
	{
		lastError = "LoadLibraryW failed for " + binary;
		return false;
	}
	using InitProc = bool (*) ();
	if (auto init = reinterpret_cast<InitProc> (symbol ("InitDll")))
		entered = init ();
#else
	// RTLD_NOW makes an unresolved symbol fail here and not at some later call; RTLD_LOCAL keeps
	// the module's symbols out of the lookup for libraries loaded after it.
	handle = dlopen (binary.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!handle)
	{
		const char* e = dlerror ();
		lastError = e ? e : "dlopen failed";
		return false;
	}
	using EntryProc = bool (*) (void*);
	if (auto entry = reinterpret_cast<EntryProc> (symbol ("ModuleEntry")))
		entered = entry (handle);
#endif
	auto getFactory = reinterpret_cast<GetFactoryProc> (symbol ("GetPluginFactory"));
	if (!getFactory)
	{
		lastError = "the module exports no GetPluginFactory";
		unload ();
		return false;
	}
	factoryPtr = getFactory ();
	if (!factoryPtr)
	{
		lastError = "GetPluginFactory returned no factory";
		unload ();
		return false;
	}
	return true;
}

void* Module::symbol (const char* name) const
{
	if (!handle)
		return nullptr;
#if defined(_WIN32)
	return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name));
#else
	return dlsym (handle, name);
#endif
}

void Module::unload ()
{
	// The factory's code lives in the library, so its reference is given back before the exit
	// function runs and the library closes.
	if (factoryPtr)
		factoryPtr->release ();
	factoryPtr = nullptr;
	// The exit function pairs with a successful entry: if the entry was missing or returned false,
	// it is not called.
	if (handle && entered)
	{
		using ExitProc = bool (*) ();
#if defined(_WIN32)
		if (auto exitProc = reinterpret_cast<ExitProc> (symbol ("ExitDll")))
#else
		if (auto exitProc = reinterpret_cast<ExitProc> (symbol ("ModuleExit")))
#endif
			exitProc ();
	}
	entered = false;
	if (handle)
	{
#if defined(_WIN32)
		FreeLibrary (static_cast<HMODULE> (handle));
#else
		dlclose (handle);
#endif
	}
	handle = nullptr;
}

} // namespace hostkit
