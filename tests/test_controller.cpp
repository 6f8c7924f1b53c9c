// The edit controller: set-up, following the processor's state, and the
// built bundle's controller as a host drives it.
#include "hostkit/module.h"
#include "panel/panelsettings.h"
#include "plugcontroller.h"
#include "plugparamtable.h"
#include "plugprocessor.h"
#include "plugstate.h"
#include "vstgui/lib/vstguiinit.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// A signed copy of the count, so loops over int32 ids compare signed with signed. Ids run from 0,
// Bypass, to 8, and parameter id has its value in normValue[id - 1].
constexpr int32 kParamCount = NQ::kNumParams;

using Bytes = std::vector<uint8_t>;
using Values = std::array<double, NQ::kNumParams>;

// Goes through the plug-in's own writer and copies the bytes out, because the stream's buffer ends
// with this function. The check is an EXPECT since ASSERT would need a function that returns void.
Bytes stateBytes (const NQ::PlugState& record)
{
	MemoryStream stream;
	EXPECT_EQ (NQ::writeState (&stream, record), kResultOk);
	return Bytes (stream.getData (), stream.getData () + stream.getSize ());
}

IPtr<MemoryStream> streamOf (const Bytes& bytes)
{
	auto stream = owned (new MemoryStream);
	int32 written = 0;
	// The stream's write takes a pointer to non-const data though it just reads from it, hence the
	// cast.
	stream->write (const_cast<uint8_t*> (bytes.data ()), static_cast<int32> (bytes.size ()), &written);
	// Writing leaves the position at the end; without going back to the start a reader would find
	// no bytes left.
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	return stream;
}

/** A record whose every field differs from a new processor's. */
NQ::PlugState distinctRecord ()
{
	NQ::PlugState record;
	record.bypass = true;
	// Index 0 gets 0.05, index 1 gets 0.15 and index 7, the value of parameter 8, gets 0.75, so
	// two parameters swapped in a restore would show.
	for (int i = 0; i < NQ::PlugState::kNumValues; ++i)
		record.normValue[i] = 0.05 + 0.1 * i;
	return record;
}

/** Counts what the controller reports to the host as edits. */
class EditCounter : public FObject, public IComponentHandler
{
public:
	int edits{0};
	tresult PLUGIN_API beginEdit (ParamID) SMTG_OVERRIDE { return count (); }
	tresult PLUGIN_API performEdit (ParamID, ParamValue) SMTG_OVERRIDE { return count (); }
	tresult PLUGIN_API endEdit (ParamID) SMTG_OVERRIDE { return count (); }
	tresult PLUGIN_API restartComponent (int32) SMTG_OVERRIDE { return count (); }

	// These macros make queryInterface answer for IComponentHandler and pass the reference
	// counting on to FObject.
	OBJ_METHODS (EditCounter, FObject)
	REFCOUNT_METHODS (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (IComponentHandler)
	END_DEFINE_INTERFACES (FObject)

private:
	// One shared counter for the four callbacks: a full gesture of begin, perform and end adds
	// three, a restart request adds one. A test that expects 0 therefore excludes them together.
	tresult count ()
	{
		++edits;
		return kResultOk;
	}
};

// Gives each test a fresh initialized controller. The pointer holds the one reference that new
// gave it, which TearDown gives back.
class ControllerTest : public testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_EQ (controller->initialize (hostContext), kResultOk);
		// No user presets: the machine's own would be no part of the test.
		controller->setPresetFolders ({});
	}
	void TearDown () override
	{
		// Terminate comes first, while the object still surely exists; release may delete it.
		controller->terminate ();
		controller->release ();
	}

	Values values ()
	{
		Values v{};
		for (int32 id = 0; id < kParamCount; ++id)
			v[static_cast<size_t> (id)] = controller->getParamNormalized (id);
		return v;
	}
	// Used before a restore to put the same known value everywhere, so that a parameter the
	// restore skips or wrongly touches can be told apart.
	void setAll (double normalized)
	{
		for (int32 id = 0; id < kParamCount; ++id)
			controller->setParamNormalized (id, normalized);
	}
	tresult restore (const Bytes& bytes) { return controller->setComponentState (streamOf (bytes)); }

	IPtr<FObject> hostContext{owned (new FObject)};
	NQ::PlugController* controller{new NQ::PlugController};
};

