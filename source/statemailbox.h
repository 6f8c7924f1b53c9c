//------------------------------------------------------------------------
// StateMailbox: hands a whole PlugState from one thread to another without
// locks. One writer at a time; readers never see a torn record. Every word
// is an atomic, so the hand-over is well defined for the thread sanitizer.
//------------------------------------------------------------------------
#pragma once

#include "plugstate.h"
#include <atomic>
#include <cstdint>

namespace NQ
{

class StateMailbox
{
public:
	/** Writer side; never blocks. */
	void write (const PlugState& s)
	{
		// Odd while writing. A reader that sees any word of this write also sees
		// this mark (the word stores release it), so it never keeps a torn record.
		sequence.fetch_add (1, std::memory_order_acq_rel);
		words[0].store (s.bypass ? 1u : 0u, std::memory_order_release);
		for (int i = 0; i < PlugState::kNumValues; ++i)
			words[1 + i].store (toBits (s.normValue[i]), std::memory_order_release);
		for (int i = 0; i < PlugState::kNumFlags; ++i)
			words[1 + PlugState::kNumValues + i].store (s.reservedFlag[i] ? 1u : 0u,
			                                            std::memory_order_release);
		sequence.fetch_add (1, std::memory_order_release);
		serial.fetch_add (1, std::memory_order_release);
	}

	/** One read attempt; false when a write was in progress (try again later). */
	bool tryRead (PlugState& out) const
	{
		const uint32_t before = sequence.load (std::memory_order_acquire);
		if (before & 1u)
			return false;
		// Acquire loads keep the second sequence load after the words.
		PlugState s;
		s.bypass = words[0].load (std::memory_order_acquire) != 0;
		for (int i = 0; i < PlugState::kNumValues; ++i)
			s.normValue[i] = fromBits (words[1 + i].load (std::memory_order_acquire));
		for (int i = 0; i < PlugState::kNumFlags; ++i)
			s.reservedFlag[i] = words[1 + PlugState::kNumValues + i].load (std::memory_order_acquire) != 0;
		if (sequence.load (std::memory_order_relaxed) != before)
			return false;
		out = s;
		return true;
	}

	/** Reads until a whole record is seen; for the thread that may wait. */
	PlugState read () const
	{
		PlugState s;
		while (!tryRead (s))
		{
		}
		return s;
	}

	/** Counts completed writes. */
	uint64_t writes () const { return serial.load (std::memory_order_acquire); }

private:
	static uint64_t toBits (double d)
	{
		uint64_t u;
		__builtin_memcpy (&u, &d, sizeof u);
		return u;
	}
	static double fromBits (uint64_t u)
	{
		double d;
		__builtin_memcpy (&d, &u, sizeof d);
		return d;
	}

	static constexpr int kWords = 1 + PlugState::kNumValues + PlugState::kNumFlags;
	std::atomic<uint32_t> sequence{0};
	std::atomic<uint64_t> serial{0};
	std::atomic<uint64_t> words[kWords]{};
};

} // namespace NQ
