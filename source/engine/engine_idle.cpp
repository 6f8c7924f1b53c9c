//------------------------------------------------------------------------
// Going idle: once the input is silent and the reverb has died away below
// kIdleBound, the engine stops computing and puts out zeros; the first
// sound or parameter change wakes it, from an engine holding only zeros.
//------------------------------------------------------------------------
#include "../plugprocessor.h"
#include "engine_constants.h"

#include <cmath>
#include <cstring>

namespace NQ
{

namespace
{
/** Whether every value of a stretch lies below the bound (a value that is not
    a number does not). Without an early exit, so that it runs in registers. */
bool allBelowIdleBound (const double* x, int32_t n)
{
	bool outside = false;
	for (int32_t k = 0; k < n; ++k)
		outside |= !(std::fabs (x[k]) < kIdleBound);
	return !outside;
}
} // namespace

bool PlugProcessor::ringWritesBelowIdleBound (int32 from, int32 frames) const
{
	// Every ring is written at the one write position, so a block's writes are
	// the same stretch of each ring, wrapping at most once.
	const int32 count = frames < delayLength ? frames : delayLength;
	const int32 first = from + count <= delayLength ? count : delayLength - from;
	const double* rings[] = {predelayLine, earlyApIn1, earlyApOut1, earlyApIn2, earlyApOut2};
	auto below = [&] (const double* ring)
	{ return allBelowIdleBound (ring + from, first) && allBelowIdleBound (ring, count - first); };
	for (const double* ring : rings)
		if (!below (ring))
			return false;
	for (const double* ring : lateLine)
		if (!below (ring))
			return false;
	return true;
}

bool PlugProcessor::readyToIdle () const
{
	if (!smoothersSettled || structuralChangePending || fadeInActive)
		return false;
	const double memories[] = {inputLpPrevIn, inputLpOut, midHpPrevIn, midHpOut, sideHpPrevIn, sideHpOut};
	return allBelowIdleBound (memories, 6) && allBelowIdleBound (lateDampState, kNumLateLines);
}

void PlugProcessor::enterIdle ()
{
	inputLpPrevIn = inputLpOut = 0.0;
	midHpPrevIn = midHpOut = sideHpPrevIn = sideHpOut = 0.0;
	for (double& s : lateDampState)
		s = 0.0;
	engineIdle = true;
	idleCleared = 0;
}

void PlugProcessor::clearIdleRings (int32 slots)
{
	const int32 left = delayLength - idleCleared;
	const int32 n = slots < left ? slots : left;
	if (n <= 0)
		return;
	const size_t bytes = sizeof (double) * static_cast<size_t> (n);
	double* rings[] = {predelayLine, earlyApIn1, earlyApOut1, earlyApIn2, earlyApOut2};
	for (double* ring : rings)
		std::memset (ring + idleCleared, 0, bytes);
	for (double* ring : lateLine)
		std::memset (ring + idleCleared, 0, bytes);
	idleCleared += n;
}

void PlugProcessor::wakeFromIdle ()
{
	clearIdleRings (delayLength - idleCleared);
	engineIdle = false;
	// Every slot is zero, far below the bound.
	quietFrames = delayLength;
}

} // namespace NQ