TEST_F (ControllerTest, FollowsTheProcessorsOwnState)
{
	auto* processor = new NQ::PlugProcessor;
	ASSERT_EQ (processor->initialize (nullptr), kResultOk);
	MemoryStream saved;
	ASSERT_EQ (processor->getState (&saved), kResultOk);
	processor->terminate ();
	processor->release ();
	const Bytes bytes (saved.getData (), saved.getData () + saved.getSize ());
	// The bytes are read through getData, which does not depend on the stream's position, so no
	// seek is needed here. The fixed size guards the layout that saved projects rely on.
	ASSERT_EQ (bytes.size (), 140u);

	setAll (0.3);
	ASSERT_EQ (restore (bytes), kResultOk);
	NQ::PlugState written;
	// The expected values come from reading the same bytes with readState, so the test holds
	// whatever a new processor's start values are.
	ASSERT_EQ (NQ::readState (streamOf (bytes), written), kResultOk);
	const Values v = values ();
	EXPECT_EQ (v[NQ::kBypassId], 0.0);
	for (int32 id = NQ::kLevelId; id < kParamCount; ++id)
		EXPECT_EQ (v[static_cast<size_t> (id)], written.normValue[id - 1]) << id;
}

TEST_F (ControllerTest, RestoredFieldsAreReadAsTheProcessorReadsThemAndClamped)
{
	// bypassField is the raw integer put into the stream. The cases pin down the rule that a value
	// above zero means on: 1 and 2 give 1.0, 0 and -1 give 0.0.
	struct Case
	{
		int32 bypassField;
		double level, mix;
		double expectedBypass, expectedMix;
	} const cases[] = {
	    {1, 0.75, 0.5, 1.0, 0.5},
	    {2, 0.75, 0.5, 1.0, 0.5},
	    {-1, 0.75, 0.5, 0.0, 0.5},
	    {0, 0.75, 1.5, 0.0, 1.0},
	    {0, 0.75, -0.25, 0.0, 0.0},
	    // Not a number shows as the start value, as the processor plays it.
	    {0, 0.75, std::numeric_limits<double>::quiet_NaN (), 0.0, 0.5},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.bypassField << " " << c.mix);
		NQ::PlugState record = NQ::PlugState::startValues ();
		record.normValue[NQ::kLevelId - 1] = c.level;
		record.normValue[NQ::kMixId - 1] = c.mix;
		Bytes bytes = stateBytes (record);
		// The record's bypass is a bool and could not carry 2 or -1, so the four bytes at offset 8
		// are overwritten after writing.
		std::memcpy (bytes.data () + 8, &c.bypassField, 4); // little-endian host
		setAll (0.3);
		ASSERT_EQ (restore (bytes), kResultOk);
		EXPECT_EQ (controller->getParamNormalized (NQ::kBypassId), c.expectedBypass);
		EXPECT_EQ (controller->getParamNormalized (NQ::kLevelId), c.level);
		EXPECT_EQ (controller->getParamNormalized (NQ::kMixId), c.expectedMix);
		String128 shown{};
		controller->getParamStringByValue (NQ::kLevelId, controller->getParamNormalized (NQ::kLevelId),
		                                   shown);
		// A normalized level of 0.75 is 0 dB, so the text also shows that the restored value goes
		// through the parameter's own scale.
		EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (shown)), u"0.00");
	}
}

TEST_F (ControllerTest, ShortStreamChangesNothing)
{
	const Bytes full = stateBytes (distinctRecord ());
	setAll (0.3);
	const Values before = values ();
	// Byte 8 is where the bypass field starts and 12 is where it ends; 139 is one byte short of
	// the full 140. A reader that applied fields as it went would change Bypass at 12 already.
	for (size_t length : {size_t (0), size_t (8), size_t (12), size_t (139)})
	{
		SCOPED_TRACE (length);
		EXPECT_EQ (restore (Bytes (full.begin (), full.begin () + static_cast<long> (length))), kResultFalse);
		EXPECT_EQ (values (), before);
	}
	// A missing stream is answered like a short one, with kResultFalse and the values untouched.
	EXPECT_EQ (controller->setComponentState (nullptr), kResultFalse);
	EXPECT_EQ (values (), before);
}

