//------------------------------------------------------------------------
// PlugState: the processor's stored parameter record, and its 140-byte
// little-endian stream image shared by the processor and the controller.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace NQ
{

struct PlugState
{
	static constexpr int kNumValues = 14;
	static constexpr int kNumFlags = 4;
	static constexpr int kStreamBytes = 140;

	bool bypass{false};
	/** [0..7]: normalized values of parameter ids 1 to 8; [8..13] reserved. */
	double normValue[kNumValues]{};
	bool reservedFlag[kNumFlags]{};

	/** The start values of a new processor. */
	static PlugState startValues ();
};

/** Writes the record field by field; kResultFalse at the first short write. */
Steinberg::tresult writeState (Steinberg::IBStream* stream, const PlugState& record);

/** Reads all twenty fields into temporaries and stores them only when every read
    succeeded; otherwise the record is left untouched and kResultFalse returned. */
Steinberg::tresult readState (Steinberg::IBStream* stream, PlugState& record);

} // namespace NQ
