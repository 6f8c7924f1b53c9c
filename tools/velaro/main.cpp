// velaro: renders audio through the nq VELARO Hall reverb (or any stereo
// VST 3 effect) as a host does, runs a demo, and measures reverberation
// times from the plug-in's impulse response.
#include "analysis.h"
#include "atomicfile.h"
#include "audiofile.h"
#include "bundle.h"
#include "demo.h"
#include "errors.h"
#include "factorypresets.h"
#include "params.h"
#include "plot.h"
#include "preset.h"
#include "progress.h"
#include "render.h"

#include "hostkit/host.h"

#include <CLI/CLI.hpp>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velaro
{

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// Used by the demo and the plug-in analysis when --rate is absent; a render takes the input file's
// rate instead.
constexpr double kDefaultRate = 48000.0;

// Filled once by the command line parser in run and then passed on as const. An empty string means
// the option was not given.
struct Options
{
	std::string plugin;
	std::vector<std::string> sets;
	std::string automate;
	std::string presetIn;
	std::string presetOut;
	int blockSize{512};
	int precision{64};
	// Zero means not given. The parser accepts 8000 to 768000, so a user cannot enter zero.
	double rate{0.0};
	std::string encoding;
	bool noTail{false};
	double prerollSeconds{0.0};
	bool quiet{false};

	std::string input;
	std::string output;
	std::string demoFolder{"velaro-demo"};
	std::string plotPath{"velaro-analysis.png"};
	bool noPlot{false};
	std::string irPath;
	std::string analyzeFile;
	std::string presetTable;
	std::string presetFolder;
};

// Progress and result lines go to stdout and obey --quiet; the analysis table and the preset list
// use printf directly and are printed regardless.
void say (const Options& o, const std::string& line)
{
	if (!o.quiet)
		std::printf ("%s\n", line.c_str ());
}

// Goes to stderr and takes no Options, so --quiet does not suppress it and redirected output stays
// free of it.
void warn (const std::string& line)
{
	std::fprintf (stderr, "velaro: warning: %s\n", line.c_str ());
}

std::string seconds (double s)
{
	char buf[32];
	std::snprintf (buf, sizeof (buf), "%.2f s", s);
	return buf;
}

void openPlugin (hostkit::Host& host, const Options& o)
{
	// The default bundle is looked for only when --plugin is absent; a wrong --plugin is an error,
	// with no fallback to the default.
	const std::string bundle = o.plugin.empty () ? findDefaultBundle () : o.plugin;
	if (!host.open (bundle))
		throw ToolError (kExitFailure, "cannot load the plug-in " + bundle + ": " + host.error ());
}

// Needs an opened plug-in, because titles, units and ranges come from its controller. The order of
// the command line is kept.
std::vector<ParamSetting> parseSettings (const hostkit::Host& host, const Options& o)
{
	std::vector<ParamSetting> settings;
	for (const std::string& def : o.sets)
		settings.push_back (parseSetting (host, def));
	return settings;
}

/** Every parameter as the controller shows it, for the log and the plot. */
std::string describeAll (const hostkit::Host& host)
{
	std::string text;
	for (int32 i = 0; i < host.parameterCount (); ++i)
	{
		ParameterInfo info{};
		if (!host.parameterInfo (i, info))
			continue;
		// Reads the controller's current values, so a call after prepare shows the preset and the
		// --set values together.
		text += (text.empty () ? "" : ", ") +
		        describeSetting (host, info.id, host.controller ()->getParamNormalized (info.id));
	}
	return text;
}

/** Loads the preset, sets up processing, and puts the settings in force so
    that the first sample is rendered with them. */
void prepare (hostkit::Host& host, const Options& o, double rate, const std::vector<ParamSetting>& settings)
{
	// The preset comes first, so that --set values applied further down override what it holds.
	if (!o.presetIn.empty ())
		loadPreset (host, resolvePreset (host, o.presetIn));
	// Offline mode, since the render is not tied to real time. The rate is put in the message
	// because a plug-in may refuse one rate and accept another.
	if (!host.setup (rate, o.blockSize, o.precision == 64 ? kSample64 : kSample32, kOffline))
		throw ToolError (kExitFailure, "at " + std::to_string (std::lround (rate)) + " Hz: " + host.error ());
	if (!host.setActive (true))
		throw ToolError (kExitFailure, host.error ());
	// Without settings the first activation is enough, and the second one is skipped.
	if (!settings.empty ())
	{
		for (const ParamSetting& s : settings)
			host.setParameter (s.id, s.normalized);
		host.flushParameters ();
		// A running processor glides to new values or fades over a change of
		// size; a fresh activation adopts them at once, as a render that
		// starts with these settings wants.
		host.setActive (false);
		if (!host.setActive (true))
			throw ToolError (kExitFailure, host.error ());
	}
}

/** The preset file, opened before the work so that a bad path fails early,
    and committed with the other outputs. */
void openPresetFile (const Options& o, std::optional<AtomicFile>& file)
{
	// Without --save-preset the optional stays empty, and fillPreset and commit then do nothing.
	if (!o.presetOut.empty ())
		file.emplace (o.presetOut);
}

void fillPreset (std::optional<AtomicFile>& file, hostkit::Host& host)
{
	if (!file)
		return;
	// Callers do this after prepare and before render, so the preset holds the starting values and
	// not where automation ends up.
	const std::vector<char> bytes = makePreset (host);
	file->write (bytes.data (), bytes.size ());
}

void commit (std::optional<AtomicFile>& file)
{
	if (file)
		file->commit ();
}

RenderOptions renderOptions (const Options& o, double rate)
{
	RenderOptions ro;
	ro.blockSize = o.blockSize;
	ro.renderTail = !o.noTail;
	// Seconds become frames at the processing rate: 0.5 s at 48000 Hz is 24000 frames.
	ro.prerollFrames = static_cast<int64_t> (std::llround (o.prerollSeconds * rate));
	return ro;
}

// Keeps the folder and the extension: takes/in.flac becomes takes/in-wet.flac.
std::string defaultOutputFor (const std::string& input)
{
	const fs::path in (input);
	return (in.parent_path () / (in.stem ().string () + "-wet" + in.extension ().string ())).string ();
}

//------------------------------------------------------------------------
int runRender (const Options& o)
{
	// Opened first, so a missing or unreadable input is reported before the plug-in is loaded.
	SoundFileReader reader (o.input);
	const std::string output = o.output.empty () ? defaultOutputFor (o.input) : o.output;
	const double rate = o.rate > 0.0 ? o.rate : reader.sampleRate ();

	std::string note;
	// The output name, the input's format and --encoding together decide the format. A non-empty
	// note comes back when there is something to tell the user about that choice.
	const int format = chooseOutputFormat (output, reader.format (), o.encoding, rate, note);
	if (!note.empty ())
		warn (note);

	hostkit::Host host;
	openPlugin (host, o);
	const std::vector<ParamSetting> settings = parseSettings (host, o);
	RenderOptions ro = renderOptions (o, rate);
	if (!o.automate.empty ())
		ro.automation = parseAutomation (host, o.automate, rate);
	// The outputs are opened ahead of the render, so a path that cannot be written does not cost a
	// full run first.
	SoundFileWriter writer (output, format, rate);
	std::optional<AtomicFile> presetFile;
	openPresetFile (o, presetFile);
	prepare (host, o, rate, settings);
	fillPreset (presetFile, host);

	// Present only when the rates differ. The exact comparison works because without --rate the
	// value is a copy of the reader's own. It draws from reader, which is declared earlier and so
	// outlives it.
	std::optional<ResamplingSource> resampled;
	if (rate != reader.sampleRate ())
		resampled.emplace (reader, rate);
	// The cast gives both arms of the conditional the common base type, so the reference binds to
	// an existing object.
	AudioSource& source = resampled ? static_cast<AudioSource&> (*resampled) : reader;

	if (reader.channels () == 1)
		say (o, o.input + " is mono: its channel feeds both inputs");
	say (o, describeAll (host));

	ProgressBar bar (rate);
	// The callback holds bar by reference, so bar has to stay alive until render returns.
	ro.progress = [&bar] (int64_t done, int64_t total) { bar.update (done, total); };
	const RenderResult result = render (host, source, writer, ro);
	bar.finish ();
	// Reached only when render has returned normally; an exception on the way skips both commits,
	// and neither the audio nor the preset is put in place.
	writer.commit ();
	commit (presetFile);

	if (result.unusedPoints > 0)
		warn (std::to_string (result.unusedPoints) +
		      " automation point(s) after the end of the render were not used");
	if (result.tailCapped)
		warn ("the plug-in reports a tail longer than " + seconds (kMaxTailSeconds) + "; rendered that much");
	if (writer.clippedSamples () > 0)
		warn (std::to_string (writer.clippedSamples ()) + " samples clipped in " + describeFormat (format) +
		      "; lower Level or write float");
	// Frame counts are divided by the output rate, so lengths are right after resampling too:
	// 96000 frames at 48000 Hz print as 2.00 s.
	say (o, "wrote " + output + " (" + describeFormat (format) + ", " + std::to_string (std::lround (rate)) +
	            " Hz, " + seconds (static_cast<double> (result.inputFrames) / rate) + " + tail " +
	            seconds (static_cast<double> (result.tailFrames) / rate) + ", " +
	            std::to_string (o.precision) + "-bit processing in blocks of " +
	            std::to_string (o.blockSize) + ")");
	return kExitOk;
}

//------------------------------------------------------------------------
int runDemo (const Options& o)
{
	const double rate = o.rate > 0.0 ? o.rate : kDefaultRate;
	hostkit::Host host;
	openPlugin (host, o);
	// Settings and automation are parsed before the folder is made, so a mistyped parameter leaves
	// no empty folder behind.
	const std::vector<ParamSetting> settings = parseSettings (host, o);
	RenderOptions ro = renderOptions (o, rate);
	if (!o.automate.empty ())
		ro.automation = parseAutomation (host, o.automate, rate);

	std::error_code ec;
	// As the error code is not looked at, the test below is what counts; an existing folder passes
	// it.
	fs::create_directories (o.demoFolder, ec);
	if (!fs::is_directory (o.demoFolder, ec))
		throw ToolError (kExitFailure, "cannot make the folder " + o.demoFolder);
	const std::string dryPath = (fs::path (o.demoFolder) / "dry.wav").string ();
	const std::string wetPath = (fs::path (o.demoFolder) / "wet.wav").string ();
	std::string note;
	// There is no input file to copy a format from, so 24-bit PCM WAV stands in for it unless
	// --encoding says otherwise. Both files share the result, which keeps dry and wet directly
	// comparable.
	const int format = chooseOutputFormat (wetPath, SF_FORMAT_WAV | SF_FORMAT_PCM_24, o.encoding, rate, note);
	SoundFileWriter dryFile (dryPath, format, rate);
	SoundFileWriter wetFile (wetPath, format, rate);
	std::optional<AtomicFile> presetFile;
	openPresetFile (o, presetFile);
	prepare (host, o, rate, settings);
	fillPreset (presetFile, host);
	say (o, describeAll (host));

	const StereoSignal dry = makeDemoSignal (rate);
	// The same samples go to dry.wav and into the plug-in, so the two files line up from the first
	// frame.
	dryFile.write (dry.left.data (), dry.right.data (), dry.left.size ());
	MemorySource source (dry.left, dry.right, rate);
	render (host, source, wetFile, ro);
	// The files appear together, or none of them.
	dryFile.commit ();
	wetFile.commit ();
	commit (presetFile);
	if (wetFile.clippedSamples () > 0)
		warn (std::to_string (wetFile.clippedSamples ()) + " samples clipped in wet.wav");
	say (o, "dry: " + dryPath);
	say (o, "wet: " + wetPath);
	return kExitOk;
}

//------------------------------------------------------------------------
std::string formatTime (const std::optional<double>& t)
{
	// Both results are seven characters wide for ordinary values, matching the "T30 (s)" headings:
	// 2.5 becomes "   2.50", and a time that could not be determined becomes "    n/a".
	char buf[32];
	if (!t)
		return "    n/a";
	std::snprintf (buf, sizeof (buf), "%7.2f", *t);
	return buf;
}

int runAnalyze (const Options& o)
{
	// One vector for each of left and right. Either branch below fills both, along with rate and
	// title, and the analysis after them does not care where they came from.
	std::vector<std::vector<double>> ir (2);
	double rate = 0.0;
	std::string title;
	// Declared outside the branches because the files are opened early in them but committed at
	// the end, after the analysis.
	std::optional<SoundFileWriter> irFile;
	std::optional<AtomicFile> plotFile;
	std::optional<AtomicFile> presetFile;

	if (!o.analyzeFile.empty ())
	{
		// With --from no plug-in is loaded, and the rate is the file's own.
		SoundFileReader reader (o.analyzeFile);
		rate = reader.sampleRate ();
		if (!o.noPlot)
			plotFile.emplace (o.plotPath);
		MemorySink sink;
		std::vector<double> l (4096), r (4096);
		// A return of zero frames ends the loop. The last block is usually short, so n is written
		// and not the buffer size.
		while (const size_t n = reader.read (l.data (), r.data (), l.size ()))
			sink.write (l.data (), r.data (), n);
		ir[0] = std::move (sink.left);
		ir[1] = std::move (sink.right);
		title = fs::path (o.analyzeFile).filename ().string () + ", " + std::to_string (std::lround (rate)) +
		        " Hz";
	}
	else
	{
		rate = o.rate > 0.0 ? o.rate : kDefaultRate;
		hostkit::Host host;
		openPlugin (host, o);
		std::vector<ParamSetting> settings = parseSettings (host, o);
		// The decay is measured on the wet signal unless Mix is asked for.
		if (auto mix = host.findParameter ("Mix"))
		{
			// Looks for a Mix set by the user. Otherwise 100 is added to the settings, and as
			// prepare applies settings after the preset, it also replaces a Mix value from
			// --preset. A plug-in without such a parameter is left as it is.
			const bool given = std::any_of (settings.begin (), settings.end (),
			                                [&mix] (const ParamSetting& s) { return s.id == mix->id; });
			if (!given)
				settings.insert (settings.begin (), parseSetting (host, "Mix=100"));
		}
		if (!o.irPath.empty ())
			irFile.emplace (o.irPath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate);
		// All outputs are opened before prepare and the render, so a bad path shows up early.
		if (!o.noPlot)
			plotFile.emplace (o.plotPath);
		openPresetFile (o, presetFile);
		prepare (host, o, rate, settings);
		fillPreset (presetFile, host);

		// A unit impulse on both inputs; twice the reported tail, so that the
		// integration's cut-off lies far below the lowest level fitted.
		MemorySource impulse ({1.0}, {1.0}, rate);
		MemorySink sink;
		RenderOptions ro = renderOptions (o, rate);
		// Overrides --no-tail: the impulse is a single frame, and the tail after it is what is
		// being measured.
		ro.renderTail = true;
		ro.extraFrames = static_cast<int64_t> (host.tailSamples ());
		render (host, impulse, sink, ro);
		// Has to come before the moves below, which empty the sink's vectors.
		if (irFile)
			irFile->write (sink.left.data (), sink.right.data (), sink.left.size ());
		ir[0] = std::move (sink.left);
		ir[1] = std::move (sink.right);
		// Built while the host still exists; it is closed at the end of this branch, but the title
		// is needed for the plot and the table.
		title = host.className () + ", " + std::to_string (std::lround (rate)) + " Hz: " + describeAll (host);
	}

	const DecayAnalysis analysis = analyzeDecay (ir, rate);
	if (plotFile)
		writeDecayPlot (*plotFile, analysis, ir, title);
	// Nothing is committed until both the analysis and the plot have succeeded, so a failure in
	// either leaves none of these files in place.
	if (irFile)
		irFile->commit ();
	commit (plotFile);
	commit (presetFile);

	std::printf ("%s\n", title.c_str ());
	std::printf ("band       T30 (s) T20 (s) EDT (s)\n");
	for (const BandDecay& band : analysis.bands)
	{
		// Bands from 1000 Hz up are shown in kHz without decimals: 500 gives "500 Hz", 2000 gives
		// "2 kHz".
		char name[16];
		if (band.midHz >= 1000.0)
			std::snprintf (name, sizeof (name), "%.0f kHz", band.midHz / 1000.0);
		else
			std::snprintf (name, sizeof (name), "%.0f Hz", band.midHz);
		std::printf ("%-10s %s %s %s\n", name, formatTime (band.t30).c_str (), formatTime (band.t20).c_str (),
		             formatTime (band.edt).c_str ());
	}
	// Stdout is buffered in blocks when it goes to a file or pipe; the flush hands over the table
	// at this point.
	std::fflush (stdout);
	if (plotFile)
		say (o, "plot: " + o.plotPath);
	if (irFile)
		say (o, "impulse response: " + o.irPath);
	return kExitOk;
}

//------------------------------------------------------------------------
int runPresets (const Options& o)
{
	if (!o.presetTable.empty ())
	{
		// makeFactoryPresets opens its own instance per row, so it is given the bundle path and
		// not an open host.
		const std::string bundle = o.plugin.empty () ? findDefaultBundle () : o.plugin;
		const std::vector<std::string> written = makeFactoryPresets (bundle, o.presetTable, o.presetFolder);
		say (o, "wrote " + std::to_string (written.size ()) + " presets to " + o.presetFolder);
		return kExitOk;
	}

	// Listing needs the plug-in as well, since the folder names contain its vendor and class name.
	hostkit::Host host;
	openPlugin (host, o);
	const std::vector<FoundPreset> presets = findFactoryPresets (host);
	if (presets.empty ())
	{
		std::string folders;
		for (const std::string& folder : presetFolders (host))
			folders += "\n  " + folder;
		// Finding none is a normal answer, not an error, so the exit code stays 0. The searched
		// folders are listed to show where presets could go.
		std::printf ("no factory presets found; looked in:%s\n", folders.c_str ());
		return kExitOk;
	}
	// The longest name sets the column width, so the paths line up. It counts bytes, and printf's
	// * wants an int, hence the cast.
	size_t width = 0;
	for (const FoundPreset& p : presets)
		width = std::max (width, p.name.size ());
	for (const FoundPreset& p : presets)
		std::printf ("%-*s  %s\n", static_cast<int> (width), p.name.c_str (), p.path.c_str ());
	return kExitOk;
}

//------------------------------------------------------------------------
int run (int argc, char** argv)
{
	Options o;
	CLI::App app{"Renders audio through the nq VELARO Hall reverb as a VST 3 host does, runs a demo,\n"
	             "and measures reverberation times.",
	             "velaro"};
	// Lets a subcommand pass on what it does not know to the main app, so "velaro analyze --set
	// Mix=35" works. Subcommands take this setting over when they are created, so it must come
	// before add_subcommand.
	app.fallthrough ();
	app.add_option ("input", o.input,
	                "Audio file to render (WAV, FLAC, AIFF, ...); without one, the demo runs");
	app.add_option ("output", o.output, "Where to write the result (default: INPUT-wet next to the input)");
	app.add_option (
	    "--plugin", o.plugin,
	    "VST 3 bundle to use (default: NQ_VELAROHall.vst3 next to this program, in its build tree, "
	    "in ~/.vst3 or in the system's VST 3 folders)");
	// A vector option would otherwise take all the words that follow it: in "--set Mix=35 in.wav"
	// the file name would become a second setting. The option can still be repeated.
	app.add_option (
	       "-s,--set", o.sets,
	       "Set a parameter by title or id in its own units, e.g. --set \"Rvb Time=2.5\" --set Mix=35")
	    ->allow_extra_args (false);
	app.add_option ("--automate", o.automate,
	                "Change one parameter during the render: NAME=VALUE@SECONDS[,VALUE@SECONDS...]");
	app.add_option ("--preset", o.presetIn,
	                "Load a .vstpreset, or a factory preset by name, before the --set values");
	app.add_option ("--save-preset", o.presetOut, "Save the settings the render starts with as a .vstpreset");
	// The shift makes the upper limit 65536 samples.
	app.add_option ("-b,--block", o.blockSize, "Block size in samples")
	    ->check (CLI::Range (1, 1 << 16))
	    ->capture_default_str ();
	app.add_option ("--precision", o.precision, "Processing sample size in bits: 32 or 64")
	    ->check (CLI::IsMember ({32, 64}))
	    ->capture_default_str ();
	app.add_option ("-r,--rate", o.rate,
	                "Sample rate in Hz: converts the input to it, or the rate of the demo and the analysis "
	                "(default 48000 for those)")
	    ->check (CLI::Range (8000.0, 768000.0));
	app.add_option ("--encoding", o.encoding, "Output encoding (default: the input's)")
	    ->check (CLI::IsMember ({"pcm16", "pcm24", "pcm32", "float", "double"}));
	app.add_flag ("--no-tail", o.noTail, "Stop at the end of the input instead of rendering the reverb tail");
	app.add_option (
	       "--preroll", o.prerollSeconds,
	       "Seconds of silence run through the plug-in and discarded before the input, as a host "
	       "that plays from before the material does; the reverb sounds from the first sample either way")
	    ->check (CLI::Range (0.0, 60.0))
	    ->capture_default_str ();
	app.add_flag ("-q,--quiet", o.quiet, "Print nothing but warnings, errors and the analysis table");

	CLI::App* demo = app.add_subcommand ("demo", "Render the built-in demo: dry.wav and wet.wav in a folder");
	demo->add_option ("-o,--out", o.demoFolder, "Folder for the demo files")->capture_default_str ();

	CLI::App* analyze = app.add_subcommand (
	    "analyze", "Measure T30, T20 and EDT per octave band (ISO 3382-1) and plot the decay");
	analyze->add_option ("--plot", o.plotPath, "PNG file for the plot")->capture_default_str ();
	analyze->add_flag ("--no-plot", o.noPlot, "Print the table only");
	analyze->add_option ("--ir", o.irPath, "Also save the impulse response as a 32-bit float WAV");
	analyze->add_option ("--from", o.analyzeFile,
	                     "Analyse this impulse response file instead of the plug-in");
	CLI::App* presets = app.add_subcommand (
	    "presets", "List the factory presets found in the VST 3 preset folders, or make them from a table");
	presets->add_option (
	    "--make", o.presetTable,
	    "Make a .vstpreset for each row of this tab-separated table (Name, parameter titles, For)");
	presets->add_option ("--out", o.presetFolder, "Folder for the presets that --make makes");
	// None or one subcommand; with none, the presence of an input file decides between render and
	// demo.
	app.require_subcommand (0, 1);
	app.footer ("Exit codes: 0 done; 1 the plug-in or writing the output failed; 2 bad options;\n"
	            "3 input file missing, unreadable or with more than two channels; 4 unknown parameter\n"
	            "or a value it cannot take; 5 preset unreadable or for another plug-in.\n\n"
	            "Examples:\n"
	            "  velaro                                   demo into ./velaro-demo\n"
	            "  velaro in.wav out.wav --set \"Rvb Time=2.5\" --set Mix=35\n"
	            "  velaro in.flac out.wav --encoding float --precision 32 --block 128\n"
	            "  velaro in.wav out.wav --automate \"Mix=20@0,80@4.5\"\n"
	            "  velaro in.wav out.wav --preset hall.vstpreset --save-preset mine.vstpreset\n"
	            "  velaro in.wav out.wav --preset \"Concert Hall\"   a factory preset by name\n"
	            "  velaro presets                           list the factory presets\n"
	            "  velaro analyze --set \"Rvb Time=4\" --rate 44100 --plot decay.png");

	try
	{
		app.parse (argc, argv);
	}
	catch (const CLI::ParseError& e)
	{
		// CLI11 reports --help as an exception too, with a success code; app.exit then prints the
		// help text and returns 0. Real parse errors get this tool's own code 2, not the library's
		// number.
		if (e.get_exit_code () == static_cast<int> (CLI::ExitCodes::Success))
			return app.exit (e);
		std::fprintf (stderr, "velaro: %s\nRun velaro --help for the options.\n", e.what ());
		return kExitUsage;
	}

	// Because of the fallthrough, a stray word after the subcommand can land in the main app's
	// input: "velaro demo in.wav" is stopped here and does not silently ignore the file.
	if ((analyze->parsed () || demo->parsed ()) && !o.input.empty ())
		throw ToolError (kExitUsage, std::string (analyze->parsed () ? "analyze" : "demo") +
		                                 " takes no input file (\"" + o.input + "\")" +
		                                 (analyze->parsed () ? "; use --from to analyse a file" : ""));
	if (presets->parsed ())
	{
		if (!o.input.empty ())
			throw ToolError (kExitUsage, "presets takes no input file (\"" + o.input + "\")");
		// --make and --out are only valid as a pair, so each one without the other is refused.
		if (!o.presetTable.empty () && o.presetFolder.empty ())
			throw ToolError (kExitUsage, "--make needs --out, the folder for the presets");
		if (o.presetTable.empty () && !o.presetFolder.empty ())
			throw ToolError (kExitUsage, "--out goes with --make");
		return runPresets (o);
	}
	// --from belongs to analyze, so a non-empty value implies that subcommand. Options that would
	// act on a plug-in are refused, as none is loaded.
	if (!o.analyzeFile.empty () && (!o.sets.empty () || !o.automate.empty () || !o.presetIn.empty () ||
	                                !o.presetOut.empty () || !o.irPath.empty () || !o.plugin.empty ()))
		throw ToolError (kExitUsage, "--from analyses a file as it is; the plug-in options do not apply");
	if (analyze->parsed ())
		return runAnalyze (o);
	// Neither a subcommand nor an input file also means the demo.
	if (demo->parsed () || o.input.empty ())
		return runDemo (o);
	return runRender (o);
}

} // namespace

} // namespace velaro

int main (int argc, char** argv)
{
	// Comes before run, and so before any output file is opened.
	velaro::installInterruptCleanup ();
	try
	{
		return velaro::run (argc, argv);
	}
	catch (const velaro::ToolError& e)
	{
		// This handler must stand before the one for std::exception, which is a base of ToolError
		// and would otherwise catch it and lose the specific exit code.
		std::fprintf (stderr, "velaro: %s\n", e.what ());
		return e.code ();
	}
	catch (const std::exception& e)
	{
		// Anything else, such as an exception from the standard library, ends with the general
		// failure code 1.
		std::fprintf (stderr, "velaro: %s\n", e.what ());
		return velaro::kExitFailure;
	}
}