TEST_F (ControllerTest, LongerStreamIsAcceptedUpToItsStateBytes)
{
	const NQ::PlugState record = distinctRecord ();
	Bytes bytes = stateBytes (record);
	// One byte more than the 140 of a state. It must be neither an error nor taken into a value.
	bytes.push_back (0xFF);
	ASSERT_EQ (bytes.size (), 141u);
	setAll (0.3);
	ASSERT_EQ (restore (bytes), kResultOk);
	const Values v = values ();
	EXPECT_EQ (v[NQ::kBypassId], 1.0);
	for (int32 id = NQ::kLevelId; id < kParamCount; ++id)
		EXPECT_EQ (v[static_cast<size_t> (id)], record.normValue[id - 1]) << id;
}

TEST_F (ControllerTest, RestoreReportsNoEditsToTheHost)
{
	auto counter = owned (new EditCounter);
	ASSERT_EQ (controller->setComponentHandler (counter), kResultTrue);
	ASSERT_EQ (restore (stateBytes (distinctRecord ())), kResultOk);
	EXPECT_EQ (controller->getParamNormalized (NQ::kBypassId), 1.0);
	// A restore that reported edits would have the host record changes the user did not make.
	EXPECT_EQ (counter->edits, 0);
}

TEST_F (ControllerTest, SecondInitializeAddsNothingAndStillSucceeds)
{
	EXPECT_EQ (controller->initialize (hostContext), kResultOk);
	EXPECT_EQ (controller->getParameterCount (), 9);

	// Without a host context the base does not refuse a second initialize.
	auto* bare = new NQ::PlugController;
	// Walks one controller through its life: two initializes give nine parameters and not
	// eighteen, terminate empties the list, and another initialize fills it again.
	EXPECT_EQ (bare->initialize (nullptr), kResultOk);
	EXPECT_EQ (bare->initialize (nullptr), kResultOk);
	EXPECT_EQ (bare->getParameterCount (), 9);
	bare->terminate ();
	EXPECT_EQ (bare->getParameterCount (), 0);
	EXPECT_EQ (bare->initialize (nullptr), kResultOk);
	EXPECT_EQ (bare->getParameterCount (), 9);
	for (int32 i = 0; i < 9; ++i)
	{
		ParameterInfo info{};
		ASSERT_EQ (bare->getParameterInfo (i, info), kResultTrue);
		// Index and id agree, so the list was rebuilt in its order and not just to the right
		// length.
		EXPECT_EQ (info.id, static_cast<ParamID> (i));
	}
	bare->terminate ();
	bare->release ();
}

//------------------------------------------------------------------------
// The controller's own state: the panel's settings, never the sound's.

Bytes bytesOf (MemoryStream& stream)
{
	const auto* data = reinterpret_cast<const uint8_t*> (stream.getData ());
	return Bytes (data, data + stream.getSize ());
}

TEST_F (ControllerTest, PanelSettingsTravelInTheControllersOwnState)
{
	// createView builds the panel from the description in this folder, so it has to be set before
	// the first view is made.
	VSTGUI::setResourceFolder (std::string (NQ_BUNDLE_PATH) + "/Contents/Resources");
	controller->setKeepMix (true);
	auto* view = controller->createView ("editor");
	ASSERT_NE (view, nullptr);
	auto* editor = dynamic_cast<VSTGUI::VST3Editor*> (view);
	ASSERT_TRUE (editor->setZoomFactor (1.5));
	// The view goes before the state is saved: the zoom must by then be held by the controller,
	// not by the editor.
	view->release ();
	MemoryStream saved;
	ASSERT_EQ (controller->getState (&saved), kResultOk);
	// 4 bytes each for the mark, the version and the flags, 8 for the zoom, then 8 values of 8
	// bytes and a 4-byte name length of 0: 20 + 64 + 4 = 88.
	EXPECT_EQ (saved.getSize (), 88) << "version 2, no preset loaded yet";

	// A second instance, as a project reopens: the panel comes back as it was.
	IPtr<NQ::PlugController> other = Steinberg::owned (new NQ::PlugController);
	ASSERT_EQ (other->initialize (nullptr), kResultOk);
	ASSERT_EQ (other->setState (streamOf (bytesOf (saved))), kResultOk);
	EXPECT_TRUE (other->panelSettings ().keepMix);
	EXPECT_EQ (other->panelSettings ().editorZoom, 1.5);
	auto* reopened = other->createView ("editor");
	ASSERT_NE (reopened, nullptr);
	ViewRect size;
	ASSERT_EQ (reopened->getSize (&size), kResultTrue);
	// The design size of 660 by 440 at the restored zoom of 1.5.
	EXPECT_EQ (size.getWidth (), 990);
	EXPECT_EQ (size.getHeight (), 660);
	reopened->release ();
	other->terminate ();
}

