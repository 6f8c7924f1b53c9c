//------------------------------------------------------------------------
// The two range-parameter classes of the continuous controls: a linear one
// and an exponential one for the time, size and frequency controls, whose
// useful settings spread over orders of magnitude; and the Bypass switch.
//------------------------------------------------------------------------
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace NQ
{

struct ParamDef;

/** Linear law over [min, max]; values that would print as zero print without a sign. */
class NQRangeParameter : public Steinberg::Vst::RangeParameter
{
public:
	NQRangeParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag,
	                  const Steinberg::Vst::TChar* units, Steinberg::Vst::ParamValue minPlain,
	                  Steinberg::Vst::ParamValue maxPlain, Steinberg::Vst::ParamValue defaultValuePlain,
	                  Steinberg::int32 flags);
	~NQRangeParameter () override;

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;
};

/** Exponential law: plain = min * exp(ln(max / min) * normalized). */
class NQExpRangeParameter : public Steinberg::Vst::RangeParameter
{
public:
	NQExpRangeParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag,
	                     const Steinberg::Vst::TChar* units, Steinberg::Vst::ParamValue minPlain,
	                     Steinberg::Vst::ParamValue maxPlain, Steinberg::Vst::ParamValue defaultValuePlain,
	                     Steinberg::int32 flags);
	~NQExpRangeParameter () override;

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;
	Steinberg::Vst::ParamValue toPlain (Steinberg::Vst::ParamValue valueNormalized) const SMTG_OVERRIDE;
	/** 0 for a plain value at or below zero, or not a number: the law has no value there. */
	Steinberg::Vst::ParamValue toNormalized (Steinberg::Vst::ParamValue plainValue) const SMTG_OVERRIDE;
};

/** Bypass: the SDK's one-step parameter, except that typed text is read here.
    The SDK's reading throws on malformed UTF-16 and passes any number on as a
    normalized value; this one takes a number and clamps it into [0, 1]. */
class NQBypassParameter : public Steinberg::Vst::Parameter
{
public:
	NQBypassParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag,
	                   Steinberg::Vst::ParamValue defaultValueNormalized, Steinberg::int32 flags);
	~NQBypassParameter () override;

	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;
};

/** The parameter object of one row of the parameter table, as the controller
    publishes it: Bypass as a one-step switch, the others by their law with the
    row's range, default and display precision. The caller owns it. */
Steinberg::Vst::Parameter* makeParameter (const ParamDef& def);

} // namespace NQ
