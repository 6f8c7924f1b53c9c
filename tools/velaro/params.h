//------------------------------------------------------------------------
// Parameter settings typed by the user: "Title=value" in the parameter's
// plain units, turned into normalized values by the plug-in's own
// controller, as when a value is typed into a host's parameter field.
//------------------------------------------------------------------------
#pragma once

#include "hostkit/host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velaro
{

struct ParamSetting
{
	Steinberg::Vst::ParamID id{0};
	std::string title;
	Steinberg::Vst::ParamValue normalized{0.0};
};

/** Parses "NAME=VALUE" (NAME a title, ignoring case, or an id). Throws
    ToolError (kExitParameter) for an unknown parameter, a value that is no
    number or one outside the parameter's range. */
ParamSetting parseSetting (const hostkit::Host& host, std::string_view def);

/** A value in plain units for one parameter; a trailing unit ("2.5 s", "35%")
    is accepted, and on/off for a switch. Throws like parseSetting. */
Steinberg::Vst::ParamValue parsePlainValue (const hostkit::Host& host,
                                            const Steinberg::Vst::ParameterInfo& info, std::string_view text);

/** One parameter's changes over time: each point's value holds from its
    sample position on. */
struct Automation
{
	Steinberg::Vst::ParamID id{0};
	std::string title;
	std::vector<std::pair<int64_t, Steinberg::Vst::ParamValue>> points;
};

/** Parses "NAME=VALUE@SECONDS[,VALUE@SECONDS...]" at the given sample rate. */
Automation parseAutomation (const hostkit::Host& host, std::string_view def, double sampleRate);

/** "Rvb Time = 2.50 s" as the controller shows it. */
std::string describeSetting (const hostkit::Host& host, Steinberg::Vst::ParamID id,
                             Steinberg::Vst::ParamValue normalized);

} // namespace velaro
