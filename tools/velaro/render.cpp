/*
 * Runs a source through the plug-in in blocks: discarded preroll, then the input, then silence for
 * the tail and any extra frames, the last two going to the sink. One function template does this
 * for 32-bit and 64-bit samples, picked by the host's sample size. Its stages share a position
 * counted in frames from the start of the input, on which automation offsets, progress and the end
 * of the render depend.
 */
#include "render.h"
#include "errors.h"

#include <algorithm>
#include <vector>

namespace velaro
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

/** Buffers for one sample size; the file side is always 64-bit. */
template <typename Sample> class BlockRunner
{
public:
	BlockRunner (hostkit::Host& h, size_t blockSize)
	    : host (h), inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize)
	{
	}

	// frames must not exceed the constructor's blockSize. Copying in and out converts between
	// double and Sample; a failed block throws before the results are touched.
	void run (const double* left, const double* right, double* resultL, double* resultR, int32 frames)
	{
		const auto n = static_cast<size_t> (frames);
		std::copy_n (left, n, inL.begin ());
		std::copy_n (right, n, inR.begin ());
		Sample* in[2] = {inL.data (), inR.data ()};
		Sample* out[2] = {outL.data (), outR.data ()};
		if (host.process (in, out, frames) != kResultOk)
			throw ToolError (kExitFailure, "the plug-in failed to process a block");
		std::copy_n (outL.begin (), n, resultL);
		std::copy_n (outR.begin (), n, resultR);
	}

private:
	hostkit::Host& host;
	std::vector<Sample> inL, inR, outL, outR;
};

template <typename Sample>
RenderResult renderWith (hostkit::Host& host, AudioSource& source, AudioSink& sink,
                         const RenderOptions& options)
{
	const auto block = static_cast<size_t> (options.blockSize);
	BlockRunner<Sample> runner (host, block);
	std::vector<double> inL (block, 0.0), inR (block, 0.0), outL (block), outR (block);
	size_t nextPoint = 0;
	int64_t position = 0;
	RenderResult result;

	// Automation points that fall in this block go with it at their offsets;
	// the plug-in decides how it treats a point inside a block.
	auto queueAutomation = [&] (int32 frames)
	{
		if (!options.automation)
			return;
		const auto& points = options.automation->points;
		// The points must be in ascending order, as the scan stops at the first one beyond the
		// block. With position 1024 and 512 frames, a point at 1100 goes out at offset 76, while
		// one at 1536 waits for the next block.
		while (nextPoint < points.size () && points[nextPoint].first < position + frames)
		{
			const auto offset =
			    static_cast<int32> (std::max<int64_t> (0, points[nextPoint].first - position));
			host.setParameter (options.automation->id, points[nextPoint].second, offset);
			++nextPoint;
		}
	};
	// Taking the larger of the two keeps the estimate from falling behind when the source delivers
	// more than its stated length.
	auto expected = [&] (int64_t tail)
	{ return std::max<int64_t> (source.lengthFrames (), position) + tail + options.extraFrames; };
	auto step = [&] (size_t frames)
	{
		const auto n = static_cast<int32> (frames);
		queueAutomation (n);
		runner.run (inL.data (), inR.data (), outL.data (), outR.data (), n);
		sink.write (outL.data (), outR.data (), frames);
		position += n;
	};

	// The input buffers still hold their initial zeros. Calling the runner directly instead of
	// step drops the output, leaves position at 0 and uses up no automation points.
	for (int64_t left = options.prerollFrames; left > 0;)
	{
		const auto n = static_cast<int32> (std::min<int64_t> (static_cast<int64_t> (block), left));
		runner.run (inL.data (), inR.data (), outL.data (), outR.data (), n);
		left -= n;
	}

	// Serves the progress estimate only.
	const auto guessedTail = static_cast<int64_t> (host.tailSamples ());
	while (const size_t n = source.read (inL.data (), inR.data (), block))
	{
		step (n);
		if (options.progress)
			options.progress (position, expected (options.renderTail ? guessedTail : 0));
	}
	result.inputFrames = position;

	// The tail as the processor reports it after the whole input, with the
	// settings that are in force then.
	int64_t tail = 0;
	if (options.renderTail)
	{
		const uint32 reported = host.tailSamples ();
		// At 48000 Hz the cap is 28,800,000 frames.
		const auto cap = static_cast<int64_t> (kMaxTailSeconds * host.sampleRate ());
		result.tailCapped = reported == kInfiniteTail || static_cast<int64_t> (reported) > cap;
		tail = result.tailCapped ? cap : static_cast<int64_t> (reported);
	}
	result.tailFrames = tail;
	// The buffers still hold the last input, which would otherwise be repeated throughout the
	// tail.
	std::fill (inL.begin (), inL.end (), 0.0);
	std::fill (inR.begin (), inR.end (), 0.0);
	const int64_t end = position + tail + options.extraFrames;
	while (position < end)
	{
		// The last block is shortened to end exactly: 1000 frames in blocks of 512 are rendered as
		// 512 and 488.
		step (static_cast<size_t> (std::min<int64_t> (static_cast<int64_t> (block), end - position)));
		if (options.progress)
			options.progress (position, end);
	}
	// nextPoint equals the number of points delivered.
	if (options.automation)
		result.unusedPoints = options.automation->points.size () - nextPoint;
	return result;
}

} // namespace

RenderResult render (hostkit::Host& host, AudioSource& source, AudioSink& sink, const RenderOptions& options)
{
	// A size of 0 would keep the preroll and tail loops from ever advancing.
	if (options.blockSize <= 0)
		throw ToolError (kExitUsage, "the block size must be at least 1");
	return host.sampleSize () == kSample64 ? renderWith<Sample64> (host, source, sink, options)
	                                       : renderWith<Sample32> (host, source, sink, options);
}

} // namespace velaro
