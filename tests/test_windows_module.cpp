// The Windows module as Windows loads it: LoadLibraryW by full path, the entry
// counting in a fresh process, the instance handle recorded at load, and the
// resources folder of a bundle that lies in a user folder whose name is not ASCII.
#include "hostkit/module.h"
#include "plugids.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;
using namespace Steinberg;
using Steinberg::Vst::IComponent;

namespace
{

fs::path pathOf (const std::string& utf8)
{
	return fs::path (std::u8string (utf8.begin (), utf8.end ()));
}

std::string textOf (const fs::path& path)
{
	const std::u8string utf8 = path.u8string ();
	return std::string (utf8.begin (), utf8.end ());
}

fs::path fullPath (const fs::path& path)
{
	return fs::absolute (path).make_preferred ();
}

const fs::path kBundle = fullPath (NQ_BUNDLE_PATH);
const fs::path kModuleFile = kBundle / "Contents" / "x86_64-win" / "NQ_VELAROHall.vst3";
const fs::path kProbeFile = fullPath (NQ_PROBE_PATH);

/** A library loaded by full path with LoadLibraryW, freed when the test ends. */
struct Library
{
	HMODULE handle;
	explicit Library (const fs::path& file) : handle (LoadLibraryW (file.c_str ())) {}
	~Library ()
	{
		if (handle)
			FreeLibrary (handle);
	}
	template <typename Proc> Proc proc (const char* name) const
	{
		return reinterpret_cast<Proc> (reinterpret_cast<void*> (GetProcAddress (handle, name)));
	}
};

using EntryProc = bool (*) ();

struct EntryCall
{
	bool isInit; // InitDll, else ExitDll
	bool result;
	bool setsUp; // runs the module initialisation
};

// From a fresh load: one unmatched ExitDll, then nested pairs, then a new first InitDll.
constexpr EntryCall kEntrySequence[] = {
    {false, false, false}, // the counter goes below 0
    {true, true, false},   // back to 0: no initialisation
    {true, true, true},    // 0 to 1
    {true, true, false},   // 1 to 2
    {false, true, false},  // 2 to 1
    {false, true, false},  // back to 0
    {true, true, true},    // 0 to 1 again
    {false, true, false},  // back to 0
};

TEST (WindowsModule, ExportsCountInitAndExitCallsFromAFreshLoad)
{
	// Fresh: no earlier test of this process left the module loaded.
	ASSERT_EQ (GetModuleHandleW (L"NQ_VELAROHall.vst3"), nullptr);
	Library module (kModuleFile);
	ASSERT_NE (module.handle, nullptr) << textOf (kModuleFile);
	auto initDll = module.proc<EntryProc> ("InitDll");
	auto exitDll = module.proc<EntryProc> ("ExitDll");
	auto getFactory = module.proc<GetFactoryProc> ("GetPluginFactory");
	ASSERT_TRUE (initDll && exitDll && getFactory);

	// The factory does not wait for InitDll.
	IPluginFactory* factory = getFactory ();
	ASSERT_NE (factory, nullptr);
	EXPECT_EQ (factory->countClasses (), 2);
	factory->release ();

	int step = 0;
	for (const EntryCall& call : kEntrySequence)
	{
		SCOPED_TRACE (step++);
		EXPECT_EQ (call.isInit ? initDll () : exitDll (), call.result);
	}
}

TEST (WindowsModule, OnlyTheFirstInitDllSetsUpTheToolkitWithTheInstanceHandle)
{
	Library probe (kProbeFile);
	ASSERT_NE (probe.handle, nullptr) << textOf (kProbeFile);
	auto initDll = probe.proc<EntryProc> ("InitDll");
	auto exitDll = probe.proc<EntryProc> ("ExitDll");
	auto folder = probe.proc<const char* (*)()> ("nqProbeResourceFolder");
	auto instance = probe.proc<void* (*)()> ("nqProbeInstance");
	auto forget = probe.proc<void (*) ()> ("nqProbeForgetSetUp");
	ASSERT_TRUE (initDll && exitDll && folder && instance && forget);

	int step = 0;
	for (const EntryCall& call : kEntrySequence)
	{
		SCOPED_TRACE (step++);
		forget ();
		EXPECT_EQ (call.isInit ? initDll () : exitDll (), call.result);
		EXPECT_EQ (std::string (folder ()).empty (), !call.setsUp);
		EXPECT_EQ (instance (), call.setsUp ? static_cast<void*> (probe.handle) : nullptr);
	}
}

/** A user folder whose name Windows' ANSI code page cannot spell. */
class NonAsciiFolder : public testing::Test
{
protected:
	void SetUp () override
	{
		folder = fs::temp_directory_path () / u8"nq Jürgen Ωμέγα 日本語";
		folder += std::to_string (GetCurrentProcessId ());
		folder.make_preferred ();
		fs::remove_all (folder);
		ASSERT_TRUE (fs::create_directories (folder));
	}
	void TearDown () override
	{
		std::error_code ec;
		fs::remove_all (folder, ec);
	}
	fs::path folder;
};

TEST_F (NonAsciiFolder, FirstInitDllFindsTheBundlesResourcesFolder)
{
	const fs::path bundle = folder / "NQ_VELAROHall.vst3";
	const fs::path binary = bundle / "Contents" / "x86_64-win" / "NQ_VELAROHall.vst3";
	fs::create_directories (binary.parent_path ());
	fs::copy_file (kProbeFile, binary);
	fs::copy (kBundle / "Contents" / "Resources", bundle / "Contents" / "Resources");
	{
		Library probe (binary);
		ASSERT_NE (probe.handle, nullptr);
		auto initDll = probe.proc<EntryProc> ("InitDll");
		auto exitDll = probe.proc<EntryProc> ("ExitDll");
		auto folderOf = probe.proc<const char* (*)()> ("nqProbeResourceFolder");
		ASSERT_TRUE (initDll && exitDll && folderOf);

		ASSERT_TRUE (initDll ());
		const std::string resources = folderOf ();
		EXPECT_EQ (resources, textOf (bundle / "Contents" / "Resources"));
		EXPECT_TRUE (fs::is_regular_file (pathOf (resources) / "plug.uidesc")) << resources;
		EXPECT_TRUE (exitDll ());
	}
}

TEST_F (NonAsciiFolder, HostLoadsTheBundleAndCreatesTheProcessor)
{
	const fs::path bundle = folder / "NQ_VELAROHall.vst3";
	fs::copy (kBundle, bundle, fs::copy_options::recursive);

	hostkit::Module module;
	ASSERT_TRUE (module.load (textOf (bundle))) << module.error ();
	IComponent* component = nullptr;
	ASSERT_EQ (module.factory ()->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
	                                              reinterpret_cast<void**> (&component)),
	           kResultOk);
	EXPECT_EQ (component->initialize (nullptr), kResultOk);
	EXPECT_EQ (component->terminate (), kResultOk);
	component->release ();
}

} // namespace
