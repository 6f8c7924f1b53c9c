// The 140-byte state stream, written and read by the processor.
#include "engine_probe.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace nqtest;

namespace
{

// A new processor's state, in rows of 16 bytes.
const uint8_t kStartImage[140] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0xE8, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0xDE, 0xAC, 0xC1, 0xFB, //
    0xAA, 0x5C, 0xE1, 0x3F, 0x13, 0x82, 0x55, 0xF5, 0xF2, 0x3B, 0xD8, 0x3F, 0x3B, 0x8E, 0x1F, 0x2A, //
    0x8D, 0x98, 0xE8, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0xE8, 0x3F, 0xAD, 0x18, 0xAE, 0x0E, 0x80, 0xB8, 0xDD, 0x3F, 0x00, 0x00, 0x00, 0x00,
    // followed by 60 zero bytes
};

std::vector<uint8_t> image (const NQ::PlugState& s)
{
	MemoryStream stream;
	EXPECT_EQ (NQ::writeState (&stream, s), kResultOk);
	return {stream.getData (), stream.getData () + stream.getSize ()};
}

void putInt32 (std::vector<uint8_t>& bytes, size_t at, int32 v)
{
	std::memcpy (&bytes[at], &v, 4);
}
void putDouble (std::vector<uint8_t>& bytes, size_t at, double v)
{
	std::memcpy (&bytes[at], &v, 8);
}

tresult restore (IComponent* c, const std::vector<uint8_t>& bytes)
{
	IPtr<MemoryStream> s (streamOf (bytes), false);
	return c->setState (s);
}

TEST (StateStream, NewProcessorWritesTheStartImage)
{
	for (bool active : {false, true})
	{
		ProbeHolder p (44100, active);
		const auto bytes = saveState (p.p);
		ASSERT_EQ (bytes.size (), 140u);
		EXPECT_EQ (0, std::memcmp (bytes.data (), kStartImage, 140)) << active;
	}
}

TEST (StateStream, RoundTripIsBitExactIncludingReservedValues)
{
	NQ::PlugState s;
	s.bypass = true;
	for (int i = 0; i < 14; ++i)
		s.normValue[i] = 0.1 * i - 0.3;
	s.normValue[9] = std::numeric_limits<double>::quiet_NaN ();
	s.normValue[10] = -0.0;
	s.normValue[11] = 1e300;
	s.reservedFlag[1] = s.reservedFlag[3] = true;
	const auto bytes = image (s);
	for (bool active : {false, true})
	{
		ProbeHolder p (44100, active);
		ASSERT_EQ (restore (p.p, bytes), kResultOk);
		EXPECT_EQ (saveState (p.p), bytes) << active;
		if (active)
		{
			StereoBlock<double> block (64); // the audio thread adopts it
			block.run (p.p);
			EXPECT_EQ (saveState (p.p), bytes);
		}
		EXPECT_EQ (std::memcmp (&p->plugState.normValue[9], &s.normValue[9], 8), 0);
	}
}

TEST (StateStream, LengthAndFieldReading)
{
	const auto start = image (NQ::PlugState::startValues ());
	NQ::PlugState other = NQ::PlugState::startValues ();
	other.normValue[1] = 0.25;
	auto bytes = image (other);

	ProbeHolder p (44100, false);
	std::vector<uint8_t> shortStream (bytes.begin (), bytes.end () - 1);
	EXPECT_EQ (restore (p.p, shortStream), kResultFalse);
	EXPECT_EQ (saveState (p.p), start);
	EXPECT_EQ (p->setState (nullptr), kResultFalse);

	auto longStream = bytes;
	longStream.push_back (0xAB);
	EXPECT_EQ (restore (p.p, longStream), kResultOk);
	EXPECT_EQ (p->plugState.normValue[1], 0.25);

	const struct
	{
		int32 field;
		bool bypass;
	} table[] = {{2, true}, {1, true}, {0, false}, {-1, false}, {INT32_MIN, false}};
	for (const auto& c : table)
	{
		putInt32 (bytes, 8, c.field);
		putInt32 (bytes, 128, c.field);  // reservedFlag[1]
		putInt32 (bytes, 0, 0x12345678); // any header is accepted
		ASSERT_EQ (restore (p.p, bytes), kResultOk);
		EXPECT_EQ (p->plugState.bypass, c.bypass) << c.field;
		EXPECT_EQ (p->plugState.reservedFlag[1], c.bypass) << c.field;
	}
	// The header always writes as 0, whatever was read.
	EXPECT_EQ (saveState (p.p)[0], 0);
}

