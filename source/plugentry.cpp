//------------------------------------------------------------------------
// Module entry and class factory.
//------------------------------------------------------------------------
#include "plugcontroller.h"
#include "plugids.h"
#include "plugprocessor.h"
#include "version.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/main/moduleinit.h"
#include "public.sdk/source/main/pluginfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <string>

#if SMTG_OS_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace Steinberg;

namespace
{

/** The bundle's resources folder: the library's path without its file name
    and architecture folder, then Resources. */
std::string bundleResourcesFolder ()
{
#if SMTG_OS_WINDOWS
	// Sized for the longest path Windows allows, about 32,767 characters. The call returns the
	// length written, or 0 on failure, and the string is cut to that.
	std::wstring path (32768, L'\0');
	const DWORD len = GetModuleFileNameW (static_cast<HMODULE> (moduleHandle), path.data (),
	                                      static_cast<DWORD> (path.size ()));
	path.resize (len);
	// The first pass drops the file name, the second the architecture folder:
	// Contents\x86_64-win\a.vst3 becomes Contents\x86_64-win, then Contents.
	for (int i = 0; i < 2; ++i)
	{
		const auto cut = path.find_last_of (L"\\/");
		// Without a separator the path becomes empty; resizing to npos would throw.
		path.resize (cut == std::wstring::npos ? 0 : cut);
	}
	path += L"\\Resources";
	// This first call only measures. The length is passed explicitly, so no terminator is counted
	// and the string gets exactly the bytes of the text.
	const int bytes = WideCharToMultiByte (CP_UTF8, 0, path.c_str (), static_cast<int> (path.size ()),
	                                       nullptr, 0, nullptr, nullptr);
	std::string utf8 (static_cast<size_t> (bytes > 0 ? bytes : 0), '\0');
	if (bytes > 0)
		WideCharToMultiByte (CP_UTF8, 0, path.c_str (), static_cast<int> (path.size ()), utf8.data (), bytes,
		                     nullptr, nullptr);
	return utf8;
#else
	Dl_info info{};
	// The address of a function in this library makes dladdr report this library's path, not the
	// host program's.
	if (!dladdr (reinterpret_cast<void*> (&bundleResourcesFolder), &info) || !info.dli_fname)
		return {};
	std::string path (info.dli_fname);
	for (int i = 0; i < 2; ++i)
	{
		const auto cut = path.find_last_of ('/');
		path.resize (cut == std::string::npos ? 0 : cut);
	}
	return path + "/Resources";
#endif
}

const PFactoryInfo& factoryInfo ()
{
	// Built on the first call and kept until the module unloads, so the returned reference stays
	// valid.
	static const PFactoryInfo info (NQ_VENDOR, NQ_VENDOR_URL, NQ_VENDOR_EMAIL, PFactoryInfo::kUnicode);
	return info;
}

const PClassInfo2& processorClassInfo ()
{
	static const PClassInfo2 info (NQ::kPlugProcessorUID.toTUID (), PClassInfo::kManyInstances,
	                               kVstAudioEffectClass, NQ_PLUGIN_NAME, Vst::kDistributable, "Fx|Reverb", "",
	                               NQ_CLASS_VERSION, NQ_SDK_VERSION);
	return info;
}

const PClassInfo2& controllerClassInfo ()
{
	// The category differs from the processor's, which is how a host tells an edit controller from
	// an audio effect.
	static const PClassInfo2 info (NQ::kPlugControllerUID.toTUID (), PClassInfo::kManyInstances,
	                               kVstComponentControllerClass, NQ_CONTROLLER_NAME, 0, "", "",
	                               NQ_CLASS_VERSION, NQ_SDK_VERSION);
	return info;
}

} // namespace

bool InitModule ()
{
	VSTGUI::init (moduleHandle);
	// Set while the module loads, before a host can create a controller and open its editor.
	VSTGUI::setResourceFolder (bundleResourcesFolder ());
	return true;
}

bool DeinitModule ()
{
	// Nothing of our own to undo; the toolkit releases what it registered with the system.
	VSTGUI::exit ();
	return true;
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory ()
{
	// One factory serves the whole module. Later callers share it and each gets a reference of
	// their own to release; the first caller takes the one the new object starts with.
	if (gPluginFactory)
	{
		gPluginFactory->addRef ();
		return gPluginFactory;
	}
	gPluginFactory = new CPluginFactory (factoryInfo ());
	// Each class description is paired with the function that creates its instances, so the two
	// must match.
	gPluginFactory->registerClass (&processorClassInfo (), NQ::PlugProcessor::createInstance);
	gPluginFactory->registerClass (&controllerClassInfo (), NQ::PlugController::createInstance);
	return gPluginFactory;
}
