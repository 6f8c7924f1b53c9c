//------------------------------------------------------------------------
// Stereo audio in 64-bit floats, streamed block by block: from sound files
// (libsndfile), through a sample-rate converter (libsamplerate), or from
// memory; and to sound files or memory.
//------------------------------------------------------------------------
#pragma once

#include "atomicfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;
struct SRC_STATE_tag;

namespace velaro
{

class AudioSource
{
public:
	virtual ~AudioSource () = default;
	/** Reads up to `frames` stereo frames; returns how many (0 at the end). */
	virtual size_t read (double* left, double* right, size_t frames) = 0;
	virtual double sampleRate () const = 0;
	/** Total frames, or an estimate when converting the rate. */
	virtual int64_t lengthFrames () const = 0;
};

class AudioSink
{
public:
	virtual ~AudioSink () = default;
	virtual void write (const double* left, const double* right, size_t frames) = 0;
};

/** A mono or stereo sound file; mono is given out on both channels. */
class SoundFileReader : public AudioSource
{
public:
	/** Throws ToolError (kExitInput) for a missing, unreadable or multichannel file. */
	explicit SoundFileReader (const std::string& path);
	~SoundFileReader () override;

	size_t read (double* left, double* right, size_t frames) override;
	double sampleRate () const override { return rate; }
	int64_t lengthFrames () const override { return frames; }
	int channels () const { return channelCount; }
	/** libsndfile's format word (container and encoding). */
	int format () const { return fileFormat; }

private:
	std::string path;
	sf_private_tag* file{nullptr};
	double rate{0.0};
	int64_t frames{0};
	int channelCount{0};
	int fileFormat{0};
	std::vector<double> interleaved;
};

/** Converts another source to a new rate (libsamplerate, best-quality sinc). */
class ResamplingSource : public AudioSource
{
public:
	ResamplingSource (AudioSource& upstream, double newRate);
	~ResamplingSource () override;

	size_t read (double* left, double* right, size_t frames) override;
	double sampleRate () const override { return rate; }
	int64_t lengthFrames () const override;

private:
	AudioSource& upstream;
	double rate;
	double ratio;
	SRC_STATE_tag* state{nullptr};
	std::vector<double> upL, upR;
	std::vector<float> in, out;
	size_t inUsed{0}, inAvail{0};
	bool upstreamDone{false};
	bool finished{false};
};

/** Audio held in memory. */
class MemorySource : public AudioSource
{
public:
	MemorySource (std::vector<double> left, std::vector<double> right, double sampleRate);
	size_t read (double* left, double* right, size_t frames) override;
	double sampleRate () const override { return rate; }
	int64_t lengthFrames () const override { return static_cast<int64_t> (l.size ()); }

private:
	std::vector<double> l, r;
	double rate;
	size_t pos{0};
};

class MemorySink : public AudioSink
{
public:
	void write (const double* left, const double* right, size_t frames) override;
	std::vector<double> left, right;
};

/** A stereo sound file written through an AtomicFile: it appears only on
    commit(), complete. */
class SoundFileWriter : public AudioSink
{
public:
	/** Throws ToolError when the file cannot be created. */
	SoundFileWriter (const std::string& path, int format, double sampleRate);
	~SoundFileWriter () override;

	void write (const double* left, const double* right, size_t frames) override;
	void commit ();
	/** Samples that a fixed-point encoding had to clip. */
	int64_t clippedSamples () const { return clipped; }
	const std::string& path () const { return target.path (); }

private:
	AtomicFile target;
	sf_private_tag* file{nullptr};
	bool clips{false};
	int64_t clipped{0};
	std::vector<double> interleaved;
};

/** The output format: the container from the output file's extension (or the
    input's when it has none), the encoding from `encoding` ("pcm16", "pcm24",
    "pcm32", "float", "double"; empty keeps the input's). Throws ToolError
    for a combination libsndfile cannot write; `note` says what was changed
    when the input's encoding does not fit the container. */
int chooseOutputFormat (const std::string& outputPath, int inputFormat, const std::string& encoding,
                        double sampleRate, std::string& note);

/** A short description such as "WAV, 24-bit PCM". */
std::string describeFormat (int format);

} // namespace velaro
