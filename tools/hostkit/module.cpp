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

std::string Module::binaryInBundle (const std::string& bundlePath)
{
	const fs::path bundle (bundlePath);
	const std::string stem = bundle.stem ().string ();
#if defined(_WIN32)
	return (bundle / "Contents" / "x86_64-win" / (stem + ".vst3")).string ();
#else
	return (bundle / "Contents" / "x86_64-linux" / (stem + ".so")).string ();
#endif
}

bool Module::load (const std::string& path)
{
	unload ();
	std::error_code ec;
	binary = fs::is_directory (path, ec) ? binaryInBundle (path) : path;
	if (!fs::exists (binary, ec))
	{
		lastError = "no plug-in binary at " + binary;
		return false;
	}
#if defined(_WIN32)
	const std::wstring wide = fs::path (binary).wstring ();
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
	if (factoryPtr)
		factoryPtr->release ();
	factoryPtr = nullptr;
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
