// A host restoring and saving state on its main thread while its audio thread
// processes: every saved record is whole, and every restore reaches the engine.
#include "engine_probe.h"
#include "plugids.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace nqtest;

namespace
{

// Record k: every stored value derives from k, so a torn record shows.
NQ::PlugState recordFor (int k)
{
	NQ::PlugState s;
	s.bypass = false;
	for (int i = 0; i < 14; ++i)
		s.normValue[i] = (k % 97) / 97.0 + i * 1e-3;
	for (int i = 0; i < 4; ++i)
		s.reservedFlag[i] = (k % 97 + i) % 2 == 0;
	return s;
}

bool isWhole (const NQ::PlugState& s)
{
	// Level (index 0) is also moved by the audio thread; the rest come from one restore.
	const double base = s.normValue[1] - 1e-3;
	const int k = static_cast<int> (base * 97.0 + 0.5);
	const NQ::PlugState expect = recordFor (k);
	for (int i = 1; i < 14; ++i)
		if (s.normValue[i] != expect.normValue[i])
			return false;
	for (int i = 0; i < 4; ++i)
		if (s.reservedFlag[i] != expect.reservedFlag[i])
			return false;
	return true;
}

TEST (Concurrency, StateRestoreAndSaveWhileProcessing)
{
	ProbeHolder p (48000);
	{
		IPtr<MemoryStream> s (new MemoryStream, false);
		NQ::writeState (s, recordFor (0));
		s->seek (0, IBStream::kIBSeekSet, nullptr);
		ASSERT_EQ (p->setState (s), kResultOk);
	}
	std::atomic<bool> stop{false};
	std::atomic<int> blocks{0};

	std::thread audio (
	    [&]
	    {
		    hostkit::ParamChanges changes;
		    StereoBlock<double> block (128);
		    for (int b = 0; !stop.load (); ++b)
		    {
			    changes.clear ();
			    changes.add (NQ::kLevelId, (b % 10) / 10.0);
			    block.inL[0] = 1.0;
			    block.run (p.p, &changes);
			    blocks.fetch_add (1);
		    }
	    });

	int torn = 0;
	for (int k = 1; k <= 3000; ++k)
	{
		IPtr<MemoryStream> in (new MemoryStream, false);
		NQ::writeState (in, recordFor (k));
		in->seek (0, IBStream::kIBSeekSet, nullptr);
		ASSERT_EQ (p->setState (in), kResultOk);

		MemoryStream out;
		ASSERT_EQ (p->getState (&out), kResultOk);
		out.seek (0, IBStream::kIBSeekSet, nullptr);
		NQ::PlugState saved;
		ASSERT_EQ (NQ::readState (&out, saved), kResultOk);
		if (!isWhole (saved))
			++torn;
		// A save right after a restore returns what was restored.
		EXPECT_EQ (saved.normValue[5], recordFor (k).normValue[5]);
	}
	// Let the audio thread adopt the last restore.
	const int seen = blocks.load ();
	while (blocks.load () < seen + 3)
		std::this_thread::yield ();
	stop = true;
	audio.join ();
	EXPECT_EQ (torn, 0);
	EXPECT_EQ (p->plugState.normValue[5], recordFor (3000).normValue[5]);
	EXPECT_GT (blocks.load (), 0);
}

} // namespace
