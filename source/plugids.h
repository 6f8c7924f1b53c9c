//------------------------------------------------------------------------
// Class identifiers and parameter identifiers, shared by the factory, the
// processor and the controller.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace NQ
{

static const Steinberg::FUID kPlugProcessorUID (0x5B1D7E24, 0x93A6418C, 0x8F2E60D7, 0x1C4B9A35);
static const Steinberg::FUID kPlugControllerUID (0xA7C3F019, 0x2E5B4D86, 0xB4917C2A, 0x63D8E0F1);

/** Parameter identifiers; the controller's container index equals the id. */
enum ParamId : Steinberg::Vst::ParamID
{
	kBypassId = 0,
	kLevelId,
	kMixId,
	kPredelayId,
	kRvbTimeId,
	kSizeId,
	kDiffusionId,
	kHFDampId,
	kLPCutId,

	kNumParams
};

/** Number of continuous parameters (ids 1 to 8), stored as normValue[id - 1]. */
constexpr int kNumEngineParams = kNumParams - 1;

} // namespace NQ
