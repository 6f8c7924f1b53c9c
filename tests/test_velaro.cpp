// The velaro tool end to end: the built program run as a user runs it,
// against the built bundle, with the bundle also opened here through
// hostkit to check what the tool did.
#include "hostkit/host.h"
#include "panel/decaymodel.h"
#include "panel/factorypresets.h"
#include "panel/presetlibrary.h"
#include "plugparamtable.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the built command-line program in a temporary folder of its own per test and judges it by
// exit code, printed text and the files it leaves. The fixture's run () starts the program with
// its output sent to files, waits for it and reads them back; audio goes in and out through
// libsndfile. Where the right answer depends on the plug-in, a test opens the same bundle through
// hostkit and compares states, tail lengths or samples. Later tests read the printed decay tables,
// to compare them with the decay model behind the panel's display and to show that the factory
// presets differ from each other. The last group feeds faulty preset tables to the program and
// expects a precise message and no files.
extern char** environ;

namespace
{

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;

// The output with Mix at 0 % and Level at 0 dB: the input plus the 1e-18
// denormal guard, times the 0 dB level factor as the engine computes it.
constexpr double kDenormalGuard = 1e-18;
constexpr double kUnityLevel = 1.0000000000000004;

struct RunResult
{
	// Stays -1 if the program could not be started or was ended by a signal, so it cannot be
	// mistaken for one of the exit codes 0 to 5 that the tests expect.
	int exitCode{-1};
	int signal{0};
	std::string out;
	std::string err;
};

struct Audio
{
	int rate{0};
	int channels{0};
	// libsndfile's container and encoding in one number, so comparing it checks both at once.
	int format{0};
	std::vector<double> samples; // interleaved
	size_t frames () const { return channels ? samples.size () / static_cast<size_t> (channels) : 0; }
	double at (size_t frame, int ch) const
	{
		// There is no range check: frame must be below frames () and ch below channels, so loops
		// over two files need a length check or the shorter length.
		return samples[frame * static_cast<size_t> (channels) + static_cast<size_t> (ch)];
	}
};

std::string slurp (const fs::path& p)
{
	std::ifstream f (p, std::ios::binary);
	// A file that cannot be opened reads as an empty string.
	return {std::istreambuf_iterator<char> (f), std::istreambuf_iterator<char> ()};
}

void writeAudio (const fs::path& path, int rate, int channels, int format,
                 const std::vector<double>& interleaved)
{
	SF_INFO info{};
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE* f = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (f, nullptr) << sf_strerror (nullptr);
	// The count is in frames, not samples: 48000 interleaved values in two channels are written as
	// 24000 frames.
	sf_writef_double (f, interleaved.data (), static_cast<sf_count_t> (interleaved.size () / channels));
	sf_close (f);
}

std::optional<Audio> readAudio (const fs::path& path)
{
	// Zeroed because libsndfile wants the format field at 0 before it opens a file for reading; it
	// fills in the rest itself.
	SF_INFO info{};
	SNDFILE* f = sf_open (path.c_str (), SFM_READ, &info);
	// A missing or unreadable file becomes an empty optional, so the calling test can assert on it
	// and stop there.
	if (!f)
		return std::nullopt;
	Audio a;
	a.rate = info.samplerate;
	a.channels = info.channels;
	a.format = info.format;
	a.samples.resize (static_cast<size_t> (info.frames * info.channels));
	sf_readf_double (f, a.samples.data (), info.frames);
	sf_close (f);
	return a;
}

/** Deterministic noise in [-0.5, 0.5). */
std::vector<double> noise (size_t count, uint64_t seed)
{
	std::mt19937_64 engine (seed);
	std::vector<double> v (count);
	// The top 53 of 64 bits fill a double's mantissa exactly. Scaled by 2 to the power of -53 they
	// lie in [0, 1), and 0.5 is taken off. A standard distribution may give other numbers with
	// another library; this gives the same ones everywhere.
	for (double& x : v)
		x = static_cast<double> (engine () >> 11) * 0x1.0p-53 - 0.5;
	return v;
}

/** Starts the tool; the caller waits. */
pid_t spawnTool (const std::vector<std::string>& args, const fs::path& dir)
{
	std::vector<std::string> argv{VELARO_TOOL};
	argv.insert (argv.end (), args.begin (), args.end ());
	// Holds pointers into the strings of argv, so argv must be complete before this list is built
	// and must stay alive until posix_spawn has returned. The null at the end marks the end of the
	// arguments.
	std::vector<char*> cargs;
	for (auto& a : argv)
		cargs.push_back (a.data ());
	cargs.push_back (nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	// With an empty standard input the program can never sit waiting for someone to type.
	posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	// Output goes to files and not to pipes, so nobody has to drain it while the program runs, and
	// long output cannot block it.
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, (dir / "stdout.txt").c_str (),
	                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, (dir / "stderr.txt").c_str (),
	                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
	// Makes the test's folder the working folder, so that arguments such as "in.wav" and the names
	// in error messages stay short and relative.
	posix_spawn_file_actions_addchdir_np (&actions, dir.c_str ());
	pid_t pid = -1;
	// posix_spawn returns an error number instead of setting errno. The pid is put back to -1
	// then, which waitFor takes as "never started".
	if (posix_spawn (&pid, VELARO_TOOL, &actions, nullptr, cargs.data (), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy (&actions);
	return pid;
}

RunResult waitFor (pid_t pid, const fs::path& dir)
{
	RunResult r;
	int status = 0;
	// The sign is tested first because waitpid with -1 would wait for any child and could collect
	// the wrong one. The untouched result, with exit code -1, then makes the test fail.
	if (pid <= 0 || waitpid (pid, &status, 0) != pid)
		return r;
	if (WIFEXITED (status))
		r.exitCode = WEXITSTATUS (status);
	if (WIFSIGNALED (status))
		r.signal = WTERMSIG (status);
	r.out = slurp (dir / "stdout.txt");
	r.err = slurp (dir / "stderr.txt");
	// Removed once read, so that files () lists only what the test and the program made. The tests
	// that expect no leftovers compare such lists.
	fs::remove (dir / "stdout.txt");
	fs::remove (dir / "stderr.txt");
	return r;
}

/** The processor's state of a fresh instance after a preset file is loaded
    with the SDK's own preset reader, as any host loads it. */
std::vector<char> stateAfterLoadingPreset (const fs::path& preset)
{
	// A fresh instance for each preset, so two states from this function differ only if the preset
	// files set different values. This makes it the common yardstick for comparing presets.
	hostkit::Host host;
	EXPECT_TRUE (host.open (NQ_BUNDLE_PATH)) << host.error ();
	std::string bytes = slurp (preset);
	IPtr<MemoryStream> stream = owned (new MemoryStream (bytes.data (), static_cast<TSize> (bytes.size ())));
	EXPECT_TRUE (PresetFile::loadPreset (stream, host.classId (), host.component (), host.controller ()));
	std::vector<char> state;
	EXPECT_TRUE (host.getState (state));
	return state;
}

// Gives each test a folder that is created before it and deleted with its contents afterwards, so
// tests can use the same file names, such as in.wav, without meeting each other.
class VelaroTool : public testing::Test
{
protected:
	void SetUp () override
	{
		std::string pattern = (fs::temp_directory_path () / "velaro-test-XXXXXX").string ();
		// mkdtemp writes the final name over the X characters in place, which is why it gets the
		// string's own buffer and dir is set only afterwards.
		ASSERT_NE (mkdtemp (pattern.data ()), nullptr);
		dir = pattern;
	}
	void TearDown () override { fs::remove_all (dir); }

	RunResult run (const std::vector<std::string>& args) { return waitFor (spawnTool (args, dir), dir); }

	/** Files in the work folder, hidden ones included. */
	std::vector<std::string> files () const
	{
		std::vector<std::string> names;
		for (const auto& e : fs::directory_iterator (dir))
			names.push_back (e.path ().filename ().string ());
		// A directory is listed in no particular order; sorting makes two lists comparable.
		std::sort (names.begin (), names.end ());
		return names;
	}

	/** A stereo (or mono) noise file at half scale. */
	fs::path noiseFile (const std::string& name, int rate, int channels, int format, double seconds)
	{
		const fs::path p = dir / name;
		// The length in frames is cut to a whole number before it is multiplied by the channels,
		// so the data always ends on a full frame. The seed is fixed, so files of the same size
		// hold the same samples before encoding.
		writeAudio (p, rate, channels, format,
		            noise (static_cast<size_t> (seconds * rate) * static_cast<size_t> (channels), 12345));
		return p;
	}

	fs::path dir;
};

//------------------------------------------------------------------------
struct MixZeroCase
{
	int precision;
	int block;
	int channels;
};

void PrintTo (const MixZeroCase& c, std::ostream* os)
{
	*os << c.precision << "-bit, blocks of " << c.block << ", " << c.channels << " channel(s)";
}

class MixZero : public VelaroTool, public testing::WithParamInterface<MixZeroCase>
{
};

TEST_P (MixZero, RendersTheInputTimesTheLevelFactor)
{
	const auto [precision, block, channels] = GetParam ();
	// The file's encoding matches the processing precision, so that storing the samples adds no
	// rounding of its own and they can be compared for equality.
	const int format = SF_FORMAT_WAV | (precision == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
	noiseFile ("in.wav", 44100, channels, format, 0.3);
	const auto input = readAudio (dir / "in.wav");
	const RunResult r = run ({"in.wav", "out.wav", "--set", "Mix=0", "--precision",
	                          std::to_string (precision), "--block", std::to_string (block)});
	ASSERT_EQ (r.exitCode, 0) << r.err;
	const auto output = readAudio (dir / "out.wav");
	ASSERT_TRUE (output);
	ASSERT_EQ (output->channels, 2);
	EXPECT_EQ (output->format, format); // the input's format is kept
	// The tail makes the output longer. The loop below needs these extra frames to check that
	// silence in gives the bare guard value out.
	ASSERT_GT (output->frames (), input->frames ());

	size_t mismatches = 0;
	for (size_t k = 0; k < output->frames (); ++k)
		for (int c = 0; c < 2; ++c)
		{
			// A mono input feeds both channels; after the input, the tail is silence in.
			const double in = k < input->frames () ? input->at (k, channels == 1 ? 0 : c) : 0.0;
			// For an ordinary sample such as 0.25 the guard is lost in rounding and only the
			// factor shows; for a silent one the guard is all that remains.
			double expected = (in + kDenormalGuard) * kUnityLevel;
			if (precision == 32)
				expected = static_cast<float> (expected);
			// Each difference is counted but only the first five are printed, so a render that is
			// wrong throughout does not flood the log.
			if (output->at (k, c) != expected && mismatches++ < 5)
				ADD_FAILURE () << "frame " << k << " channel " << c << ": " << output->at (k, c)
				               << " instead of " << expected;
		}
	EXPECT_EQ (mismatches, 0u);
}

// The block sizes include the smallest possible one, an odd one that does not divide the input
// evenly, and a large one. Mono input is tried in both precisions.
INSTANTIATE_TEST_SUITE_P (Velaro, MixZero,
                          testing::Values (MixZeroCase{64, 512, 2}, MixZeroCase{64, 1, 2},
                                           MixZeroCase{64, 7, 1}, MixZeroCase{32, 4096, 2},
                                           MixZeroCase{32, 512, 1}));

//------------------------------------------------------------------------
struct TailCase
{
	int rate;
	// Kept as text, because the same characters go to the program's command line and to parseValue
	// here, and both must come to the same setting.
	const char* rvbTime;
	bool tail;
};

void PrintTo (const TailCase& c, std::ostream* os)
{
	*os << c.rate << " Hz, Rvb Time " << c.rvbTime << (c.tail ? ", with tail" : ", no tail");
}

class Tail : public VelaroTool, public testing::WithParamInterface<TailCase>
{
};

TEST_P (Tail, OutputIsLongerThanTheInputByTheReportedTail)
{
	const auto [rate, rvbTime, withTail] = GetParam ();
	noiseFile ("in.wav", rate, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.5);
	std::vector<std::string> args{"in.wav", "out.wav", "--set", std::string ("Rvb Time=") + rvbTime};
	if (!withTail)
		args.push_back ("--no-tail");
	const RunResult r = run (args);
	ASSERT_EQ (r.exitCode, 0) << r.err;

	// What the processor reports for the same setting, asked here as a host.
	hostkit::Host host;
	ASSERT_TRUE (host.open (NQ_BUNDLE_PATH)) << host.error ();
	const auto id = host.findParameter ("Rvb Time");
	ASSERT_TRUE (id);
	const auto norm = host.parseValue (id->id, rvbTime);
	ASSERT_TRUE (norm);
	// The rate must be that of the input file, since the tail is counted in samples.
	ASSERT_TRUE (host.setup (rate, 512, kSample32));
	ASSERT_TRUE (host.setActive (true));
	host.setParameter (id->id, *norm);
	// Flushed before the tail is read, so that the answer belongs to the new reverb time and not
	// to the default one.
	host.flushParameters ();
	const uint32 tail = host.tailSamples ();
	ASSERT_GT (tail, 0u);

	const auto output = readAudio (dir / "out.wav");
	ASSERT_TRUE (output);
	const size_t inputFrames = static_cast<size_t> (0.5 * rate);
	// Without the tail the output must have exactly the input's length. With it, the count must
	// match to the sample: 8 s at 96 kHz adds about (8 + 0.5) * 96000 = 816000 frames.
	EXPECT_EQ (output->frames (), inputFrames + (withTail ? tail : 0u));

	if (withTail)
	{
		// Nothing is cut off: the reverb has died away by the last 50 ms.
		double peak = 0.0, endEnergy = 0.0;
		const size_t endFrames = static_cast<size_t> (0.05 * rate);
		for (size_t k = 0; k < output->frames (); ++k)
			for (int c = 0; c < 2; ++c)
			{
				peak = std::max (peak, std::fabs (output->at (k, c)));
				if (k >= output->frames () - endFrames)
					endEnergy += output->at (k, c) * output->at (k, c);
			}
		// The root mean square of both channels over the last 50 ms, 2 * 2400 values at 48 kHz,
		// must lie more than 60 dB below the peak.
		EXPECT_LT (std::sqrt (endEnergy / (2.0 * endFrames)), 1e-3 * peak);
	}
}

INSTANTIATE_TEST_SUITE_P (Velaro, Tail,
                          testing::Values (TailCase{44100, "4", true}, TailCase{48000, "0.6", true},
                                           TailCase{96000, "8", true}, TailCase{44100, "2.5", false}));

//------------------------------------------------------------------------
TEST_F (VelaroTool, PresetSavedByTheToolRestoresTheSameProcessorState)
{
	noiseFile ("in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.1);
	const std::vector<std::pair<std::string, std::string>> settings{
	    {"Rvb Time", "2.5"}, {"Mix", "35"}, {"Predelay", "80"}, {"LPCut", "7000"}, {"Level", "-3.5"}};
	std::vector<std::string> args{"in.wav", "out.wav", "--save-preset", "saved.vstpreset"};
	// The name may contain a space, as in "Rvb Time=2.5"; no shell is involved, so it needs no
	// quotes.
	for (const auto& [name, value] : settings)
		args.insert (args.end (), {"--set", name + "=" + value});
	const RunResult r = run (args);
	ASSERT_EQ (r.exitCode, 0) << r.err;

	// The same settings typed into a fresh instance by this host.
	hostkit::Host host;
	ASSERT_TRUE (host.open (NQ_BUNDLE_PATH)) << host.error ();
	// Taken before any setting is made, as the state that the settings must move away from.
	std::vector<char> defaults;
	ASSERT_TRUE (host.getState (defaults));
	ASSERT_TRUE (host.setup (48000, 512, kSample32));
	ASSERT_TRUE (host.setActive (true));
	for (const auto& [name, value] : settings)
	{
		const auto info = host.findParameter (name);
		ASSERT_TRUE (info) << name;
		const auto norm = host.parseValue (info->id, value);
		ASSERT_TRUE (norm) << name;
		host.setParameter (info->id, *norm);
	}
	host.flushParameters ();
	std::vector<char> expected;
	ASSERT_TRUE (host.getState (expected));
	// If the settings had no effect, both sides of the last comparison could be the default state
	// and agree for the wrong reason.
	ASSERT_NE (expected, defaults);

	EXPECT_EQ (stateAfterLoadingPreset (dir / "saved.vstpreset"), expected);
}

TEST_F (VelaroTool, PresetFromAnotherHostPassesThroughUnchanged)
{
	// A state no typed value gives: odd normalized values and Bypass on.
	hostkit::Host other;
	ASSERT_TRUE (other.open (NQ_BUNDLE_PATH)) << other.error ();
	ASSERT_TRUE (other.setup (44100, 256, kSample64));
	ASSERT_TRUE (other.setActive (true));
	// Id 0 is Bypass. The other values have more digits than a typed plain value would lead to, so
	// a program that converts to plain values and back would lose some bits and be caught.
	other.setParameter (0, 1.0);
	other.setParameter (1, 0.123456789012345);
	other.setParameter (4, 0.987654321098765);
	other.setParameter (8, 0.314159265358979);
	other.flushParameters ();
	std::vector<char> state;
	ASSERT_TRUE (other.getState (state));
	{
		IPtr<MemoryStream> component =
		    owned (new MemoryStream (state.data (), static_cast<TSize> (state.size ())));
		IPtr<MemoryStream> file = owned (new MemoryStream);
		ASSERT_TRUE (PresetFile::savePreset (file, other.classId (), component));
		// The unnamed stream is closed at the end of this statement, so the file is complete on
		// disk before the program opens it.
		std::ofstream (dir / "other.vstpreset", std::ios::binary)
		    .write (file->getData (), static_cast<std::streamsize> (file->getSize ()));
	}

	// Floating-point samples, so that a bypassed signal can come back without any change from
	// encoding.
	noiseFile ("in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.1);
	const RunResult r =
	    run ({"in.wav", "out.wav", "--preset", "other.vstpreset", "--save-preset", "mine.vstpreset"});
	ASSERT_EQ (r.exitCode, 0) << r.err;
	EXPECT_EQ (stateAfterLoadingPreset (dir / "mine.vstpreset"), state);

	// Bypass came with the preset: the output is the input, bit for bit.
	const auto in = readAudio (dir / "in.wav");
	const auto out = readAudio (dir / "out.wav");
	ASSERT_TRUE (in && out);
	// Only the input's frames are compared; the output may run on with a tail after them.
	for (size_t k = 0; k < in->frames (); ++k)
		ASSERT_EQ (out->at (k, 0), in->at (k, 0)) << k;
}

//------------------------------------------------------------------------
struct ErrorCase
{
	// Also becomes the test's name, so it must stay unique after its spaces and signs are
	// replaced.
	const char* what;
	std::vector<std::string> args;
	int exitCode;
	// Needs to be only a part of what the program prints to its error output.
	const char* message;
};

void PrintTo (const ErrorCase& c, std::ostream* os)
{
	*os << c.what;
}

class Errors : public VelaroTool, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P (Errors, SayWhatIsWrongAndLeaveNoOutput)
{
	const ErrorCase& c = GetParam ();
	// The cases share one set of files, a good input and several faulty ones; each case's
	// arguments pick from them, and names such as gone.wav are left out on purpose.
	noiseFile ("in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.2);
	noiseFile ("three.wav", 44100, 3, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.1);
	std::ofstream (dir / "text.wav") << "this is not audio\n";
	std::ofstream (dir / "junk.vstpreset") << "VST3 but not really\n";
	{
		// A well-formed preset for a class that is not ours.
		char state[140]{};
		IPtr<MemoryStream> component = owned (new MemoryStream (state, sizeof (state)));
		IPtr<MemoryStream> file = owned (new MemoryStream);
		// The file is built by the SDK and is valid in itself; only its class id differs from the
		// plug-in's, so the refusal must come from comparing the ids.
		ASSERT_TRUE (PresetFile::savePreset (file, FUID (1, 2, 3, 4), component));
		std::ofstream (dir / "foreign.vstpreset", std::ios::binary)
		    .write (file->getData (), static_cast<std::streamsize> (file->getSize ()));
	}
	{
		// Ours, with the chunk list's entry for the state pointing before the file's start.
		std::string bytes = slurp (fs::path (NQ_PRESET_DIR) / "Concert Hall.vstpreset");
		// A preset file ends with its chunk list, so the last "Comp" is the list's entry for the
		// processor state. The 64-bit offset follows directly after these four letters, hence the
		// + 4 below.
		const auto entry = bytes.rfind ("Comp");
		ASSERT_NE (entry, std::string::npos);
		const int64_t before = -64;
		std::memcpy (&bytes[entry + 4], &before, sizeof before); // little-endian, as the format is
		std::ofstream (dir / "damaged.vstpreset", std::ios::binary) << bytes;
	}
	// Listed after all inputs are written, so that any further name after the run was left behind
	// by the program.
	const auto before = files ();

	const RunResult r = run (c.args);
	EXPECT_EQ (r.exitCode, c.exitCode) << r.err;
	EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
	EXPECT_EQ (files (), before); // no output, no temporary file
}

// The exit codes form groups: 3 for input audio that cannot be used, 4 for parameter values, 5 for
// presets, 2 for the command line and output format, and 1 for a plug-in that does not load or an
// output folder that does not exist. A new case should keep to them.
const ErrorCase kErrorCases[] = {
    {"missing input", {"gone.wav", "out.wav"}, 3, "no such file: gone.wav"},
    {"not audio", {"text.wav", "out.wav"}, 3, "text.wav is not an audio file that can be read"},
    {"three channels", {"three.wav", "out.wav"}, 3, "three.wav has 3 channels; only mono and stereo"},
    {"unknown parameter", {"in.wav", "out.wav", "--set", "Reverb=2"}, 4, "unknown parameter \"Reverb\""},
    {"above range",
     {"in.wav", "out.wav", "--set", "Rvb Time=9"},
     4,
     "Rvb Time = 9 s is out of range (0.60 to 8.00 s)"},
    {"below range", {"in.wav", "out.wav", "--set", "Predelay=0.5ms"}, 4, "Predelay = 0.5 ms is out of range"},
    {"not a number", {"in.wav", "out.wav", "--set", "Mix=lots"}, 4, "\"lots\" is not a number for Mix"},
    {"no value", {"in.wav", "out.wav", "--set", "Mix"}, 4, "\"Mix\" is not NAME=VALUE"},
    {"automation out of range", {"in.wav", "out.wav", "--automate", "Mix=50@0,120@0.1"}, 4, "out of range"},
    {"automation out of order", {"in.wav", "out.wav", "--automate", "Mix=50@0.1,20@0"}, 4, "in time order"},
    {"missing preset", {"in.wav", "out.wav", "--preset", "none.vstpreset"}, 5, "no such preset file"},
    {"not a preset", {"in.wav", "out.wav", "--preset", "junk.vstpreset"}, 5, "is not a VST 3 preset"},
    {"foreign preset",
     {"in.wav", "out.wav", "--preset", "foreign.vstpreset"},
     5,
     "is a preset for another plug-in"},
    {"damaged preset",
     {"in.wav", "out.wav", "--preset", "damaged.vstpreset"},
     5,
     "damaged.vstpreset is damaged: a chunk lies outside the file"},
    {"unknown preset name",
     {"in.wav", "out.wav", "--preset", "Concert Hal"},
     5,
     "no preset file or factory preset named \"Concert Hal\"; the factory presets are:\n"},
    {"unknown extension", {"in.wav", "out.mp9"}, 2, "cannot tell the output format"},
    {"encoding the container cannot hold", {"in.wav", "out.flac", "--encoding", "double"}, 2, "cannot hold"},
    {"unknown option", {"in.wav", "out.wav", "--reverb"}, 2, "--reverb"},
    {"no plug-in there", {"in.wav", "out.wav", "--plugin", "nowhere.vst3"}, 1, "cannot load the plug-in"},
    {"output folder missing", {"in.wav", "sub/out.wav"}, 1, "does not exist"},
};

INSTANTIATE_TEST_SUITE_P (Velaro, Errors, testing::ValuesIn (kErrorCases),
                          [] (const testing::TestParamInfo<ErrorCase>& info)
                          {
	                          // Test names may hold only letters, digits and underscores: "not a
	                          // number" becomes not_a_number.
	                          std::string name = info.param.what;
	                          for (char& ch : name)
		                          if (!std::isalnum (static_cast<unsigned char> (ch)))
			                          ch = '_';
	                          return name;
                          });

TEST_F (VelaroTool, InterruptedRenderLeavesNoFile)
{
	// Long enough, in blocks of one sample, to be caught while writing.
	noiseFile ("long.wav", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 120.0);
	// Uses spawnTool and not run (), because the test has to act while the program is still
	// working. With one sample per block, the file's 960000 samples make 960000 blocks.
	const pid_t pid = spawnTool ({"long.wav", "out.wav", "--block", "1"}, dir);
	ASSERT_GT (pid, 0);
	bool writing = false;
	// Looks up to 20000 times with a pause of 1 ms, so it waits at least 20 s before it gives up.
	// The sign to wait for is a hidden file whose name starts with the output's name: the program
	// writes there first.
	for (int i = 0; i < 20000 && !writing; ++i)
	{
		for (const auto& e : fs::directory_iterator (dir))
			writing = writing || e.path ().filename ().string ().rfind (".out.wav.", 0) == 0;
		if (!writing)
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	ASSERT_TRUE (writing);
	kill (pid, SIGTERM);
	const RunResult r = waitFor (pid, dir);
	// The program must end by the signal itself and not with an ordinary exit code, so whoever
	// started it can see that it was interrupted, even though it removes its temporary file first.
	EXPECT_EQ (r.signal, SIGTERM);
	EXPECT_EQ (files (), (std::vector<std::string>{"long.wav"}));
}

//------------------------------------------------------------------------
TEST_F (VelaroTool, AutomationTakesEffectInTheBlockOfItsTime)
{
	noiseFile ("in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1.0);
	// Dry until 0.5 s, then fully wet.
	const RunResult r =
	    run ({"in.wav", "out.wav", "--set", "Mix=0", "--automate", "Mix=100@0.5", "--block", "7"});
	ASSERT_EQ (r.exitCode, 0) << r.err;
	const auto in = readAudio (dir / "in.wav");
	const auto out = readAudio (dir / "out.wav");
	ASSERT_TRUE (in && out);
	size_t firstChange = 0;
	// Walks on while the output is bit for bit the dry signal, so even the faintest trace of
	// reverb or a slight change in level ends the count.
	while (firstChange < in->frames () &&
	       out->at (firstChange, 0) == (in->at (firstChange, 0) + kDenormalGuard) * kUnityLevel)
		++firstChange;
	// The point at sample 24000 goes with the block of seven that holds it,
	// which starts at 23996; the processor takes it for the whole block.
	EXPECT_EQ (firstChange, 23996u);
}

TEST_F (VelaroTool, KeepsTheInputsFormatUnlessAsked)
{
	// One conversion each: the first three keep container and encoding, the fourth goes from float
	// to FLAC, which stores only integers and so gets 24 bits, and the last two ask for an
	// encoding and a rate.
	struct Case
	{
		const char* in;
		int inFormat;
		std::vector<std::string> extra;
		const char* out;
		int outFormat;
		int outRate;
	} cases[] = {
	    {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, "a-out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
	    {"b.flac",
	     SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
	     {},
	     "b-out.flac",
	     SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
	     44100},
	    {"c.aiff",
	     SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
	     {},
	     "c-out.aiff",
	     SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
	     44100},
	    {"d.wav",
	     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
	     {},
	     "d-out.flac",
	     SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
	     44100},
	    {"e.wav",
	     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
	     {"--encoding", "float"},
	     "e-out.wav",
	     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
	     44100},
	    {"f.wav",
	     SF_FORMAT_WAV | SF_FORMAT_PCM_24,
	     {"--rate", "96000"},
	     "f-out.wav",
	     SF_FORMAT_WAV | SF_FORMAT_PCM_24,
	     96000},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.in);
		noiseFile (c.in, 44100, 2, c.inFormat, 0.2);
		// Without the tail the expected length is simply the duration times the output rate.
		std::vector<std::string> args{c.in, c.out, "--no-tail"};
		args.insert (args.end (), c.extra.begin (), c.extra.end ());
		const RunResult r = run (args);
		ASSERT_EQ (r.exitCode, 0) << r.err;
		const auto out = readAudio (dir / c.out);
		ASSERT_TRUE (out);
		EXPECT_EQ (out->format, c.outFormat);
		EXPECT_EQ (out->rate, c.outRate);
		// 0.2 s are 8820 frames at 44.1 kHz and 19200 at 96 kHz. One frame of leeway allows for
		// rounding when the rate is converted.
		EXPECT_NEAR (static_cast<double> (out->frames ()), 0.2 * c.outRate, 1.0);
	}
}

//------------------------------------------------------------------------
TEST_F (VelaroTool, DemoWritesDryAndWetFiles)
{
	for (const bool named : {true, false})
	{
		SCOPED_TRACE (named ? "velaro demo --out" : "velaro with no input");
		const fs::path folder = dir / (named ? "mine" : "velaro-demo");
		// Started without arguments, the program must do the same as the demo command, but into
		// its default folder velaro-demo.
		const RunResult r = named ? run ({"demo", "--out", "mine"}) : run ({});
		ASSERT_EQ (r.exitCode, 0) << r.err;
		EXPECT_NE (r.out.find ((fs::path (named ? "mine" : "velaro-demo") / "wet.wav").string ()),
		           std::string::npos)
		    << r.out;
		const auto dry = readAudio (folder / "dry.wav");
		const auto wet = readAudio (folder / "wet.wav");
		ASSERT_TRUE (dry && wet);
		EXPECT_EQ (dry->channels, 2);
		EXPECT_EQ (wet->channels, 2);
		EXPECT_EQ (wet->rate, 48000);
		// The default Rvb Time's tail at 48 kHz.
		EXPECT_EQ (wet->frames (), dry->frames () + 100799u);

		double dryPeak = 0.0, tailEnergy = 0.0;
		for (double v : dry->samples)
			dryPeak = std::max (dryPeak, std::fabs (v));
		// Only frames beyond the end of the dry file are summed, so the energy found here can only
		// be reverberation.
		for (size_t k = dry->frames (); k < wet->frames (); ++k)
			tailEnergy += wet->at (k, 0) * wet->at (k, 0) + wet->at (k, 1) * wet->at (k, 1);
		// The dry signal must be loud enough to be useful and must stay below full scale, so that
		// it does not clip.
		EXPECT_GT (dryPeak, 0.5);
		EXPECT_LT (dryPeak, 1.0);
		EXPECT_GT (tailEnergy, 0.0); // the hall rings on after the dry signal
	}
}

//------------------------------------------------------------------------
/** The T30 column of the tool's table, by band name ("125 Hz", "1 kHz"). */
std::vector<std::pair<std::string, double>> t30Column (const std::string& table)
{
	std::vector<std::pair<std::string, double>> rows;
	std::istringstream lines (table);
	for (std::string line; std::getline (lines, line);)
	{
		std::istringstream words (line);
		std::string number, unit, t30;
		// Keeps only lines that begin with a whole number, then Hz or kHz, then a third word, such
		// as "1 kHz 1.79"; headings and other text fall through. A value of "n/a" becomes -1,
		// which no comparison with a real decay time accepts.
		if (!(words >> number >> unit >> t30) || (unit != "Hz" && unit != "kHz") ||
		    number.find_first_not_of ("0123456789") != std::string::npos)
			continue;
		rows.emplace_back (number + " " + unit, t30 == "n/a" ? -1.0 : std::stod (t30));
	}
	return rows;
}

TEST_F (VelaroTool, AnalysisOfAKnownDecayReportsIt)
{
	// A tone at each band's mid frequency, all losing 60 dB of energy in
	// 1.8 s, 3 s long (-100 dB at the end).
	const double t60 = 1.8;
	const int rate = 48000;
	std::vector<double> h (static_cast<size_t> (3.0 * rate), 0.0);
	for (size_t i = 0; i < h.size (); ++i)
	{
		const double t = static_cast<double> (i) / rate;
		// Seven tones of 0.1 add up to at most 0.7, so the sum stays below full scale.
		for (double f : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0})
			h[i] += 0.1 * std::sin (2.0 * M_PI * f * t);
		// An energy loss of 60 dB is a factor of 1000 in amplitude, hence the exponent -3 at t =
		// t60. At 3 s the factor is 10 to the power of -5.
		h[i] *= std::pow (10.0, -3.0 * t / t60);
	}
	writeAudio (dir / "decay.wav", rate, 1, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, h);

	const RunResult r = run ({"analyze", "--from", "decay.wav", "--plot", "decay.png"});
	ASSERT_EQ (r.exitCode, 0) << r.err;
	const auto rows = t30Column (r.out);
	ASSERT_EQ (rows.size (), 7u) << r.out;
	EXPECT_EQ (rows.front ().first, "125 Hz");
	EXPECT_EQ (rows.back ().first, "8 kHz");
	for (const auto& [band, t30] : rows)
		EXPECT_NEAR (t30, t60, 0.02 * t60) << band;
	// The signature at the start of a PNG file. This shows that an image was written, not what it
	// depicts.
	EXPECT_EQ (slurp (dir / "decay.png").substr (0, 8), std::string ("\x89PNG\r\n\x1a\n", 8));
}

TEST_F (VelaroTool, ReverbIsHeardFromTheFirstSample)
{
	// An impulse at the very start of the file: the wet response must not be
	// lost to whatever the plug-in does right after activation.
	std::vector<double> impulse (2 * 24000, 0.0);
	// Both channels of frame 0.
	impulse[0] = impulse[1] = 1.0;
	writeAudio (dir / "click.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, impulse);
	const RunResult r = run ({"click.wav", "wet.wav", "--set", "Mix=100", "--no-tail"});
	ASSERT_EQ (r.exitCode, 0) << r.err;
	const auto wet = readAudio (dir / "wet.wav");
	ASSERT_TRUE (wet);
	// Energy in the first 200 ms and from 300 to 500 ms: at the default Rvb
	// Time the hall has decayed by some 15 dB between the two, it has not
	// fallen silent.
	double early = 0.0, late = 0.0;
	for (size_t k = 0; k < 24000; ++k)
	{
		const double e = wet->at (k, 0) * wet->at (k, 0) + wet->at (k, 1) * wet->at (k, 1);
		// At 48 kHz 9600 frames are 200 ms and 14400 are 300 ms. The frames between belong to
		// neither sum.
		if (k < 9600)
			early += e;
		else if (k >= 14400)
			late += e;
	}
	EXPECT_GT (early, 0.0);
	// A limit of 0.01 is 20 dB down, which leaves about 5 dB of room below the expected decay.
	EXPECT_GT (late, 0.01 * early);

	// A preroll of silence before the file (a host that plays from before the
	// material) leaves the render as it is, to far below any converter.
	const RunResult a =
	    run ({"click.wav", "plain.wav", "--set", "Mix=100", "--no-tail", "--encoding", "double"});
	// Stored as double, because the rounding of a smaller encoding would hide or exceed the limit
	// of 1e-12 used below.
	const RunResult b = run ({"click.wav", "preroll.wav", "--set", "Mix=100", "--no-tail", "--encoding",
	                          "double", "--preroll", "1"});
	ASSERT_EQ (a.exitCode, 0) << a.err;
	ASSERT_EQ (b.exitCode, 0) << b.err;
	const auto plain = readAudio (dir / "plain.wav");
	const auto prerolled = readAudio (dir / "preroll.wav");
	ASSERT_TRUE (plain && prerolled);
	// The preroll must not appear in the file: both renders have the same length, so the same
	// index means the same moment.
	ASSERT_EQ (plain->samples.size (), prerolled->samples.size ());
	for (size_t k = 0; k < plain->samples.size (); ++k)
		ASSERT_NEAR (plain->samples[k], prerolled->samples[k], 1e-12) << k;
}

TEST_F (VelaroTool, MeasuredDecayGrowsWithRvbTime)
{
	// Starting at 0 also rejects the -1 that t30Column gives for a band without a result.
	double previous = 0.0;
	for (const char* rvbTime : {"0.6", "2.5", "8"})
	{
		SCOPED_TRACE (rvbTime);
		const RunResult r = run ({"analyze", "--set", std::string ("Rvb Time=") + rvbTime, "--ir", "ir.wav",
		                          "--plot", "plot.png", "--rate", "44100"});
		ASSERT_EQ (r.exitCode, 0) << r.err;
		const auto rows = t30Column (r.out);
		ASSERT_EQ (rows.size (), 7u) << r.out;
		// The bands come in rising order, 125, 250, 500 Hz and then 1 kHz at index 3.
		const double t30At1k = rows[3].second;
		EXPECT_GT (t30At1k, previous) << r.out;
		previous = t30At1k;
		const auto ir = readAudio (dir / "ir.wav");
		ASSERT_TRUE (ir);
		EXPECT_EQ (ir->rate, 44100);
		EXPECT_TRUE (fs::exists (dir / "plot.png"));
	}
}

//------------------------------------------------------------------------
// Factory presets.

/** Names and plain values of the preset table, row by row. */
std::vector<std::vector<std::pair<std::string, std::string>>> presetTable ()
{
	std::ifstream file (NQ_PRESET_TABLE);
	std::vector<std::string> header;
	std::vector<std::vector<std::pair<std::string, std::string>>> rows;
	for (std::string line; std::getline (file, line);)
	{
		// Comments and blank lines are skipped before the header is looked for, so the header is
		// the first line with content.
		if (line.empty () || line.front () == '#')
			continue;
		std::vector<std::string> fields;
		std::stringstream in (line);
		for (std::string f; std::getline (in, f, '\t');)
			fields.push_back (f);
		if (header.empty ())
			header = fields;
		else
		{
			rows.emplace_back ();
			// Each value is paired with its column's name, so callers look values up by name and
			// the table's columns may change places.
			for (size_t i = 0; i < fields.size () && i < header.size (); ++i)
				rows.back ().emplace_back (header[i], fields[i]);
		}
	}
	return rows;
}

std::string valueOf (const std::vector<std::pair<std::string, std::string>>& row, const std::string& column)
{
	for (const auto& [name, value] : row)
		if (name == column)
			return value;
	// A missing column is recorded as a failure, and "0" is returned so that callers can go on to
	// std::stod without an exception.
	ADD_FAILURE () << "no column " << column;
	return "0";
}

//------------------------------------------------------------------------
// The editor's decay display against what the analysis measures.

/** T30 of an octave band as the analysis measures it, from the display's
    model: the band (a sixth-order Butterworth band-pass) sees a sum of
    decays, one per frequency, each weighted by the input low-pass and the
    band filter; its Schroeder curve is fitted from -5 to -35 dB. */
double bandT30 (const NQ::DecayModel& model, double centreHz)
{
	struct Part
	{
		double weight, t60;
	};
	std::vector<Part> parts;
	// This comes to the square root of 2. At the band's upper edge, centre times the square root
	// of 2, x is then exactly 1 and the filter lets half the energy through, which is its -3 dB
	// point.
	const double q = 1.0 / (std::sqrt (2.0) - 1.0 / std::sqrt (2.0));
	// 193 frequencies, 24 to the octave, from four octaves below the centre to four above, because
	// the skirts of the filter also let in decays from outside the band.
	for (int i = -96; i <= 96; ++i)
	{
		const double hz = centreHz * std::pow (2.0, i / 24.0);
		// Leaves out what a 48 kHz signal cannot hold; for the 8 kHz band the upper steps would
		// otherwise run to 128 kHz.
		if (hz >= 24000.0)
			continue;
		const double x = q * (hz / centreHz - centreHz / hz);
		const double band = 1.0 / (1.0 + std::pow (x, 6.0));
		const double input = model.inputGainAt (hz);
		// The input gain is squared because the weights are energies. The factor hz is there
		// because the steps are equal in octaves: each higher step stands for a wider stretch of
		// frequencies.
		parts.push_back ({input * input * band * hz, model.t60At (hz)});
	}
	// The backward-integrated energy from t on, relative to all of it.
	const auto schroederDb = [&] (double t)
	{
		double now = 0.0, all = 0.0;
		for (const Part& p : parts)
		{
			// A decay's energy falls as 10 to the power of -6 t / t60, and its integral from t
			// onwards is proportional to t60 times that value. The constant left out is the same
			// in both sums and cancels in the ratio.
			now += p.weight * p.t60 * std::pow (10.0, -6.0 * t / p.t60);
			all += p.weight * p.t60;
		}
		return 10.0 * std::log10 (now / all);
	};
	const auto timeAt = [&] (double db)
	{
		// Bisection works because the curve only falls: while the middle is still above the wanted
		// level, the crossing lies later. It must lie within 60 s, and sixty halvings bring it
		// down to rounding error.
		double lo = 0.0, hi = 60.0;
		for (int i = 0; i < 60; ++i)
		{
			const double mid = 0.5 * (lo + hi);
			(schroederDb (mid) > db ? lo : hi) = mid;
		}
		return lo;
	};
	// Twice the time for 30 dB. For a single decay with a t60 of 1.8 s the levels are reached at
	// 0.15 s and 1.05 s, which gives 2 * 0.9 = 1.8 again.
	return 2.0 * (timeAt (-35.0) - timeAt (-5.0));
}

double normalizedOf (NQ::ParamId id, double plain)
{
	// Turns a plain value back into the normalized one that the model takes. With the exponential
	// law, 1.6 s in a range of 0.6 to 8 s gives ln (2.667) / ln (13.33) = 0.3787. Nothing is
	// clamped, so plain has to lie within the range.
	const NQ::ParamDef& d = NQ::kParamTable[id];
	return d.law == NQ::ParamLaw::Exponential
	           ? std::log (plain / d.minPlain) / std::log (d.maxPlain / d.minPlain)
	           : (plain - d.minPlain) / (d.maxPlain - d.minPlain);
}

TEST_F (VelaroTool, DecayDisplayAgreesWithTheMeasuredOctaveBands)
{
	struct Case
	{
		std::string name; // empty: the defaults
		double rvbTime, size, hfDamp, lpCut;
	};
	std::vector<Case> cases{{"", 1.6, 10000, 75, 2500}};
	for (const auto& row : presetTable ())
		cases.push_back ({valueOf (row, "Name"), std::stod (valueOf (row, "Rvb Time")),
		                  std::stod (valueOf (row, "Size")), std::stod (valueOf (row, "HFDamp")),
		                  std::stod (valueOf (row, "LPCut"))});
	// In the same order as the rows that t30Column returns, since the loop below pairs them by
	// index.
	const double centres[] = {125, 250, 500, 1000, 2000, 4000, 8000};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name.empty () ? "defaults" : c.name);
		std::vector<std::string> args{"analyze", "--no-plot", "--quiet"};
		if (!c.name.empty ())
			args.insert (args.end (), {"--preset", c.name, "--set", "Mix=100"});
		const RunResult r = run (args);
		ASSERT_EQ (r.exitCode, 0) << r.err;
		const auto measured = t30Column (r.out);
		ASSERT_EQ (measured.size (), 7u) << r.out;

		NQ::DecayModel::Settings s;
		s.rvbTime = normalizedOf (NQ::kRvbTimeId, c.rvbTime);
		s.size = normalizedOf (NQ::kSizeId, c.size);
		s.hfDamp = normalizedOf (NQ::kHFDampId, c.hfDamp);
		s.lpCut = normalizedOf (NQ::kLPCutId, c.lpCut);
		const NQ::DecayModel model (s);
		for (size_t b = 0; b < 7; ++b)
		{
			const double shown = bandT30 (model, centres[b]);
			// 10 % of the measured time but at least 0.05 s: a band of 1.6 s may differ by 0.16 s,
			// one of 0.3 s by 0.05 s. A band without a result (-1) gets the 0.05 as well and
			// fails.
			const double tolerance = std::max (0.10 * measured[b].second, 0.05);
			EXPECT_NEAR (shown, measured[b].second, tolerance) << measured[b].first;
		}
	}
}

// The presets the plug-in carries for its panel are the files the build
// makes of the same table, to the bit: the panel names a preset a host
// loads from those files.
TEST (FactoryPresetsCarried, AreTheFilesTheBuildMakesToTheBit)
{
	std::set<std::string> carried, made;
	for (const auto& preset : NQ::factoryPresets ())
	{
		SCOPED_TRACE (preset.name);
		carried.insert (preset.name + ".vstpreset");
		NQ::PlugState file;
		std::string why;
		ASSERT_TRUE (NQ::PresetLibrary::read (
		    (fs::path (NQ_PRESET_DIR) / (preset.name + ".vstpreset")).string (), file, why))
		    << why;
		// Both states are compared as written streams, which covers the whole stored state bit by
		// bit without listing its members.
		MemoryStream a, b;
		ASSERT_EQ (NQ::writeState (&a, file), kResultOk);
		ASSERT_EQ (NQ::writeState (&b, preset.state), kResultOk);
		ASSERT_EQ (a.getSize (), b.getSize ());
		EXPECT_EQ (std::memcmp (a.getData (), b.getData (), static_cast<size_t> (a.getSize ())), 0);
	}
	for (const auto& e : fs::directory_iterator (NQ_PRESET_DIR))
		made.insert (e.path ().filename ().string ());
	EXPECT_EQ (carried.size (), 13u);
	// With equal sets, each carried preset has its file and the folder holds nothing else.
	EXPECT_EQ (carried, made);
}

TEST_F (VelaroTool, ListsTheFactoryPresetsAndLoadsThemByName)
{
	const RunResult list = run ({"presets"});
	ASSERT_EQ (list.exitCode, 0) << list.err;
	for (const auto& row : presetTable ())
	{
		const std::string name = valueOf (row, "Name");
		const std::string file = (fs::path (NQ_PRESET_DIR) / (name + ".vstpreset")).string ();
		// The blank after the name makes sure that it is printed whole, not only as the start of a
		// longer word or a file name.
		EXPECT_NE (list.out.find (name + " "), std::string::npos) << list.out;
		EXPECT_NE (list.out.find (file), std::string::npos) << list.out;
	}

	// A name that matches none lists them all.
	noiseFile ("in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.1);
	// "Hall" occurs within the name "Concert Hall", so this also shows that a part of a name is
	// not enough.
	const RunResult unknown = run ({"in.wav", "out.wav", "--preset", "Hall"});
	EXPECT_EQ (unknown.exitCode, 5);
	for (const auto& row : presetTable ())
		EXPECT_NE (unknown.err.find ("\n  " + valueOf (row, "Name") + "\n"), std::string::npos)
		    << unknown.err;

	// By name, in any case: the render starts from the factory file's state.
	const RunResult r =
	    run ({"in.wav", "out.wav", "--preset", "cONCERT hALL", "--save-preset", "used.vstpreset"});
	ASSERT_EQ (r.exitCode, 0) << r.err;
	const std::vector<char> used = stateAfterLoadingPreset (dir / "used.vstpreset");
	EXPECT_EQ (used, stateAfterLoadingPreset (fs::path (NQ_PRESET_DIR) / "Concert Hall.vstpreset"));
	// A file of that name in the working folder is a path, and wins.
	fs::copy_file (fs::path (NQ_PRESET_DIR) / "Drum Room.vstpreset", dir / "Concert Hall");
	// The copied file holds Drum Room under the name Concert Hall, so the state saved here tells
	// which of the two was loaded.
	const RunResult local =
	    run ({"in.wav", "out.wav", "--preset", "Concert Hall", "--save-preset", "local.vstpreset"});
	ASSERT_EQ (local.exitCode, 0) << local.err;
	EXPECT_EQ (stateAfterLoadingPreset (dir / "local.vstpreset"),
	           stateAfterLoadingPreset (fs::path (NQ_PRESET_DIR) / "Drum Room.vstpreset"));
}

/** What a listener tells apart: the decay measured at 500 Hz and 1 kHz, and
    the settings that move or colour the reverb without changing its decay. */
struct Heard
{
	std::string name;
	// The measured times start at 0, which stands for "not found in the output"; the test asserts
	// that they are above 0 before it compares presets.
	double t30At500{0.0};
	double t30At1k{0.0};
	double edtAt1k{0.0};
	double predelayMs{0.0};
	double lpCutHz{0.0};
	double diffusion{0.0};
};

bool ratioAbove (double a, double b, double ratio)
{
	// The order of a and b does not matter. If just one of them is 0 the ratio counts as exceeded;
	// if both are, it does not.
	return std::max (a, b) > ratio * std::min (a, b);
}

/** Why two presets sound different, or empty when they would not. */
std::string audibleDifference (const Heard& a, const Heard& b)
{
	// Reverberation times about 5 % apart are just noticeable (ISO 3382-1,
	// annex A); 10 % is clearly heard.
	if (ratioAbove (a.t30At500, b.t30At500, 1.1) || ratioAbove (a.t30At1k, b.t30At1k, 1.1))
		return "T30";
	if (ratioAbove (a.edtAt1k, b.edtAt1k, 1.1))
		return "EDT";
	// A gap between source and hall grown by half and by 15 ms or more.
	if (std::fabs (a.predelayMs - b.predelayMs) >= 15.0 && ratioAbove (a.predelayMs, b.predelayMs, 1.5))
		return "Predelay";
	// The hall's input band-limited more than half an octave apart.
	if (ratioAbove (a.lpCutHz, b.lpCutHz, std::sqrt (2.0)))
		return "LPCut";
	// Smooth against grainy: distinct early echoes at low diffusion.
	if (std::fabs (a.diffusion - b.diffusion) >= 40.0)
		return "Diffusion";
	// The checks run from the measured decay to the settings and stop at the first that applies,
	// so the word returned names one difference, not all of them. Empty means that none was large
	// enough.
	return {};
}

TEST_F (VelaroTool, FactoryPresetsDifferPairwiseInWhatIsHeard)
{
	std::vector<Heard> presets;
	for (const auto& row : presetTable ())
	{
		Heard h;
		h.name = valueOf (row, "Name");
		h.predelayMs = std::stod (valueOf (row, "Predelay"));
		h.lpCutHz = std::stod (valueOf (row, "LPCut"));
		h.diffusion = std::stod (valueOf (row, "Diffusion"));
		// Measured on the wet signal, as the README's table is.
		const RunResult r = run ({"analyze", "--no-plot", "--quiet", "--preset", h.name});
		ASSERT_EQ (r.exitCode, 0) << h.name << ": " << r.err;
		std::istringstream lines (r.out);
		for (std::string line; std::getline (lines, line);)
		{
			std::istringstream words (line);
			std::string number, unit, t30, t20, edt;
			// Needs five words, the last being the early decay time. A row without results is
			// skipped, which leaves the zeros in place for the assertions below to catch.
			if (!(words >> number >> unit >> t30 >> t20 >> edt) || t30 == "n/a" || edt == "n/a")
				continue;
			if (number == "500" && unit == "Hz")
				h.t30At500 = std::stod (t30);
			if (number == "1" && unit == "kHz")
			{
				h.t30At1k = std::stod (t30);
				h.edtAt1k = std::stod (edt);
			}
		}
		ASSERT_GT (h.t30At500, 0.0) << r.out;
		ASSERT_GT (h.t30At1k, 0.0) << r.out;
		ASSERT_GT (h.edtAt1k, 0.0) << r.out;
		presets.push_back (h);
	}
	// With no or few rows the loops over pairs would have little to compare and would pass, so the
	// number is checked first.
	ASSERT_GE (presets.size (), 12u);
	// Each pair is compared once; 13 presets make 78 pairs.
	for (size_t i = 0; i < presets.size (); ++i)
		for (size_t k = i + 1; k < presets.size (); ++k)
			EXPECT_NE (audibleDifference (presets[i], presets[k]), "")
			    << presets[i].name << " and " << presets[k].name << " are near-duplicates: T30 "
			    << presets[i].t30At1k << " and " << presets[k].t30At1k << " s, EDT " << presets[i].edtAt1k
			    << " and " << presets[k].edtAt1k << " s";
}

//------------------------------------------------------------------------
struct BadTableCase
{
	const char* what;
	const char* header;
	// May hold several table lines; the final line break is added when the file is written.
	std::string rows;
	const char* message;
};

void PrintTo (const BadTableCase& c, std::ostream* os)
{
	*os << c.what;
}

class BadPresetTable : public VelaroTool, public testing::WithParamInterface<BadTableCase>
{
};

TEST_P (BadPresetTable, FailsNamingTheEntryAndWritesNothing)
{
	const BadTableCase& c = GetParam ();
	// A good row first, then the bad one.
	std::ofstream (dir / "table.tsv") << "# a test table\n" << c.header << "\n" << c.rows << "\n";
	const RunResult r = run ({"presets", "--make", "table.tsv", "--out", "made"});
	// The same exit code as for a bad value typed on the command line.
	EXPECT_EQ (r.exitCode, 4) << r.err;
	EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
	// Not even the good row's preset.
	EXPECT_FALSE (fs::exists (dir / "made"));
}

constexpr const char* kHeader = "Name\tLevel\tMix\tPredelay\tRvb Time\tSize\tDiffusion\tHFDamp\tLPCut\tFor";
// Ends with a line break so that a bad row can be appended to it. It has to stand before
// kBadTables, which copies it: variables of one file are initialised in the order of their
// definition.
const std::string kGood = "Good\t0\t25\t20\t1.6\t10000\t100\t75\t2500\tfine\n";

// Apart from the two cases with a changed header, the fault lies in the second row, after a good
// one, so the program must not write presets while it is still reading. The repeated name differs
// only in case, "Good" and "good", because presets are found by name in any case.
const BadTableCase kBadTables[] = {
    {"unknown parameter", "Name\tLevel\tMix\tPredelay\tRevrb Time\tSize\tDiffusion\tHFDamp\tLPCut\tFor",
     kGood, "table.tsv line 3, preset \"Good\": unknown parameter \"Revrb Time\""},
    {"above range", kHeader, kGood + "Too Long\t0\t25\t20\t9\t10000\t100\t75\t2500\tx",
     "table.tsv line 4, preset \"Too Long\": Rvb Time = 9 s is out of range (0.60 to 8.00 s)"},
    {"below range", kHeader, kGood + "Too Low\t0\t25\t20\t1.6\t10000\t100\t75\t400\tx",
     "table.tsv line 4, preset \"Too Low\": LPCut = 400 Hz is out of range"},
    {"not a number", kHeader, kGood + "Words\t0\tlots\t20\t1.6\t10000\t100\t75\t2500\tx",
     "preset \"Words\": \"lots\" is not a number for Mix"},
    {"parameter left out", "Name\tLevel\tMix\tPredelay\tRvb Time\tDiffusion\tHFDamp\tLPCut\tFor",
     "Good\t0\t25\t20\t1.6\t100\t75\t2500\tfine", "the table gives no value for Size"},
    {"missing value", kHeader, kGood + "Gap\t0\t25\t20\t1.6\t10000\t100\t75\tx",
     "line 4: preset \"Gap\" has 9 fields for the header's 10"},
    {"empty value", kHeader, kGood + "Hole\t0\t25\t\t1.6\t10000\t100\t75\t2500\tx",
     "preset \"Hole\" has no value for Predelay"},
    {"same name twice", kHeader, kGood + "good\t0\t25\t20\t1.6\t10000\t100\t75\t2500\tx",
     "line 4: a second preset named \"good\""},
    {"name that is no file name", kHeader, kGood + "A/B\t0\t25\t20\t1.6\t10000\t100\t75\t2500\tx",
     "\"A/B\" is not a preset name"},
};

INSTANTIATE_TEST_SUITE_P (Velaro, BadPresetTable, testing::ValuesIn (kBadTables),
                          [] (const testing::TestParamInfo<BadTableCase>& info)
                          {
	                          std::string name = info.param.what;
	                          for (char& ch : name)
		                          if (!std::isalnum (static_cast<unsigned char> (ch)))
			                          ch = '_';
	                          return name;
                          });

} // namespace
