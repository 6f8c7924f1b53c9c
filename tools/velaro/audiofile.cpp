/*
 * Audio passes through as blocks of separate left and right doubles, and is interleaved only
 * around the libsndfile and libsamplerate calls. Sources are pulled: a file reader or memory
 * buffer supplies frames, and the resampler wraps another source by reference, so that source must
 * outlive it. On the output side the writer lets libsndfile fill an AtomicFile's temporary file,
 * and commit() closes the sound file before the rename. The format functions at the end pick a
 * container and encoding that libsndfile accepts for stereo at the given rate.
 */
#include "audiofile.h"
#include "errors.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace velaro
{

namespace fs = std::filesystem;

//------------------------------------------------------------------------
SoundFileReader::SoundFileReader (const std::string& filePath) : path (filePath)
{
	std::error_code ec;
	if (!fs::exists (path, ec))
		throw ToolError (kExitInput, "no such file: " + path);
	if (fs::is_directory (path, ec))
		throw ToolError (kExitInput, path + " is a folder, not an audio file");
	SF_INFO info{};
	file = sf_open (path.c_str (), SFM_READ, &info);
	if (!file)
		throw ToolError (kExitInput, path + " is not an audio file that can be read (" +
		                                 std::string (sf_strerror (nullptr)) + ")");
	if (info.channels > 2)
	{
		// A constructor that throws never gets its destructor run, so the handle is closed by hand
		// here.
		sf_close (file);
		file = nullptr;
		throw ToolError (kExitInput, path + " has " + std::to_string (info.channels) +
		                                 " channels; only mono and stereo files can be rendered");
	}
	rate = info.samplerate;
	frames = info.frames;
	channelCount = info.channels;
	fileFormat = info.format;
}

SoundFileReader::~SoundFileReader ()
{
	if (file)
		sf_close (file);
}

size_t SoundFileReader::read (double* left, double* right, size_t count)
{
	interleaved.resize (count * static_cast<size_t> (channelCount));
	const sf_count_t got = sf_readf_double (file, interleaved.data (), static_cast<sf_count_t> (count));
	if (got < 0)
		throw ToolError (kExitInput, "cannot read " + path + ": " + sf_strerror (file));
	const auto n = static_cast<size_t> (got);
	if (channelCount == 1)
	{
		std::copy_n (interleaved.begin (), n, left);
		std::copy_n (interleaved.begin (), n, right);
	}
	else
	{
		for (size_t i = 0; i < n; ++i)
		{
			left[i] = interleaved[2 * i];
			right[i] = interleaved[2 * i + 1];
		}
	}
	return n;
}

//------------------------------------------------------------------------
ResamplingSource::ResamplingSource (AudioSource& source, double newRate)
    : upstream (source), rate (newRate), ratio (newRate / source.sampleRate ())
{
	int err = 0;
	state = src_new (SRC_SINC_BEST_QUALITY, 2, &err);
	if (!state)
		throw ToolError (kExitFailure, std::string ("sample-rate converter: ") + src_strerror (err));
	if (!src_is_valid_ratio (ratio))
	{
		// The state is already allocated at this point, so a refused ratio must free it before
		// throwing.
		src_delete (state);
		throw ToolError (kExitUsage, "cannot convert from " + std::to_string (source.sampleRate ()) +
		                                 " Hz to " + std::to_string (newRate) + " Hz");
	}
}

ResamplingSource::~ResamplingSource ()
{
	if (state)
		src_delete (state);
}

int64_t ResamplingSource::lengthFrames () const
{
	// Rounded to the nearest frame: 44100 frames taken from 44.1 kHz to 48 kHz give 48000.
	return static_cast<int64_t> (std::llround (static_cast<double> (upstream.lengthFrames ()) * ratio));
}

// Pulls input in chunks and converts until the request is met or the converter runs dry. Input the
// converter has not yet used stays in `in` between calls, marked by inUsed and inAvail, so a small
// request does not lose the rest of a chunk.
size_t ResamplingSource::read (double* left, double* right, size_t frames)
{
	constexpr size_t kChunk = 4096;
	size_t produced = 0;
	while (produced < frames && !finished)
	{
		// Refilled only when every frame has been consumed, since a refill overwrites the buffer.
		// A read of 0 frames marks the end, and upstream is not asked again.
		if (inUsed == inAvail && !upstreamDone)
		{
			upL.resize (kChunk);
			upR.resize (kChunk);
			inAvail = upstream.read (upL.data (), upR.data (), kChunk);
			inUsed = 0;
			upstreamDone = inAvail == 0;
			// The converter works in 32-bit floats.
			in.resize (2 * inAvail);
			for (size_t i = 0; i < inAvail; ++i)
			{
				in[2 * i] = static_cast<float> (upL[i]);
				in[2 * i + 1] = static_cast<float> (upR[i]);
			}
		}
		const size_t want = std::min (frames - produced, kChunk);
		out.resize (2 * want);
		SRC_DATA data{};
		data.data_in = in.data () + 2 * inUsed;
		data.input_frames = static_cast<long> (inAvail - inUsed);
		data.data_out = out.data ();
		data.output_frames = static_cast<long> (want);
		data.src_ratio = ratio;
		// With the end flagged, the converter flushes the frames it still holds in its filter;
		// input_frames is then 0.
		data.end_of_input = upstreamDone ? 1 : 0;
		if (const int err = src_process (state, &data))
			throw ToolError (kExitFailure, std::string ("sample-rate converter: ") + src_strerror (err));
		inUsed += static_cast<size_t> (data.input_frames_used);
		const auto gen = static_cast<size_t> (data.output_frames_gen);
		for (size_t i = 0; i < gen; ++i)
		{
			left[produced + i] = out[2 * i];
			right[produced + i] = out[2 * i + 1];
		}
		produced += gen;
		// The end of the input alone is not enough to stop: the flush can take several passes, and
		// only one that yields nothing ends it.
		if (upstreamDone && gen == 0)
			finished = true;
	}
	return produced;
}

//------------------------------------------------------------------------
MemorySource::MemorySource (std::vector<double> left, std::vector<double> right, double sampleRate)
    : l (std::move (left)), r (std::move (right)), rate (sampleRate)
{
	// The left channel sets the length: a shorter right one is padded with silence and a longer
	// one cut, so read() can use one position for both.
	r.resize (l.size (), 0.0);
}

size_t MemorySource::read (double* left, double* right, size_t frames)
{
	const size_t n = std::min (frames, l.size () - pos);
	std::copy_n (l.begin () + static_cast<std::ptrdiff_t> (pos), n, left);
	std::copy_n (r.begin () + static_cast<std::ptrdiff_t> (pos), n, right);
	pos += n;
	return n;
}

void MemorySink::write (const double* l, const double* r, size_t frames)
{
	left.insert (left.end (), l, l + frames);
	right.insert (right.end (), r, r + frames);
}

//------------------------------------------------------------------------
SoundFileWriter::SoundFileWriter (const std::string& filePath, int format, double sampleRate)
    : target (filePath)
{
	SF_INFO info{};
	info.samplerate = static_cast<int> (std::lround (sampleRate));
	info.channels = 2;
	info.format = format;
	// libsndfile closes the descriptor with the file.
	file = sf_open_fd (target.takeDescriptor (), SFM_WRITE, &info, SF_TRUE);
	if (!file)
		throw ToolError (kExitFailure,
		                 "cannot write " + filePath + ": " + std::string (sf_strerror (nullptr)));
	// Float encodings can hold values beyond 1.0, so only the others are clipped and counted.
	const int subtype = format & SF_FORMAT_SUBMASK;
	clips = subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE;
	// Fixed-point encodings clip what is out of range instead of wrapping round.
	if (clips)
		sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundFileWriter::~SoundFileWriter ()
{
	// The handle is still set here when commit() was not reached. This body closes the sound file
	// first; the target member is destroyed afterwards and removes the temporary file.
	if (file)
		sf_close (file);
}

void SoundFileWriter::write (const double* left, const double* right, size_t frames)
{
	interleaved.resize (2 * frames);
	for (size_t i = 0; i < frames; ++i)
	{
		interleaved[2 * i] = left[i];
		interleaved[2 * i + 1] = right[i];
		// Counts samples, not frames: 1.2 on the left and -1.5 on the right add 2, while exactly
		// 1.0 adds none.
		if (clips)
			clipped += (std::fabs (left[i]) > 1.0) + (std::fabs (right[i]) > 1.0);
	}
	const auto want = static_cast<sf_count_t> (frames);
	if (sf_writef_double (file, interleaved.data (), want) != want)
		throw ToolError (kExitFailure, "cannot write " + target.path () + ": " + sf_strerror (file));
}

void SoundFileWriter::commit ()
{
	// Closing comes first because libsndfile may still have to finish the header and flush data,
	// and the rename must see a complete file. The handle is dropped before the error test, so the
	// destructor cannot close it twice.
	const int err = sf_close (file);
	file = nullptr;
	if (err != 0)
		throw ToolError (kExitFailure, "cannot write " + target.path () + ": " + sf_error_number (err));
	target.commit ();
}

//------------------------------------------------------------------------
namespace
{

struct Encoding
{
	const char* name;
	int subtype;
	const char* description;
};

constexpr Encoding kEncodings[] = {{"pcm16", SF_FORMAT_PCM_16, "16-bit PCM"},
                                   {"pcm24", SF_FORMAT_PCM_24, "24-bit PCM"},
                                   {"pcm32", SF_FORMAT_PCM_32, "32-bit PCM"},
                                   {"float", SF_FORMAT_FLOAT, "32-bit float"},
                                   {"double", SF_FORMAT_DOUBLE, "64-bit float"}};

struct Container
{
	const char* extension;
	int major;
	const char* description;
};

constexpr Container kContainers[] = {{".wav", SF_FORMAT_WAV, "WAV"},    {".flac", SF_FORMAT_FLAC, "FLAC"},
                                     {".aif", SF_FORMAT_AIFF, "AIFF"},  {".aiff", SF_FORMAT_AIFF, "AIFF"},
                                     {".w64", SF_FORMAT_W64, "Wave64"}, {".caf", SF_FORMAT_CAF, "CAF"}};

// The check covers the rate as well as container and encoding, and assumes two channels, which is
// what SoundFileWriter writes.
bool writable (int format, double sampleRate)
{
	SF_INFO info{};
	info.format = format;
	info.channels = 2;
	info.samplerate = static_cast<int> (std::lround (sampleRate));
	return sf_format_check (&info) == SF_TRUE;
}

} // namespace

std::string describeFormat (int format)
{
	std::string text;
	SF_FORMAT_INFO info{};
	const auto container =
	    std::find_if (std::begin (kContainers), std::end (kContainers),
	                  [format] (const Container& c) { return (format & SF_FORMAT_TYPEMASK) == c.major; });
	if (container != std::end (kContainers))
		text = container->description;
	else
	{
		info.format = format & SF_FORMAT_TYPEMASK;
		text = sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 ? info.name : "unknown";
	}
	// A bare container, as chooseOutputFormat() passes for its messages, has no encoding bits and
	// yields just its name.
	if ((format & SF_FORMAT_SUBMASK) == 0)
		return text;
	for (const Encoding& e : kEncodings)
		if ((format & SF_FORMAT_SUBMASK) == e.subtype)
			return text + ", " + e.description;
	// An encoding outside the table is named by libsndfile; if it has no name there either, the
	// container stands alone.
	info = {};
	info.format = format & SF_FORMAT_SUBMASK;
	if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0)
		text += std::string (", ") + info.name;
	return text;
}

int chooseOutputFormat (const std::string& outputPath, int inputFormat, const std::string& encoding,
                        double sampleRate, std::string& note)
{
	note.clear ();
	std::string ext = fs::path (outputPath).extension ().string ();
	std::transform (ext.begin (), ext.end (), ext.begin (),
	                [] (unsigned char c) { return std::tolower (c); });

	// The masks keep container and encoding apart and drop the byte-order bits, so an input's
	// explicit endianness is not carried over.
	int major = inputFormat & SF_FORMAT_TYPEMASK;
	if (!ext.empty ())
	{
		const auto it = std::find_if (std::begin (kContainers), std::end (kContainers),
		                              [&ext] (const Container& c) { return ext == c.extension; });
		if (it == std::end (kContainers))
			throw ToolError (kExitUsage, "cannot tell the output format from \"" + ext +
			                                 "\"; use .wav, .flac, .aiff, .w64 or .caf");
		major = it->major;
	}

	if (!encoding.empty ())
	{
		const auto it = std::find_if (std::begin (kEncodings), std::end (kEncodings),
		                              [&encoding] (const Encoding& e) { return encoding == e.name; });
		if (it == std::end (kEncodings))
			throw ToolError (kExitUsage, "unknown encoding \"" + encoding + "\"");
		// A requested encoding is not swapped for another: if the container refuses it, the call
		// fails.
		const int format = major | it->subtype;
		if (!writable (format, sampleRate))
			throw ToolError (kExitUsage,
			                 describeFormat (major) + " cannot hold " + it->description + " samples");
		return format;
	}

	// At 48 kHz, a float WAV input written to .wav stays float; written to .flac it fails this
	// test and falls to the loop below, which picks 24-bit PCM.
	const int kept = major | (inputFormat & SF_FORMAT_SUBMASK);
	if (writable (kept, sampleRate))
		return kept;
	// The input's encoding does not fit the new container: the nearest that does.
	for (int subtype : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16})
		if (writable (major | subtype, sampleRate))
		{
			note = "the input's encoding does not fit " + describeFormat (major) + "; writing " +
			       describeFormat (major | subtype);
			return major | subtype;
		}
	throw ToolError (kExitUsage, "cannot write " + outputPath + " as " + describeFormat (major) + " at " +
	                                 std::to_string (std::lround (sampleRate)) + " Hz");
}

} // namespace velaro
