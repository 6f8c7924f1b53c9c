//------------------------------------------------------------------------
// Streams audio through the plug-in block by block, then renders the
// reverb tail that the processor reports.
//------------------------------------------------------------------------
#pragma once

#include "audiofile.h"
#include "params.h"

#include "hostkit/host.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace velaro
{

struct RenderOptions
{
	Steinberg::int32 blockSize{512};
	bool renderTail{true};
	/** Silence run through the plug-in and discarded before the input, so that
	    a plug-in that fades its effect in after activation is ready by then. */
	int64_t prerollFrames{0};
	/** Extra silence to render after the reported tail (the analysis wants margin). */
	int64_t extraFrames{0};
	std::optional<Automation> automation;
	/** Called now and then with the frames done and the frames expected. */
	std::function<void (int64_t done, int64_t total)> progress;
};

struct RenderResult
{
	int64_t inputFrames{0};
	int64_t tailFrames{0};
	bool tailCapped{false};
	/** Automation points past the end of the render, never delivered. */
	size_t unusedPoints{0};
};

/** The longest tail rendered, for plug-ins that report an infinite one. */
constexpr double kMaxTailSeconds = 600.0;

/** Renders `source` through an active host set up for its rate, block size
    and sample size. */
RenderResult render (hostkit::Host& host, AudioSource& source, AudioSink& sink, const RenderOptions& options);

} // namespace velaro
