/*
 * Turns the NAME=VALUE text of the command line and preset tables into parameter ids with
 * normalized values, and such values back into readable text. parseSetting and parseAutomation
 * split the text and look the name up, then share parsePlainValue, which strips units, checks the
 * range and lets the plug-in do the final conversion. Text that cannot be used raises ToolError
 * with kExitParameter. An opened host is needed, because titles, units and ranges are read from
 * its controller.
 */
#include "params.h"
#include "errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace velaro
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim (std::string_view s)
{
	while (!s.empty () && std::isspace (static_cast<unsigned char> (s.front ())))
		s.remove_prefix (1);
	while (!s.empty () && std::isspace (static_cast<unsigned char> (s.back ())))
		s.remove_suffix (1);
	return s;
}

bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
	// The sizes are compared first because std::equal reads as many characters from b as a has.
	return a.size () == b.size () && std::equal (a.begin (), a.end (), b.begin (),
	                                             [] (char x, char y) {
		                                             return std::tolower (static_cast<unsigned char> (x)) ==
		                                                    std::tolower (static_cast<unsigned char> (y));
	                                             });
}

bool parseNumber (std::string_view text, double& value)
{
	// std::from_chars does not accept a leading plus sign, so it is removed here.
	if (!text.empty () && text.front () == '+')
		text.remove_prefix (1);
	const auto [end, ec] = std::from_chars (text.data (), text.data () + text.size (), value);
	// The whole text must be used up, so "2.5x" fails. The isfinite test is needed because
	// from_chars also reads "inf" and "nan".
	return ec == std::errc () && end == text.data () + text.size () && std::isfinite (value);
}

ParameterInfo lookUp (const hostkit::Host& host, std::string_view name)
{
	if (auto info = host.findParameter (name))
		return *info;
	// Nothing matched, so the titles are collected for the message, to show the user what could
	// have been typed.
	std::string known;
	for (int32 i = 0; i < host.parameterCount (); ++i)
	{
		ParameterInfo info{};
		if (host.parameterInfo (i, info))
			known += (known.empty () ? "" : ", ") + hostkit::toUtf8 (info.title);
	}
	throw ToolError (kExitParameter, "unknown parameter \"" + std::string (name) + "\"" +
	                                     (known.empty () ? std::string (" (the plug-in has no parameters)")
	                                                     : " (known: " + known + ")"));
}

} // namespace

std::string describeSetting (const hostkit::Host& host, ParamID id, ParamValue normalized)
{
	ParameterInfo info{};
	for (int32 i = 0; i < host.parameterCount (); ++i)
		if (host.parameterInfo (i, info) && info.id == id)
		{
			std::string units = hostkit::toUtf8 (info.units);
			return hostkit::toUtf8 (info.title) + " = " + host.displayString (id, normalized) +
			       (units.empty () ? "" : " " + units);
		}
	// With no parameter of this id, the raw id and normalized value are shown instead.
	return "parameter " + std::to_string (id) + " = " + std::to_string (normalized);
}

