// The built bundle as a host sees it: entry points, factory and classes.
#include "hostkit/module.h"
#include "plugids.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// Each test gets a fresh fixture, so the bundle is loaded anew per test. A failed ASSERT in SetUp
// makes googletest skip the test body, which is why the tests use module.factory () without
// checking it first.
class BundleTest : public testing::Test
{
protected:
	void SetUp () override { ASSERT_TRUE (module.load (NQ_BUNDLE_PATH)) << module.error (); }
	hostkit::Module module;
};

TEST_F (BundleTest, FactoryIsOneObjectHandingOutOneReferencePerCall)
{
	using GetFactory = IPluginFactory* (*)();
	auto get = reinterpret_cast<GetFactory> (module.symbol ("GetPluginFactory"));
	ASSERT_NE (get, nullptr);
	IPluginFactory* a = get ();
	IPluginFactory* b = get ();
	// Comparing with module.factory () must not add a reference, or the count of 4 below would no
	// longer hold.
	EXPECT_EQ (a, module.factory ());
	EXPECT_EQ (a, b);
	// The module's own reference plus the two just handed out.
	EXPECT_EQ (a->addRef (), 4u);
	EXPECT_EQ (a->release (), 3u);
	// a and b are the same object, so these two calls give back the two references from get () and
	// the count falls from 3 to 1, the module's own.
	a->release ();
	b->release ();
}

TEST_F (BundleTest, FactoryInformation)
{
	PFactoryInfo info;
	ASSERT_EQ (module.factory ()->getFactoryInfo (&info), kResultOk);
	EXPECT_STREQ (info.vendor, "MERLOQ Soft");
	EXPECT_EQ (info.flags, 16);
	// Only the scheme is compared, 7 and 8 characters, so the address behind it may change freely.
	EXPECT_EQ (std::strncmp (info.email, "mailto:", 7), 0);
	EXPECT_EQ (std::strncmp (info.url, "https://", 8), 0);
}

TEST_F (BundleTest, TwoClassesProcessorFirst)
{
	// FUnknownPtr asks the factory for the interface and stays null if it is not offered, hence
	// the assertions before either pointer is used.
	FUnknownPtr<IPluginFactory2> f2 (module.factory ());
	FUnknownPtr<IPluginFactory3> f3 (module.factory ());
	ASSERT_TRUE (f2);
	ASSERT_TRUE (f3);
	ASSERT_EQ (module.factory ()->countClasses (), 2);

	// The position in this array is the class index asked of the factory, so the order of the rows
	// is part of the test.
	struct Expected
	{
		FUID cid;
		const char* category;
		const char* name;
		uint32 flags;
		const char* sub;
	} expected[] = {
	    {NQ::kPlugProcessorUID, "Audio Module Class", "nq VELARO Hall", 1u, "Fx|Reverb"},
	    {NQ::kPlugControllerUID, "Component Controller Class", "nq VELARO Hall Controller", 0u, ""},
	};
	for (int32 i = 0; i < 2; ++i)
	{
		SCOPED_TRACE (i);
		PClassInfo2 ci;
		ASSERT_EQ (f2->getClassInfo2 (i, &ci), kResultOk);
		EXPECT_EQ (FUID::fromTUID (ci.cid), expected[i].cid);
		EXPECT_EQ (ci.cardinality, 2147483647);
		EXPECT_STREQ (ci.category, expected[i].category);
		EXPECT_STREQ (ci.name, expected[i].name);
		EXPECT_EQ (ci.classFlags, expected[i].flags);
		EXPECT_STREQ (ci.subCategories, expected[i].sub);
		EXPECT_STREQ (ci.vendor, "");
		EXPECT_STREQ (ci.version, "1.0.0.0");
		EXPECT_STREQ (ci.sdkVersion, "VST 3.7.3");

		PClassInfoW cw;
		ASSERT_EQ (f3->getClassInfoUnicode (i, &cw), kResultOk);
		EXPECT_EQ (FUID::fromTUID (cw.cid), expected[i].cid);
		EXPECT_EQ (cw.name[0], static_cast<char16> (expected[i].name[0]));
		EXPECT_EQ (cw.version[4], u'0');
	}
	PClassInfo2 none;
	// With two classes the valid indices are 0 and 1, so 2 is the first one past the end.
	EXPECT_NE (f2->getClassInfo2 (2, &none), kResultOk);
}

