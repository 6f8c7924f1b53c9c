//------------------------------------------------------------------------
// Engine set-up for the sample rate, and the delay memory.
//------------------------------------------------------------------------
#include "../plugprocessor.h"
#include "engine_constants.h"
#include "engine_math.h"

#include <cstring>
#include <new>

namespace NQ
{

namespace
{
// Rings sit in one block; each starts a cache line past a multiple of 64 bytes
// from the previous one so that lines read at similar offsets do not alias.
constexpr Steinberg::int32 kRingAlignDoubles = 8;
constexpr std::align_val_t kRingAlign{64};

Steinberg::int32 ringStride (Steinberg::int32 length)
{
	const Steinberg::int32 rounded = (length + kRingAlignDoubles - 1) / kRingAlignDoubles * kRingAlignDoubles;
	return rounded + kRingAlignDoubles;
}
} // namespace

bool PlugProcessor::prepareEngine ()
{
	// A rate the engine cannot hold in int32 rings (or not a rate at all) is refused.
	if (!(sampleRate >= kMinSampleRate) || !(sampleRate <= kMaxSampleRate))
		return false;

	samplesPerMs = sampleRate * 0.001;
	writePos = 0;
	const int32 n = static_cast<int32> (samplesPerMs * 250.0);
	delayLength = n - static_cast<int32> (n * -0.001);
	// Below 8 kHz the rounded 250 ms predelay can reach past the 250 ms ring:
	// such rates get one sample more than the longest delay any stage can ask for.
	const int32 longestDelay = static_cast<int32> (samplesPerMs * kMaxPredelayMs + 0.5);
	if (delayLength <= longestDelay)
		delayLength = longestDelay + 1;

	releaseDelayLines ();
	if (!allocateDelayLines (delayLength))
		return false;
	clearDelayLines (delayLength);

	earlyApTime1 = kEarlyApTime1Ms;
	earlyApTime2 = kEarlyApTime2Ms;
	earlyApDelay1 = static_cast<int32> (samplesPerMs * 4.771 + 0.5);
	earlyApDelay2 = static_cast<int32> (3.595 * samplesPerMs + 0.5);

	// A value no mapping produces, so the first mapping takes Predelay and Size as
	// changed; being the initial one, it installs them without a fade.
	lastPredelayMs = lastSizeM3 = -987654321.0;

	fadeLevel = 1.0;
	structuralChangePending = false;
	fadeInActive = false;

	fadeInStep = 0.02 / samplesPerMs;           // 0 -> 1 in 50 ms
	fadeOutStep = (1.0 / 150.0) / samplesPerMs; // 1 -> 0 in 150 ms

	holdCounter = holdLength = static_cast<int32> (samplesPerMs * 250.0 + 0.5);
	if (holdLength < 1) // only at rates far below any host's: a hold must end
		holdCounter = holdLength = 1;

	// One-pole smoothers with a 50 ms 10-90 % rise.
	const double m = mathExp (-2200.0 / (sampleRate * 50.0));
	smootherPole = m;
	smootherFeed = 1.0 - m;

	// The input low-pass pole (1 - sin w) / cos w reaches -1 at half the rate;
	// below 32 kHz the LPCut range gets there, so cut-offs are held under it
	// (this only matters for the output high-passes at rates no host uses).
	lpCutLimitHz = sampleRate * kLpCutLimitFraction;

	// First-order high-passes on the wet mid (20 Hz) and side (60 Hz) signals.
	{
		const double w = (2.0 * kPi / sampleRate) * (20.0 < lpCutLimitHz ? 20.0 : lpCutLimitHz);
		const double a = firstOrderPole (w);
		midHpPole = a;
		midHpGain = (a + 1.0) * 0.5;
	}
	{
		const double w = (2.0 * kPi / sampleRate) * (60.0 < lpCutLimitHz ? 60.0 : lpCutLimitHz);
		const double a = firstOrderPole (w);
		sideHpPole = a;
		sideHpGain = (a + 1.0) * 0.5;
	}

	// The widest audio pass this processor runs, chosen once per activation.
	useEngineIsa (widestEngineIsa ());
	runControlsSteady = false;

	// Every ring is zero: silence in may idle the engine at once.
	engineIdle = false;
	quietFrames = delayLength;

	invalidateCoefficientCache ();
	mapParameters (true);
	return true;
}

bool PlugProcessor::allocateDelayLines (int32 length)
{
	const int32 stride = ringStride (length);
	const size_t total = static_cast<size_t> (stride) * kNumRings;
	auto* block = static_cast<double*> (::operator new (total * sizeof (double), kRingAlign, std::nothrow));
	if (!block)
		return false;
	delayMemory = block;
	double* rings[kNumRings];
	for (int i = 0; i < kNumRings; ++i)
		rings[i] = block + static_cast<size_t> (stride) * i;
	predelayLine = rings[0];
	earlyApIn1 = rings[1];
	earlyApOut1 = rings[2];
	earlyApIn2 = rings[3];
	earlyApOut2 = rings[4];
	for (int i = 0; i < kNumLateLines; ++i)
		lateLine[i] = rings[5 + i];
	return true;
}

void PlugProcessor::clearDelayLines (int32 length)
{
	double* rings[] = {predelayLine, earlyApIn1, earlyApOut1, earlyApIn2, earlyApOut2};
	for (double* ring : rings)
		if (ring)
			std::memset (ring, 0, sizeof (double) * static_cast<size_t> (length));
	for (double* ring : lateLine)
		if (ring)
			std::memset (ring, 0, sizeof (double) * static_cast<size_t> (length));
	inputLpPrevIn = 0.0;
	inputLpOut = 0.0;
	for (double& s : lateDampState)
		s = 0.0;
	writePos = 0;
	// The output high-pass memories carry over from one active period to the next.
}

void PlugProcessor::releaseDelayLines ()
{
	if (delayMemory)
		::operator delete (delayMemory, kRingAlign);
	delayMemory = nullptr;
	predelayLine = earlyApIn1 = earlyApOut1 = earlyApIn2 = earlyApOut2 = nullptr;
	for (double*& ring : lateLine)
		ring = nullptr;
}

} // namespace NQ