// A stream that refuses writes makes getState fail.
struct FullStream : MemoryStream
{
	tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) SMTG_OVERRIDE
	{
		const int32 room = 100 - static_cast<int32> (getSize ());
		return MemoryStream::write (buffer, numBytes < room ? numBytes : (room > 0 ? room : 0),
		                            numBytesWritten);
	}
};

TEST (StateStream, RefusedWriteFails)
{
	ProbeHolder p (44100, false);
	FullStream s;
	EXPECT_EQ (p->getState (&s), kResultFalse);
	EXPECT_EQ (p->getState (nullptr), kResultFalse);
}

TEST (StateStream, RestoringTheStateInPlaceStartsNoFade)
{
	ProbeHolder p (44100);
	double l, r;
	for (int k = 0; k < 25000; ++k)
		p->renderSample (0.0, 0.0, l, r);
	ASSERT_FALSE (p->structuralChangePending);
	ASSERT_EQ (restore (p.p, saveState (p.p)), kResultOk);
	StereoBlock<double> block (16);
	block.run (p.p);
	EXPECT_FALSE (p->structuralChangePending);

	auto bytes = saveState (p.p);
	putDouble (bytes, 44, 0.1); // Size
	ASSERT_EQ (restore (p.p, bytes), kResultOk);
	block.run (p.p);
	EXPECT_TRUE (p->structuralChangePending);
}

// While inactive a restore maps at once; while active, the next block adopts it,
// and activation adopts one that no block has seen.
TEST (StateStream, RestoreReachesTheEngine)
{
	NQ::PlugState s = NQ::PlugState::startValues ();
	s.normValue[6] = 0.0; // HFDamp
	const auto bytes = image (s);

	ProbeHolder inactive (44100, false);
	ASSERT_EQ (restore (inactive.p, bytes), kResultOk);
	EXPECT_EQ (inactive->hfDamp, 0.0);

	ProbeHolder active (44100);
	ASSERT_EQ (restore (active.p, bytes), kResultOk);
	EXPECT_EQ (saveState (active.p), bytes);
	StereoBlock<double> block (16);
	block.run (active.p);
	EXPECT_EQ (active->hfDamp, 0.0);

	ProbeHolder reactivated (44100);
	ASSERT_EQ (restore (reactivated.p, bytes), kResultOk);
	reactivated->setActive (false);
	reactivated->setActive (true);
	EXPECT_EQ (reactivated->hfDamp, 0.0);
}

// Hosts that restore after activating: until the first block nothing has
// sounded, so that restore is the start (no glide, no fade), as one before
// activation is. After the first block a restore glides and fades as usual.
TEST (StateStream, RestoreBeforeTheFirstBlockIsTheStart)
{
	NQ::PlugState s = NQ::PlugState::startValues ();
	s.normValue[1] = 1.0; // Mix
	s.normValue[4] = 0.2; // Size
	ProbeHolder p (44100);
	ASSERT_EQ (restore (p.p, image (s)), kResultOk);
	StereoBlock<double> block (16);
	block.run (p.p);
	EXPECT_EQ (p->mixSmoothed, 1.0);
	EXPECT_FALSE (p->structuralChangePending);
	EXPECT_EQ (p->fadeGain, 1.0);

	s.normValue[1] = 0.0;
	s.normValue[4] = 0.5;
	ASSERT_EQ (restore (p.p, image (s)), kResultOk);
	block.run (p.p);
	EXPECT_GT (p->mixSmoothed, 0.9);
	EXPECT_TRUE (p->structuralChangePending);
}

} // namespace