// A project saved after a preset was loaded and then changed reopens with
// that preset's name, changed, whichever the host restores first.
TEST_F (ControllerTest, APresetLoadedAndChangedReopensAsThatPresetChanged)
{
	const auto& factory = controller->availablePresets ();
	const auto small = std::find_if (factory.begin (), factory.end (),
	                                 [] (const NQ::PresetEntry& e) { return e.name == "Small Hall"; });
	ASSERT_NE (small, factory.end ());
	std::string why;
	ASSERT_TRUE (controller->loadPreset (*small, why)) << why;
	EXPECT_EQ (controller->presetStatus ().name, "Small Hall");
	controller->setParamNormalized (NQ::kMixId, 0.9);
	EXPECT_TRUE (controller->presetStatus ().modified);

	// The panel's state carries the preset's name and sound, the processor's state the values as
	// changed. Comparing the two is what lets a reopened controller say "modified".
	MemoryStream panel;
	ASSERT_EQ (controller->getState (&panel), kResultOk);
	NQ::PlugState sound = small->state;
	sound.normValue[NQ::kMixId - 1] = 0.9;
	for (bool panelFirst : {true, false})
	{
		SCOPED_TRACE (panelFirst ? "panel state first" : "processor state first");
		IPtr<NQ::PlugController> other = Steinberg::owned (new NQ::PlugController);
		ASSERT_EQ (other->initialize (nullptr), kResultOk);
		other->setPresetFolders ({});
		// A lambda returning void, because ASSERT leaves the function it stands in; both orders
		// below share it.
		const auto restorePanel = [&]
		{ ASSERT_EQ (other->setState (streamOf (bytesOf (panel))), kResultOk); };
		if (panelFirst)
			restorePanel ();
		ASSERT_EQ (other->setComponentState (streamOf (stateBytes (sound))), kResultOk);
		if (!panelFirst)
			restorePanel ();
		const auto status = other->presetStatus ();
		EXPECT_EQ (status.name, "Small Hall");
		EXPECT_TRUE (status.modified);
		// Mix back where the preset has it: the preset itself again.
		other->setParamNormalized (NQ::kMixId, small->state.normValue[NQ::kMixId - 1]);
		EXPECT_FALSE (other->presetStatus ().modified);
		other->terminate ();
	}
}

// A preset's name read from a file has no length limit; the state keeps
// what fits, still UTF-8, and reads back.
TEST_F (ControllerTest, AVeryLongPresetNameIsCutWhereItStaysUtf8)
{
	NQ::PanelSettings settings;
	settings.keepMix = true;
	settings.presetName = "x";
	for (int i = 0; i < 600; ++i)
		settings.presetName += "\xC3\xA9"; // é, two bytes each: byte 1024 is in the middle of one
	MemoryStream saved;
	ASSERT_EQ (NQ::writePanelSettings (&saved, settings), kResultOk);
	saved.seek (0, IBStream::kIBSeekSet, nullptr);
	NQ::PanelSettings read;
	ASSERT_EQ (NQ::readPanelSettings (&saved, read), kResultOk);
	EXPECT_TRUE (read.keepMix);
	// The text is 1 + 600 * 2 = 1201 bytes. A cut at 1024 would split a character, so 1 + 511 * 2
	// = 1023 bytes remain.
	EXPECT_EQ (read.presetName, settings.presetName.substr (0, 1023));
}

