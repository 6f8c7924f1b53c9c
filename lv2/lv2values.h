//------------------------------------------------------------------------
// Control port values are plain values in the parameter's unit; the
// processor and the controller speak normalized values. The conversion is
// the parameters' own, so a port and the editor agree with the VST 3 host.
//------------------------------------------------------------------------
#pragma once

#include "plugids.h"
#include "plugparameters.h"
#include "plugparamtable.h"

#include "pluginterfaces/base/smartpointer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace NQ::Lv2
{

class PortValues
{
public:
	PortValues ()
	{
		for (uint32_t id = 0; id < kNumParams; ++id)
			parameters[id] = Steinberg::owned (makeParameter (kParamTable[id]));
	}

	/** A port's value as a normalized value: the switch on above one half,
	    the others clamped into their range. False for a value that is not a
	    number or infinite, which is ignored. */
	bool portToNormalized (uint32_t id, float value, double& normalized) const
	{
		if (id >= kNumParams || !std::isfinite (value))
			return false;
		const ParamDef& def = kParamTable[id];
		if (def.law == ParamLaw::Toggle)
		{
			normalized = value > 0.5f ? 1.0 : 0.0;
			return true;
		}
		const double plain = std::clamp (static_cast<double> (value), def.minPlain, def.maxPlain);
		normalized = std::clamp (parameters[id]->toNormalized (plain), 0.0, 1.0);
		return true;
	}

	/** The value a port shows for a normalized value. */
	float normalizedToPort (uint32_t id, double normalized) const
	{
		if (id >= kNumParams)
			return 0.f;
		if (kParamTable[id].law == ParamLaw::Toggle)
			return normalized > 0.5 ? 1.f : 0.f;
		return static_cast<float> (parameters[id]->toPlain (normalized));
	}

	/** The port's default: the parameter's default plain value. */
	float defaultPort (uint32_t id) const
	{
		return id < kNumParams ? static_cast<float> (kParamTable[id].defaultPlain) : 0.f;
	}

private:
	std::array<Steinberg::IPtr<Steinberg::Vst::Parameter>, kNumParams> parameters;
};

} // namespace NQ::Lv2
