//------------------------------------------------------------------------
// The demo's dry signal, made up on the spot so that the tool needs no
// sample files: a few percussive hits and a tone burst with room to ring.
//------------------------------------------------------------------------
#pragma once

#include <vector>

namespace velaro
{

struct StereoSignal
{
	std::vector<double> left, right;
};

/** About three seconds of dry material at the given rate, peaks below -1 dBFS. */
StereoSignal makeDemoSignal (double sampleRate);

} // namespace velaro
