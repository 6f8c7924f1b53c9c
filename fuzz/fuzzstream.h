//------------------------------------------------------------------------
// A fuzz input as the stream a host hands the plug-in, positioned at its start.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

#include <cstddef>
#include <cstdint>

namespace nqfuzz
{

inline Steinberg::IPtr<Steinberg::MemoryStream> streamOf (const uint8_t* data, size_t size)
{
	auto stream = Steinberg::owned (new Steinberg::MemoryStream);
	Steinberg::int32 written = 0;
	if (size > 0)
		stream->write (const_cast<uint8_t*> (data), static_cast<Steinberg::int32> (size), &written);
	stream->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
	return stream;
}

} // namespace nqfuzz
