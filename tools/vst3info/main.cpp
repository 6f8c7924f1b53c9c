// Lists what a VST 3 module's factory offers, as a host sees it.
#include "hostkit/module.h"
#include "pluginterfaces/base/funknown.h"

#include <cstdio>

// Exits with 2 for a wrong argument count, 1 if the module does not load, and 0 otherwise, even
// when no class could be listed.
int main (int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf (stderr, "usage: vst3info BUNDLE\n");
		return 2;
	}
	hostkit::Module module;
	if (!module.load (argv[1]))
	{
		std::fprintf (stderr, "vst3info: %s\n", module.error ().c_str ());
		return 1;
	}
	Steinberg::IPluginFactory* factory = module.factory ();
	Steinberg::PFactoryInfo info;
	factory->getFactoryInfo (&info);
	std::printf ("module  %s\nvendor  %s\nurl     %s\nemail   %s\nflags   %d\n",
	             module.binaryPath ().c_str (), info.vendor, info.url, info.email, info.flags);

	// Stays null if the factory lacks the IPluginFactory2 interface; then every class is skipped
	// and only the module's header is printed.
	Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
	for (Steinberg::int32 i = 0; i < factory->countClasses (); ++i)
	{
		Steinberg::PClassInfo2 ci;
		if (!factory2 || factory2->getClassInfo2 (i, &ci) != Steinberg::kResultOk)
			continue;
		// Room for the 16-byte class ID as 32 hex digits and the terminator.
		char cid[33];
		Steinberg::FUID::fromTUID (ci.cid).toString (cid);
		std::printf ("class %d  %s\n  name          %s\n  category      %s\n  subcategories %s\n"
		             "  version       %s\n  sdk           %s\n",
		             i, cid, ci.name, ci.category, ci.subCategories, ci.version, ci.sdkVersion);
	}
	return 0;
}