ParamValue parsePlainValue (const hostkit::Host& host, const ParameterInfo& info, std::string_view text)
{
	const std::string title = hostkit::toUtf8 (info.title);
	const std::string units = hostkit::toUtf8 (info.units);
	std::string_view number = trim (text);
	if (number.empty ())
		throw ToolError (kExitParameter, "no value given for " + title);

	// One step means two states, so the words on/true and off/false are mapped to the digits that
	// the number parsing below understands.
	if (info.stepCount == 1)
	{
		if (equalsIgnoringCase (number, "on") || equalsIgnoringCase (number, "true"))
			number = "1";
		else if (equalsIgnoringCase (number, "off") || equalsIgnoringCase (number, "false"))
			number = "0";
	}
	// Drops a trailing unit in any case: with units "s", "2.5 S" becomes "2.5". The text must be
	// longer than the unit, so a bare "s" is kept and then rejected as not a number.
	if (!units.empty () && number.size () > units.size () &&
	    equalsIgnoringCase (number.substr (number.size () - units.size ()), units))
		number = trim (number.substr (0, number.size () - units.size ()));

	double plain = 0.0;
	if (!parseNumber (number, plain))
		throw ToolError (kExitParameter,
		                 "\"" + std::string (trim (text)) + "\" is not a number for " + title);

	// The range as the controller maps it; the plug-in's parsing would clamp
	// silently, but a value the user did not ask for is an error here.
	IEditController* controller = host.controller ();
	double lo = controller->normalizedParamToPlain (info.id, 0.0);
	double hi = controller->normalizedParamToPlain (info.id, 1.0);
	// A parameter may map 0 to its larger end; after the swap the range test works in both
	// directions.
	if (lo > hi)
		std::swap (lo, hi);
	// Allows for rounding in the controller's mapping. For a range of 0 to 100 the slack is 1e-7,
	// so 100.00000005 passes and 100.1 does not.
	const double slack = 1e-9 * (hi - lo);
	if (plain < lo - slack || plain > hi + slack)
	{
		const std::string unitText = units.empty () ? "" : " " + units;
		throw ToolError (kExitParameter, title + " = " + std::string (number) + unitText +
		                                     " is out of range (" + host.displayString (info.id, 0.0) +
		                                     " to " + host.displayString (info.id, 1.0) + unitText + ")");
	}

	// The plug-in gets the cleaned text, not the double, so its own parsing determines the
	// normalized value; plain served only for the checks.
	const auto normalized = host.parseValue (info.id, number);
	if (!normalized)
		throw ToolError (kExitParameter,
		                 "the plug-in does not take \"" + std::string (number) + "\" for " + title);
	return *normalized;
}

ParamSetting parseSetting (const hostkit::Host& host, std::string_view def)
{
	// Splits at the first equals sign; anything after it, further signs included, belongs to the
	// value.
	const size_t eq = def.find ('=');
	if (eq == std::string_view::npos)
		throw ToolError (kExitParameter, "\"" + std::string (def) + "\" is not NAME=VALUE");
	const ParameterInfo info = lookUp (host, trim (def.substr (0, eq)));
	// The title returned is the plug-in's own spelling, not what the user typed.
	return {info.id, hostkit::toUtf8 (info.title), parsePlainValue (host, info, def.substr (eq + 1))};
}

Automation parseAutomation (const hostkit::Host& host, std::string_view def, double sampleRate)
{
	const size_t eq = def.find ('=');
	if (eq == std::string_view::npos)
		throw ToolError (kExitParameter, "\"" + std::string (def) + "\" is not NAME=VALUE@SECONDS[,...]");
	const ParameterInfo info = lookUp (host, trim (def.substr (0, eq)));
	Automation result;
	result.id = info.id;
	result.title = hostkit::toUtf8 (info.title);

	std::string_view rest = def.substr (eq + 1);
	// Starting at zero lets the first point lie at any accepted time.
	double lastSeconds = 0.0;
	while (!rest.empty ())
	{
		// Commas separate points, so a decimal comma does not work: "2,5@1" yields the point "2",
		// which has no time and is refused. A single comma at the very end leaves an empty rest
		// and is accepted.
		const size_t comma = rest.find (',');
		const std::string_view point = rest.substr (0, comma);
		rest = comma == std::string_view::npos ? std::string_view () : rest.substr (comma + 1);

		const size_t at = point.rfind ('@');
		double seconds = 0.0;
		if (at == std::string_view::npos || !parseNumber (trim (point.substr (at + 1)), seconds) ||
		    seconds < 0.0)
			throw ToolError (kExitParameter, "automation point \"" + std::string (trim (point)) +
			                                     "\" is not VALUE@SECONDS with a time of 0 or more");
		// Equal times are allowed; only going back is an error.
		if (seconds < lastSeconds)
			throw ToolError (kExitParameter, "automation points must be in time order");
		lastSeconds = seconds;
		const ParamValue value = parsePlainValue (host, info, point.substr (0, at));
		// Times become frame positions at the rate given, which must be the render's: 4.5 s at
		// 48000 Hz is frame 216000.
		result.points.emplace_back (static_cast<int64_t> (std::llround (seconds * sampleRate)), value);
	}
	// Reached with no points when nothing follows the equals sign, as in "Mix=".
	if (result.points.empty ())
		throw ToolError (kExitParameter, "no automation points given for " + result.title);
	return result;
}

} // namespace velaro