TEST_F (ControllerTest, PanelSettingsOfTheFirstVersionStillRead)
{
	Bytes v1 (std::begin ("NQPN"), std::begin ("NQPN") + 4);
	const int32_t version = 1, flags = 1;
	const double zoom = 2.0;
	// Appends the raw bytes of a value in the host's own byte order: 4 + 4 + 4 + 8 gives the 20
	// bytes checked below.
	const auto put = [&v1] (const void* p, size_t n)
	{ v1.insert (v1.end (), static_cast<const uint8_t*> (p), static_cast<const uint8_t*> (p) + n); };
	put (&version, 4);
	put (&flags, 4);
	put (&zoom, 8);
	ASSERT_EQ (v1.size (), 20u);
	ASSERT_EQ (controller->setState (streamOf (v1)), kResultOk);
	EXPECT_TRUE (controller->panelSettings ().keepMix);
	EXPECT_EQ (controller->panelSettings ().editorZoom, 2.0);
	EXPECT_EQ (controller->panelSettings ().presetName, "");
	EXPECT_EQ (controller->presetStatus ().name, "Default");
}

// The expected result is part of the case, since an empty state is accepted and the damaged ones
// are refused.
struct DamagedPanelState
{
	const char* what;
	Bytes bytes;
	tresult result;
};
// GoogleTest finds this by the argument's type and prints the label in place of the struct's raw
// bytes.
void PrintTo (const DamagedPanelState& c, std::ostream* os)
{
	*os << c.what;
}

Bytes panelBytes (const char* magic, int32_t version, int32_t flags, double zoom)
{
	Bytes b (magic, magic + 4);
	const auto put = [&b] (const void* p, size_t n)
	{ b.insert (b.end (), static_cast<const uint8_t*> (p), static_cast<const uint8_t*> (p) + n); };
	put (&version, 4);
	put (&flags, 4);
	put (&zoom, 8);
	return b;
}

// Meant for cutting: n must not exceed the size, or resize would add zero bytes.
Bytes firstBytes (Bytes b, size_t n)
{
	b.resize (n);
	return b;
}

/** Version 2: the first version's fields, then a preset's sound and name. */
Bytes panelBytesV2 (double sound, int32_t nameBytes, const std::string& name)
{
	// nameBytes is written as given and not taken from name, so a case can announce a length that
	// its bytes do not have.
	Bytes b = panelBytes ("NQPN", 2, 0, 1.0);
	const auto put = [&b] (const void* p, size_t n)
	{ b.insert (b.end (), static_cast<const uint8_t*> (p), static_cast<const uint8_t*> (p) + n); };
	for (int i = 0; i < NQ::kNumEngineParams; ++i)
		put (&sound, 8);
	put (&nameBytes, 4);
	put (name.data (), name.size ());
	return b;
}

class ControllerPanelState : public ControllerTest, public ::testing::WithParamInterface<DamagedPanelState>
{
};

TEST_P (ControllerPanelState, AnythingButItsOwnSettingsGivesTheDefaults)
{
	// Moves a setting off its default first; otherwise a refused state that left the old settings
	// in place would pass as "the defaults".
	controller->setKeepMix (true);
	const Values before = values ();
	EXPECT_EQ (controller->setState (streamOf (GetParam ().bytes)), GetParam ().result);
	EXPECT_EQ (controller->panelSettings (), NQ::PanelSettings{});
	EXPECT_EQ (values (), before) << "the sound's parameters are not the panel's";
}

