// The processor component's host-facing answers.
#include "engine_probe.h"
#include "plugids.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

using namespace nqtest;

namespace
{

// Puts to the processor the questions a host asks around playback: bus layouts, sample sizes,
// latency, tail length, controller class and the calls that start and end its life. The tests work
// on a probe that also opens engine members such as plugState and delayLength, so an answer can be
// held against the state behind it. Passing false to ProbeHolder leaves the processor inactive,
// which matters where a test checks what holds before activation.
TEST (Processor, BusArrangements)
{
	using namespace SpeakerArr;
	const SpeakerArrangement surroundPair = kSpeakerLs | kSpeakerRs;
	const struct
	{
		const char* what;
		SpeakerArrangement in;
		int32 numIns;
		SpeakerArrangement out;
		int32 numOuts;
		tresult expected;
	} table[] = {
	    {"stereo in and out", kStereo, 1, kStereo, 1, kResultTrue},
	    {"mono input", kMono, 1, kStereo, 1, kResultFalse},
	    {"mono output", kStereo, 1, kMono, 1, kResultFalse},
	    {"two surround speakers", surroundPair, 1, surroundPair, 1, kResultTrue},
	    {"empty mask", 0, 1, kStereo, 1, kResultFalse},
	    {"5.1", k51, 1, k51, 1, kResultFalse},
	    {"no arrangements", 0, 0, 0, 0, kResultTrue},
	    {"more arrangements than busses", kStereo, 2, kStereo, 1, kResultFalse},
	    {"negative count", kStereo, -1, kStereo, 1, kInvalidArgument},
	};
	for (const auto& c : table)
	{
		// A new processor for each row, so the busses start as stereo and a layout accepted by one
		// row cannot decide the next.
		ProbeHolder p (44100, false);
		SpeakerArrangement ins[2] = {c.in, c.in}, outs[2] = {c.out, c.out};
		EXPECT_EQ (p->setBusArrangements (ins, c.numIns, outs, c.numOuts), c.expected) << c.what;
		SpeakerArrangement now = 0;
		p->getBusArrangement (kInput, 0, now);
		// After a refusal the bus must still be stereo. The test on numIns covers the row without
		// arrangements: that call succeeds but changes nothing, so stereo is expected there and
		// not the row's 0.
		EXPECT_EQ (now, c.expected == kResultTrue && c.numIns ? c.in : kStereo) << c.what;
	}
	// A negative count is refused before any arrangement is read.
	ProbeHolder p (44100, false);
	EXPECT_EQ (p->setBusArrangements (nullptr, -1, nullptr, -5), kInvalidArgument);
}

TEST (Processor, SampleSizesLatencyAndSetup)
{
	ProbeHolder p (44100, false);
	EXPECT_EQ (p->canProcessSampleSize (kSample32), kResultTrue);
	EXPECT_EQ (p->canProcessSampleSize (kSample64), kResultTrue);
	// kSample32 is 0 and kSample64 is 1, so 2 is the first value that names no sample size.
	EXPECT_EQ (p->canProcessSampleSize (2), kResultFalse);
	EXPECT_EQ (p->getLatencySamples (), 0u);

	// A refused sample size still takes the rate.
	ProcessSetup setup{kRealtime, 7, 256, 96000};
	EXPECT_EQ (p->setupProcessing (setup), kResultFalse);
	EXPECT_EQ (p->sampleRate, 96000.0);
	p->setActive (true);
	EXPECT_EQ (p->getLatencySamples (), 0u);
	// 24024 samples are 0.25025 s at 96 kHz, which shows that activation sized the delay by the
	// rate from the refused setup.
	EXPECT_EQ (p->delayLength, 24024);
}

TEST (Processor, TailIsReverbTimePlusHalfASecondTruncated)
{
	const struct
	{
		double rate;
		uint32 tail;
	} table[] = {{44100, 92609}, {48000, 100799}};
	for (const auto& c : table)
	{
		ProbeHolder p (c.rate);
		// The stored Rvb Time lies a hair under 1.6 s, so at 48 kHz the sum stays just below 2.1 s
		// * 48000 = 100800 and truncation gives 100799.
		EXPECT_EQ (p->getTailSamples (), c.tail) << c.rate;
	}
	// Before the first activation the stored Rvb Time counts, too.
	ProbeHolder fresh (44100, false);
	EXPECT_EQ (fresh->getTailSamples (), 92609u);
	// The longest reverb time at 192 kHz.
	ProbeHolder p (192000);
	p->plugState.normValue[3] = 1.0;
	p->mapParameters (false);
	EXPECT_NEAR (p->getTailSamples (), (8.0 + 0.5) * 192000, 2.0);
}

TEST (Processor, StartsWithTheStoredStartValuesAndAnnouncesItsController)
{
	ProbeHolder p (44100, false);
	const double start[] = {0.75, 0.5, 0.542562, 0.378659, 0.768622, 1.0, 0.75, 0.464386};
	EXPECT_FALSE (p->plugState.bypass);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ (p->plugState.normValue[i], start[i]) << i;
	// Slots 8 to 13 belong to no parameter and start at 0.
	for (int i = 8; i < 14; ++i)
		EXPECT_EQ (p->plugState.normValue[i], 0.0);
	for (bool f : p->plugState.reservedFlag)
		EXPECT_FALSE (f);

	TUID cid;
	ASSERT_EQ (p->getControllerClassId (cid), kResultOk);
	EXPECT_EQ (FUID::fromTUID (cid), NQ::kPlugControllerUID);
	EXPECT_EQ (p->getBusCount (kEvent, kInput), 0);
}

TEST (Processor, InitializeTwiceAddsNoBusses)
{
	struct HostContext : FObject
	{
	};
	// The false hands the reference from new over to the pointer without adding one; otherwise the
	// object would never be freed.
	IPtr<HostContext> host (new HostContext, false);
	IPtr<EngineProbe> p (new EngineProbe, false);
	EXPECT_EQ (p->initialize (host), kResultOk);
	EXPECT_EQ (p->initialize (host), kResultFalse);
	EXPECT_EQ (p->getBusCount (kAudio, kInput), 1);
	EXPECT_EQ (p->getBusCount (kAudio, kOutput), 1);
	p->terminate ();
	EXPECT_EQ (p->getBusCount (kAudio, kInput), 0);
}

// Destroying an active processor frees its delay memory (the leak checker watches).
TEST (Processor, DestructionReleasesHeldMemory)
{
	auto* p = new EngineProbe;
	p->initialize (nullptr);
	ASSERT_EQ (p->setActive (true), kResultOk);
	ASSERT_NE (p->delayMemory, nullptr);
	// Terminated while still active: no setActive (false) comes first, so the delay memory is
	// still held here.
	p->terminate ();
	EXPECT_EQ (p->release (), 0u);
}

} // namespace
