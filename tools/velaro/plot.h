//------------------------------------------------------------------------
// A PNG of a decay analysis: the impulse response on top, the octave-band
// energy decay curves below, with the decay times in the legend.
//------------------------------------------------------------------------
#pragma once

#include "analysis.h"
#include "atomicfile.h"

#include <string>
#include <vector>

namespace velaro
{

/** Draws the plot as PNG into `file` (not committed); throws ToolError on failure. */
void writeDecayPlot (AtomicFile& file, const DecayAnalysis& analysis,
                     const std::vector<std::vector<double>>& impulseResponse, const std::string& title);

} // namespace velaro