// The cut at 12 bytes keeps mark, version and flags but loses the zoom. The short name announces
// 10 bytes and brings 5. In the name that is not UTF-8, the first byte promises a second one that
// "(" cannot be.
INSTANTIATE_TEST_SUITE_P (
    Damaged, ControllerPanelState,
    ::testing::Values (
        DamagedPanelState{"nothing saved", {}, kResultOk},
        DamagedPanelState{"cut short", firstBytes (panelBytes ("NQPN", 1, 1, 1.5), 12), kResultFalse},
        DamagedPanelState{"another plug-in's", panelBytes ("XXXX", 1, 1, 1.5), kResultFalse},
        DamagedPanelState{"a later version", panelBytes ("NQPN", 3, 1, 1.5), kResultFalse},
        DamagedPanelState{"version 2 without its preset", panelBytes ("NQPN", 2, 1, 1.5), kResultFalse},
        DamagedPanelState{"a name cut short", panelBytesV2 (0.5, 10, "Small"), kResultFalse},
        DamagedPanelState{"a name of negative length", panelBytesV2 (0.5, -1, ""), kResultFalse},
        DamagedPanelState{"a name that is not UTF-8", panelBytesV2 (0.5, 2, "\xC3("), kResultFalse},
        DamagedPanelState{"a sound out of range", panelBytesV2 (1.5, 5, "Small"), kResultFalse},
        DamagedPanelState{"a zoom that is not a number", panelBytes ("NQPN", 1, 1, std::nan ("")),
                          kResultFalse},
        DamagedPanelState{"a zoom out of reach", panelBytes ("NQPN", 1, 1, 100.), kResultFalse},
        DamagedPanelState{"the processor's state", stateBytes (distinctRecord ()), kResultFalse}));

// The built bundle, driven as a host drives it: the processor restores a project,
// its state goes to the controller, and the host lists the controller's parameters.
TEST (ControllerBundleTest, HostSeesTheNineParametersAfterTheProcessorsState)
{
	// Declared first so that it is destroyed last: the component and the controller run code that
	// lives in this module.
	hostkit::Module module;
	ASSERT_TRUE (module.load (NQ_BUNDLE_PATH)) << module.error ();
	IPluginFactory* factory = module.factory ();

	IComponent* component = nullptr;
	ASSERT_EQ (factory->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
	                                    reinterpret_cast<void**> (&component)),
	           kResultOk);
	ASSERT_EQ (component->initialize (nullptr), kResultOk);
	// The controller's class is asked of the component, as a host does, so the link between the
	// two classes is tested as well.
	TUID controllerCid;
	ASSERT_EQ (component->getControllerClassId (controllerCid), kResultOk);
	IEditController* controller = nullptr;
	ASSERT_EQ (
	    factory->createInstance (controllerCid, IEditController::iid, reinterpret_cast<void**> (&controller)),
	    kResultOk);
	ASSERT_EQ (controller->initialize (nullptr), kResultOk);

	const NQ::PlugState project = distinctRecord ();
	ASSERT_EQ (component->setState (streamOf (stateBytes (project))), kResultOk);
	MemoryStream saved;
	ASSERT_EQ (component->getState (&saved), kResultOk);
	// getState left the position behind the bytes it wrote; the controller reads from where the
	// stream stands.
	saved.seek (0, IBStream::kIBSeekSet, nullptr);
	EXPECT_EQ (controller->setComponentState (&saved), kResultOk);

	ASSERT_EQ (controller->getParameterCount (), 9);
	for (int32 i = 0; i < 9; ++i)
	{
		SCOPED_TRACE (i);
		const NQ::ParamDef& def = NQ::kParamTable[static_cast<size_t> (i)];
		const bool isBypass = def.law == NQ::ParamLaw::Toggle;
		ParameterInfo info{};
		ASSERT_EQ (controller->getParameterInfo (i, info), kResultTrue);
		EXPECT_EQ (info.id, static_cast<ParamID> (i));
		EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (info.title)), def.title);
		EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (info.units)), def.units);
		// 0x1 is the flag for automatable and 0x10000 the one that marks the bypass parameter, so
		// Bypass has both. One step makes it a switch; 0 steps means continuous.
		EXPECT_EQ (info.flags, isBypass ? 0x10001 : 0x1);
		EXPECT_EQ (info.stepCount, isBypass ? 1 : 0);
		EXPECT_NEAR (info.defaultNormalizedValue, def.startNorm, 5e-7);
		// Compared exactly: the doubles pass from the record through the processor and its saved
		// state to the controller without rounding.
		EXPECT_EQ (controller->getParamNormalized (info.id), isBypass ? 1.0 : project.normValue[i - 1]);
	}

	controller->terminate ();
	controller->release ();
	component->terminate ();
	component->release ();
}

} // namespace
