//------------------------------------------------------------------------
// Reads a fuzz input as a stream of small decisions. Past the end every
// read gives zeros, so any input, even an empty one, is a complete script.
//------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nqfuzz
{

class ByteReader
{
public:
	ByteReader (const uint8_t* bytes, size_t size) : data (bytes), left (size) {}

	bool exhausted () const { return left == 0; }

	uint8_t byte ()
	{
		if (left == 0)
			return 0;
		--left;
		return *data++;
	}
	uint16_t u16 () { return static_cast<uint16_t> (byte () | (byte () << 8)); }
	uint32_t u32 () { return static_cast<uint32_t> (u16 ()) | (static_cast<uint32_t> (u16 ()) << 16); }
	uint64_t u64 () { return static_cast<uint64_t> (u32 ()) | (static_cast<uint64_t> (u32 ()) << 32); }

	/** One of n choices. */
	uint32_t pick (uint32_t n) { return n ? byte () % n : 0; }
	/** A value in [0, 1] with 16-bit resolution; 0xFFFF gives exactly 1. */
	double unit () { return u16 () / 65535.0; }
	/** Any double, NaNs and infinities included. */
	double anyDouble ()
	{
		const uint64_t bits = u64 ();
		double d;
		std::memcpy (&d, &bits, sizeof d);
		return d;
	}

private:
	const uint8_t* data;
	size_t left;
};

/** Small deterministic noise for long audio from a short seed. */
class Noise
{
public:
	explicit Noise (uint32_t seed) : state (seed * 2654435761u + 1u) {}
	/** Uniform in [-1, 1]. */
	double next ()
	{
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return static_cast<double> (state) / 2147483647.5 - 1.0;
	}

private:
	uint32_t state;
};

} // namespace nqfuzz
