//------------------------------------------------------------------------
// The parameter table: the one home of every parameter's title, unit,
// range, default and display precision. The controller builds its
// parameters from it, the processor takes its start values from it.
//------------------------------------------------------------------------
#pragma once

#include "plugids.h"
#include <array>

namespace NQ
{

enum class ParamLaw
{
	Toggle,     // Bypass: an SDK Parameter with one step
	Linear,     // NQRangeParameter
	Exponential // NQExpRangeParameter
};

struct ParamDef
{
	ParamId id;
	const char16_t* title;
	const char16_t* units;
	ParamLaw law;
	double minPlain;
	double maxPlain;
	double defaultPlain;
	int precision;
	/** The processor's stored start value: the controller's default
	    normalized value written with six decimals. */
	double startNorm;
};

inline constexpr std::array<ParamDef, kNumParams> kParamTable{{
    {kBypassId, u"Bypass", u"", ParamLaw::Toggle, 0.0, 1.0, 0.0, 0, 0.0},
    {kLevelId, u"Level", u"dB", ParamLaw::Linear, -36.0, 12.0, 0.0, 2, 0.75},
    {kMixId, u"Mix", u"%", ParamLaw::Linear, 0.0, 100.0, 50.0, 0, 0.5},
    {kPredelayId, u"Predelay", u"ms", ParamLaw::Exponential, 1.0, 250.0, 20.0, 1, 0.542562},
    {kRvbTimeId, u"Rvb Time", u"s", ParamLaw::Exponential, 0.6, 8.0, 1.6, 2, 0.378659},
    {kSizeId, u"Size", u"m3", ParamLaw::Exponential, 1000.0, 20000.0, 10000.0, 0, 0.768622},
    {kDiffusionId, u"Diffusion", u"%", ParamLaw::Linear, 0.0, 100.0, 100.0, 0, 1.0},
    {kHFDampId, u"HFDamp", u"%", ParamLaw::Linear, 0.0, 100.0, 75.0, 0, 0.75},
    {kLPCutId, u"LPCut", u"Hz", ParamLaw::Exponential, 500.0, 16000.0, 2500.0, 0, 0.464386},
}};

} // namespace NQ
