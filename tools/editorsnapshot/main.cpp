//------------------------------------------------------------------------
// Renders the plug-in's editor without a window, from a bundle's real UI
// description, to PNG files:
//   editorsnapshot RESOURCES_FOLDER OUT.png [--scale S] [--set ID=NORMALIZED]... [--about]
//                  [--presets FOLDER] [--preset NAME] [--menu]
// --presets lists the .vstpreset files of FOLDER as the user's presets (none
// otherwise), --preset loads one by name, --menu shows the preset menu open.
// The build uses it for the bundle's snapshots; tests and docs for pictures.
//------------------------------------------------------------------------
#include "panel/presetbar.h"
#include "plugcontroller.h"
#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/vstguiinit.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Steinberg;

namespace
{

int usage ()
{
	std::fprintf (
	    stderr,
	    "usage: editorsnapshot RESOURCES_FOLDER OUT.png [--scale S] [--set ID=NORMALIZED]... [--about]\n"
	    "                      [--presets FOLDER] [--preset NAME] [--menu]\n");
	return 2;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc < 3)
		return usage ();
	VSTGUI::setResourceFolder (argv[1]);
	const std::string out = argv[2];
	double scale = 1.;
	bool about = false, menu = false;
	std::string presetFolder, preset;
	std::vector<std::pair<Vst::ParamID, double>> values;
	for (int i = 3; i < argc; ++i)
	{
		const std::string arg = argv[i];
		if (arg == "--scale" && i + 1 < argc)
			scale = std::atof (argv[++i]);
		else if (arg == "--set" && i + 1 < argc)
		{
			const std::string s = argv[++i];
			const auto eq = s.find ('=');
			if (eq == std::string::npos)
				return usage ();
			values.emplace_back (static_cast<Vst::ParamID> (std::atoi (s.substr (0, eq).c_str ())),
			                     std::atof (s.substr (eq + 1).c_str ()));
		}
		else if (arg == "--about")
			about = true;
		else if (arg == "--menu")
			menu = true;
		else if (arg == "--presets" && i + 1 < argc)
			presetFolder = argv[++i];
		else if (arg == "--preset" && i + 1 < argc)
			preset = argv[++i];
		else
			return usage ();
	}
	if (!(scale > 0. && scale <= 4.))
		return usage ();

	auto* controller = new NQ::PlugController;
	controller->initialize (nullptr);
	// The picture shows no presets of the machine it is made on.
	controller->setPresetFolders ({presetFolder, {}});
	for (const auto& [id, value] : values)
		controller->setParamNormalized (id, value);
	if (!preset.empty ())
	{
		const auto& all = controller->availablePresets ();
		const auto it = std::find_if (all.begin (), all.end (), [&] (auto& e) { return e.name == preset; });
		std::string why;
		if (it == all.end () || !controller->loadPreset (*it, why))
		{
			std::fprintf (stderr, "editorsnapshot: no preset %s\n", preset.c_str ());
			return 1;
		}
	}

	int result = 1;
	IPlugView* view = controller->createView (Vst::ViewType::kEditor);
	auto* editor = dynamic_cast<VSTGUI::VST3Editor*> (view);
	if (editor && editor->open (nullptr))
	{
		VSTGUI::CFrame* frame = editor->getFrame ();
		if (about)
			VSTGUI::forEachView (frame,
			                     [] (VSTGUI::CView* v)
			                     {
				                     if (auto* button = dynamic_cast<VSTGUI::COnOffButton*> (v);
				                         button && button->getTag () < 0)
				                     {
					                     button->setValue (1.f);
					                     button->valueChanged ();
				                     }
			                     });
		NQ::PresetBar* bar = nullptr;
		VSTGUI::forEachView (frame,
		                     [&bar] (VSTGUI::CView* v)
		                     {
			                     if (auto* b = dynamic_cast<NQ::PresetBar*> (v))
				                     bar = b;
		                     });
		if (menu && bar)
			bar->openMenu ();
		auto context =
		    VSTGUI::getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), scale);
		if (context)
		{
			frame->drawFrame (context);
			if (context->writePNG (out))
				result = 0;
		}
		editor->close ();
	}
	if (result != 0)
		std::fprintf (stderr, "editorsnapshot: could not render the editor to %s\n", out.c_str ());
	if (view)
		view->release ();
	controller->terminate ();
	controller->release ();
	VSTGUI::exit ();
	return result;
}
