// Nothing on the audio thread allocates: every allocation made while a
// process() call runs is counted, through replaced global allocators.
#include "engine_probe.h"
#include "plugids.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <random>

// Replaces the global C and C++ allocators of the test program with ones that count, then runs the
// processor with the counter switched on around each process call. The replacements pass the work
// on to glibc's own entry points, because calling malloc from within malloc would recurse. One
// flag and one counter, both per thread, link the allocators to the test. The test first proves
// that the counter works, then renders in both sample sizes and expects a count of zero.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Per thread, so that allocations made by another thread while a block renders are not charged to
// process.
thread_local bool counting = false;
thread_local long allocations = 0;

void* countedMalloc (size_t n)
{
	if (counting)
		++allocations;
	// A request for 0 bytes becomes 1, since operator new must return a non-null pointer for size
	// 0 too.
	return __libc_malloc (n ? n : 1);
}
} // namespace

extern "C" void* malloc (size_t n)
{
	return countedMalloc (n);
}
extern "C" void* calloc (size_t n, size_t m)
{
	if (counting)
		++allocations;
	return __libc_calloc (n, m);
}
extern "C" void* realloc (void* p, size_t n)
{
	if (counting)
		++allocations;
	return __libc_realloc (p, n);
}
extern "C" void free (void* p)
{
	// Frees are not counted. Memory from any of the replaced allocators, aligned ones included,
	// comes from glibc's heap, so this one call can release it.
	__libc_free (p);
}

void* operator new (size_t n)
{
	if (void* p = countedMalloc (n))
		return p;
	throw std::bad_alloc ();
}
void* operator new[] (size_t n)
{
	return operator new (n);
}
void* operator new (size_t n, const std::nothrow_t&) noexcept
{
	return countedMalloc (n);
}
void* operator new[] (size_t n, const std::nothrow_t&) noexcept
{
	return countedMalloc (n);
}
void* operator new (size_t n, std::align_val_t a)
{
	if (counting)
		++allocations;
	if (void* p = __libc_memalign (static_cast<size_t> (a), n ? n : 1))
		return p;
	throw std::bad_alloc ();
}
void* operator new (size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
	if (counting)
		++allocations;
	return __libc_memalign (static_cast<size_t> (a), n ? n : 1);
}
void operator delete (void* p) noexcept
{
	__libc_free (p);
}
void operator delete[] (void* p) noexcept
{
	__libc_free (p);
}
void operator delete (void* p, size_t) noexcept
{
	__libc_free (p);
}
void operator delete[] (void* p, size_t) noexcept
{
	__libc_free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
	__libc_free (p);
}
void operator delete (void* p, size_t, std::align_val_t) noexcept
{
	__libc_free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
	__libc_free (p);
}

using namespace nqtest;

namespace
{

TEST (Realtime, ProcessNeverAllocates)
{
	// The counter itself must see allocations.
	counting = true;
	delete new int (3);
	counting = false;
	// Without this check a counter that is never reached would let the final comparison with 0
	// pass.
	ASSERT_EQ (allocations, 1);
	allocations = 0;

	for (int32 size : {kSample32, kSample64})
	{
		// The processor, the buffers and the change list are built while counting is off, so their
		// own allocations stay out of the result.
		ProbeHolder p (48000, true, size);
		StereoBlock<double> b64 (512);
		StereoBlock<float> b32 (512);
		hostkit::ParamChanges changes (16);
		std::mt19937 rng (1);
		std::uniform_real_distribution<double> unit (0.0, 1.0);
		// A restore waiting for the audio thread is adopted inside process, too.
		{
			MemoryStream s;
			NQ::PlugState r = NQ::PlugState::startValues ();
			r.normValue[4] = 0.3;
			NQ::writeState (&s, r);
			s.seek (0, IBStream::kIBSeekSet, nullptr);
			p->setState (&s);
		}
		for (int blk = 0; blk < 400; ++blk)
		{
			changes.clear ();
			// blk % 9 walks through ids 0 to 8, so Bypass and the eight parameters all change
			// while blocks are being counted.
			changes.add (static_cast<ParamID> (blk % 9), unit (rng));
			changes.add (NQ::kMixId, unit (rng));
			for (int k = 0; k < 512; ++k)
				b64.inL[static_cast<size_t> (k)] = b32.inL[static_cast<size_t> (k)] =
				    static_cast<float> (unit (rng) - 0.5);
			counting = true;
			if (size == kSample64)
				b64.run (p.p, &changes);
			else
				b32.run (p.p, &changes);
			counting = false;
		}
	}
	EXPECT_EQ (allocations, 0);
}

} // namespace
