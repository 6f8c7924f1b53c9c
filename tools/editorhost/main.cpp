//------------------------------------------------------------------------
// nq-editorhost: opens a VST 3 bundle's editor in a window of its own, the
// way a Linux host does (X11 parent window, the host's run loop), for people
// to try it and for scripts to take screenshots.
//------------------------------------------------------------------------
#include "editorhost/editorwindow.h"
#include "hostkit/host.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

namespace
{

// A signal handler may write a volatile sig_atomic_t, and volatile makes the loop in main read it
// afresh on each pass.
volatile std::sig_atomic_t interrupted = 0;

void onSignal (int)
{
	// The handler just sets the flag; closing the window is left to main, because little else is
	// permitted inside a signal handler.
	interrupted = 1;
}

} // namespace

int main (int argc, char** argv)
{
	CLI::App app{"Opens the editor of a VST 3 plug-in in an X11 window, as a Linux host does."};
	std::string bundle = NQ_EDITORHOST_DEFAULT_BUNDLE;
	double scale = 1.;
	std::string screenshot;
	std::vector<std::string> settings;
	std::string fdPolicy = "readable";
	bool noRunLoop = false;
	app.add_option ("--plugin", bundle, "the .vst3 bundle (default: this build's)");
	app.add_option ("--scale", scale, "content scale handed to the editor")->check (CLI::Range (0.5, 4.0));
	app.add_option ("--screenshot", screenshot,
	                "write what the window shows once drawn to this PNG, then quit");
	app.add_option ("--set", settings, "NAME=VALUE in the parameter's units, before the editor opens");
	app.add_option ("--fd-policy", fdPolicy, "when the run loop calls the editor's descriptor handler")
	    ->check (CLI::IsMember ({"readable", "every-turn"}));
	app.add_flag ("--no-run-loop", noRunLoop, "offer the editor no run loop (it must refuse to open)");
	CLI11_PARSE (app, argc, argv);

	// Locals are destroyed in reverse order, so the host, declared first, outlives the run loop
	// and the window that use it.
	hostkit::Host host;
	if (!host.open (bundle))
	{
		std::cerr << "nq-editorhost: " << host.error () << "\n";
		return 1;
	}
	for (const auto& s : settings)
	{
		// The split is at the first '=', so "Gain=-6" gives the name "Gain" and the text "-6".
		// Without '=', info stays empty, value does too, and the setting is reported like an
		// unknown name.
		const auto eq = s.find ('=');
		auto info = eq == std::string::npos ? std::nullopt : host.findParameter (s.substr (0, eq));
		auto value = info ? host.parseValue (info->id, s.substr (eq + 1)) : std::nullopt;
		if (!value)
		{
			std::cerr << "nq-editorhost: cannot set " << s << "\n";
			return 2;
		}
		host.setParameter (info->id, *value);
	}

	using Policy = editorhost::RunLoop::FdPolicy;
	// owned() takes over the reference that new created; a plain IPtr assignment would add a
	// second one and leak the object.
	Steinberg::IPtr<editorhost::RunLoop> loop = Steinberg::owned (
	    new editorhost::RunLoop (fdPolicy == "readable" ? Policy::whenReadable : Policy::everyTurn));
	Steinberg::IPtr<editorhost::EditorWindow> window =
	    Steinberg::owned (new editorhost::EditorWindow (*loop));
	editorhost::EditorWindow::Options options;
	options.scale = scale;
	options.offerRunLoop = !noRunLoop;
	options.title = host.className ();
	if (!window->open (host.controller (), options))
	{
		std::cerr << "nq-editorhost: " << window->error () << "\n";
		return 1;
	}
	if (!screenshot.empty ())
	{
		const bool drawn = window->waitUntilDrawn ();
		// capture() is skipped when nothing was drawn, and it has to run before close() takes the
		// window down.
		const bool written = drawn && window->capture ().writePNG (screenshot);
		window->close ();
		if (!written)
			std::cerr << "nq-editorhost: "
			          << (drawn ? "cannot write " + screenshot : "the editor did not draw") << "\n";
		return written ? 0 : 1;
	}
	// The handlers are installed only for interactive use; during loading and screenshots both
	// signals keep their default action. A signal also interrupts poll(), so the flag is normally
	// noticed before the 100 ms are up.
	std::signal (SIGINT, onSignal);
	std::signal (SIGTERM, onSignal);
	while (!interrupted && !window->closeRequested ())
		loop->turn (std::chrono::milliseconds (100));
	window->close ();
	return 0;
}
