/*
 * Fills a PlugState from the parameter table and moves it to and from its stream image. writeState
 * and readState walk the same field order, which gives 8 (header) + 4 (bypass) + 14 * 8 (values) +
 * 4 * 4 (flags) = 140 bytes. A change of order or width in one must be matched in the other, or
 * stored states load into the wrong fields.
 */
#include "plugstate.h"
#include "base/source/fstreamer.h"
#include "plugparamtable.h"

namespace NQ
{

using namespace Steinberg;

PlugState PlugState::startValues ()
{
	PlugState s;
	s.bypass = kParamTable[kBypassId].startNorm > 0.5;
	// Row i + 1 fills slot i. Slots from kNumEngineParams up keep the 0.0 of their initialiser.
	for (int i = 0; i < kNumEngineParams; ++i)
		s.normValue[i] = kParamTable[i + 1].startNorm;
	return s;
}

tresult writeState (IBStream* stream, const PlugState& record)
{
	if (!stream)
		return kResultFalse;
	IBStreamer s (stream, kLittleEndian);
	if (!s.writeInt64 (0)) // header, always 0
		return kResultFalse;
	if (!s.writeInt32 (record.bypass ? 1 : 0))
		return kResultFalse;
	for (double v : record.normValue)
		if (!s.writeDouble (v))
			return kResultFalse;
	for (bool f : record.reservedFlag)
		if (!s.writeInt32 (f ? 1 : 0))
			return kResultFalse;
	return kResultOk;
}

tresult readState (IBStream* stream, PlugState& record)
{
	if (!stream)
		return kResultFalse;
	IBStreamer s (stream, kLittleEndian);
	int64 header = 0; // any value is accepted
	int32 bypass = 0;
	double values[PlugState::kNumValues];
	int32 flags[PlugState::kNumFlags];
	if (!s.readInt64 (header) || !s.readInt32 (bypass))
		return kResultFalse;
	for (double& v : values)
		if (!s.readDouble (v))
			return kResultFalse;
	for (int32& f : flags)
		if (!s.readInt32 (f))
			return kResultFalse;

	record.bypass = bypass > 0;
	for (int i = 0; i < PlugState::kNumValues; ++i)
		record.normValue[i] = values[i];
	for (int i = 0; i < PlugState::kNumFlags; ++i)
		record.reservedFlag[i] = flags[i] > 0;
	return kResultOk;
}

} // namespace NQ
