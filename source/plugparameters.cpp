#include "plugparameters.h"
#include "plugparamtable.h"

#include <cmath>
#include <cstdio>

namespace NQ
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

/** Display string of a plain value with the given number of decimals. The format
    writes ASCII only, so it is formatted narrow and widened; a string that does
    not fit the buffer counts as a failed format and leaves the string empty. */
void formatPlain (ParamValue plain, int32 precision, String128 string)
{
	char text[128];
	const int length = std::snprintf (text, sizeof (text), "%.*lf", static_cast<int> (precision), plain);
	if (length < 0 || length >= static_cast<int> (sizeof (text)))
	{
		string[0] = 0;
		return;
	}
	for (int i = 0; i <= length; ++i)
		string[i] = static_cast<TChar> (static_cast<unsigned char> (text[i]));
}

/** Reads the one decimal number that typed text starts with, as "%lf" reads it.
    The SDK's own scan reports success on some platforms when no number was read,
    and can throw on malformed UTF-16; typed text comes from the host, so it is
    read here. A number is ASCII, so reading stops at the first other character. */
bool scanPlain (const TChar* text, ParamValue& plain)
{
	if (!text)
		return false;
	char narrow[128];
	int length = 0;
	while (length < static_cast<int> (sizeof (narrow)) - 1 && text[length] != 0 && text[length] < 0x80)
	{
		narrow[length] = static_cast<char> (text[length]);
		++length;
	}
	narrow[length] = 0;
	double value = 0.0;
	if (std::sscanf (narrow, "%lf", &value) != 1 || std::isnan (value))
		return false;
	plain = value;
	return true;
}

/** Typed plain value, clamped into the range, through the parameter's own law. */
bool plainTextToNormalized (const RangeParameter& parameter, const TChar* text, ParamValue& valueNormalized)
{
	ParamValue plain = 0.0;
	if (!scanPlain (text, plain))
		return false;
	if (plain < parameter.getMin ())
		plain = parameter.getMin ();
	else if (plain > parameter.getMax ())
		plain = parameter.getMax ();
	valueNormalized = parameter.toNormalized (plain);
	return true;
}

} // namespace

//------------------------------------------------------------------------
NQBypassParameter::NQBypassParameter (const TChar* title, ParamID tag, ParamValue defaultValueNormalized,
                                      int32 flags)
    : Parameter (title, tag, nullptr, defaultValueNormalized, 1, flags)
{
}

NQBypassParameter::~NQBypassParameter () = default;

bool NQBypassParameter::fromString (const TChar* string, ParamValue& valueNormalized) const
{
	ParamValue typed = 0.0;
	if (!scanPlain (string, typed))
		return false;
	valueNormalized = typed < 0.0 ? 0.0 : (typed > 1.0 ? 1.0 : typed);
	return true;
}

//------------------------------------------------------------------------
NQRangeParameter::NQRangeParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                                    ParamValue maxPlain, ParamValue defaultValuePlain, int32 flags)
    : RangeParameter (title, tag, units, minPlain, maxPlain, defaultValuePlain, 0, flags)
{
}

NQRangeParameter::~NQRangeParameter () = default;

void NQRangeParameter::toString (ParamValue valueNormalized, String128 string) const
{
	ParamValue plain = toPlain (valueNormalized);
	// A value that rounds to zero shows as "0.00", never "-0.00".
	if (!(std::fabs (plain) >= 0.00005))
		plain = 0.0;
	formatPlain (plain, getPrecision (), string);
}

bool NQRangeParameter::fromString (const TChar* string, ParamValue& valueNormalized) const
{
	return plainTextToNormalized (*this, string, valueNormalized);
}

//------------------------------------------------------------------------
NQExpRangeParameter::NQExpRangeParameter (const TChar* title, ParamID tag, const TChar* units,
                                          ParamValue minPlain, ParamValue maxPlain,
                                          ParamValue defaultValuePlain, int32 flags)
    : RangeParameter (title, tag, units, minPlain, maxPlain, defaultValuePlain, 0, flags)
{
	// The base constructor converted the default with the linear law: a virtual
	// call made while the base is being constructed does not reach this class.
	info.defaultNormalizedValue = valueNormalized = toNormalized (defaultValuePlain);
}

NQExpRangeParameter::~NQExpRangeParameter () = default;

void NQExpRangeParameter::toString (ParamValue valueNormalized, String128 string) const
{
	formatPlain (toPlain (valueNormalized), getPrecision (), string);
}

bool NQExpRangeParameter::fromString (const TChar* string, ParamValue& valueNormalized) const
{
	return plainTextToNormalized (*this, string, valueNormalized);
}

ParamValue NQExpRangeParameter::toPlain (ParamValue valueNormalized) const
{
	return getMin () * std::exp (std::log (getMax () / getMin ()) * valueNormalized);
}

ParamValue NQExpRangeParameter::toNormalized (ParamValue plainValue) const
{
	// Hosts may ask for any plain value; the logarithm has none at or below zero.
	if (!(plainValue > 0.0))
		return 0.0;
	return std::log (plainValue / getMin ()) / std::log (getMax () / getMin ());
}

//------------------------------------------------------------------------
Parameter* makeParameter (const ParamDef& def)
{
	// The table's UTF-16 text as the SDK's character type (wchar_t on some compilers).
	static_assert (sizeof (TChar) == sizeof (char16_t));
	const auto sdkText = [] (const char16_t* text) { return reinterpret_cast<const TChar*> (text); };
	if (def.law == ParamLaw::Toggle)
		return new NQBypassParameter (sdkText (def.title), def.id, def.defaultPlain,
		                              ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
	RangeParameter* parameter = nullptr;
	if (def.law == ParamLaw::Exponential)
		parameter = new NQExpRangeParameter (sdkText (def.title), def.id, sdkText (def.units), def.minPlain,
		                                     def.maxPlain, def.defaultPlain, ParameterInfo::kCanAutomate);
	else
		parameter = new NQRangeParameter (sdkText (def.title), def.id, sdkText (def.units), def.minPlain,
		                                  def.maxPlain, def.defaultPlain, ParameterInfo::kCanAutomate);
	parameter->setPrecision (def.precision);
	return parameter;
}

} // namespace NQ