TEST_F (BundleTest, ClassIdentifiersInTheirPlainForm)
{
	// 32 hexadecimal digits for the 128 bits, plus the terminating null.
	char text[33];
	NQ::kPlugProcessorUID.toString (text);
	EXPECT_STREQ (text, "5B1D7E2493A6418C8F2E60D71C4B9A35");
	NQ::kPlugControllerUID.toString (text);
	EXPECT_STREQ (text, "A7C3F0192E5B4D86B4917C2A63D8E0F1");
}

TEST_F (BundleTest, CreatesProcessorAnnouncingTheController)
{
	IComponent* component = nullptr;
	ASSERT_EQ (module.factory ()->createInstance (NQ::kPlugProcessorUID.toTUID (), IComponent::iid,
	                                              reinterpret_cast<void**> (&component)),
	           kResultOk);
	ASSERT_NE (component, nullptr);
	// No host context is passed, so initialize has to succeed without one. It precedes the bus
	// queries, and terminate balances it below.
	ASSERT_EQ (component->initialize (nullptr), kResultOk);
	TUID controllerCid;
	ASSERT_EQ (component->getControllerClassId (controllerCid), kResultOk);
	EXPECT_EQ (FUID::fromTUID (controllerCid), NQ::kPlugControllerUID);

	// This pointer holds a reference of its own until the test body ends, so component->release ()
	// below is not the last one. The fixture's module outlives both.
	FUnknownPtr<IAudioProcessor> processor (component);
	ASSERT_TRUE (processor);
	EXPECT_EQ (component->getBusCount (kAudio, kInput), 1);
	EXPECT_EQ (component->getBusCount (kAudio, kOutput), 1);
	EXPECT_EQ (component->getBusCount (kEvent, kInput), 0);
	BusInfo bus;
	ASSERT_EQ (component->getBusInfo (kAudio, kInput, 0, bus), kResultOk);
	EXPECT_EQ (bus.channelCount, 2);
	EXPECT_EQ (bus.busType, kMain);
	EXPECT_EQ (bus.flags, static_cast<uint32> (BusInfo::kDefaultActive));
	// The cast lets the name be compared as UTF-16 whichever type char16 is on the platform.
	EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (bus.name)), u"AudioInput");
	ASSERT_EQ (component->getBusInfo (kAudio, kOutput, 0, bus), kResultOk);
	EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (bus.name)), u"AudioOutput");

	component->terminate ();
	component->release ();

	IEditController* controller = nullptr;
	ASSERT_EQ (module.factory ()->createInstance (NQ::kPlugControllerUID.toTUID (), IEditController::iid,
	                                              reinterpret_cast<void**> (&controller)),
	           kResultOk);
	ASSERT_NE (controller, nullptr);
	// The controller was never initialized, so it is released without terminate.
	controller->release ();
}

TEST_F (BundleTest, UnknownClassOrInterfaceIsRefused)
{
	// A non-null start value shows that the factory itself writes null on refusal; the first call
	// clears it, so it is set again before the second.
	void* obj = reinterpret_cast<void*> (1);
	const FUID unknown (1, 2, 3, 4);
	EXPECT_NE (module.factory ()->createInstance (unknown.toTUID (), IComponent::iid, &obj), kResultOk);
	EXPECT_EQ (obj, nullptr);
	obj = reinterpret_cast<void*> (1);
	// Here the class exists but lacks the interface: the processor is not its own edit controller.
	EXPECT_NE (
	    module.factory ()->createInstance (NQ::kPlugProcessorUID.toTUID (), IEditController::iid, &obj),
	    kResultOk);
	EXPECT_EQ (obj, nullptr);
}

} // namespace
