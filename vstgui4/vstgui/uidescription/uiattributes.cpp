/*
 * Stores a view's attributes as an ordered list of text pairs and converts the text to and from
 * typed values. The parsers return false on malformed text and write their output only on success,
 * so a caller can preset a default and keep it.
 */
#include "uiattributes.h"
#include <charconv>
#include <cmath>
#include <cstdio>

namespace VSTGUI
{

const std::string* UIAttributes::getAttributeValue (const std::string& name) const
{
	for (const auto& [n, v] : values)
		if (n == name)
			return &v;
	return nullptr;
}

void UIAttributes::setAttribute (const std::string& name, const std::string& value)
{
	for (auto& [n, v] : values)
		if (n == name)
		{
			// Replacing in place keeps the attribute's position in the order; only a new name goes
			// to the end.
			v = value;
			return;
		}
	values.emplace_back (name, value);
}

void UIAttributes::removeAttribute (const std::string& name)
{
	for (auto it = values.begin (); it != values.end (); ++it)
		if (it->first == name)
		{
			values.erase (it);
			return;
		}
}

namespace
{
std::string trim (const std::string& s)
{
	const auto b = s.find_first_not_of (" \t");
	if (b == std::string::npos)
		return {};
	const auto e = s.find_last_not_of (" \t");
	return s.substr (b, e - b + 1);
}
} // namespace

bool UIAttributes::stringToDouble (const std::string& text, double& d)
{
	const std::string t = trim (text);
	if (t.empty ())
		return false;
	double value = 0;
	const char* first = t.data ();
	// from_chars does not accept a leading plus sign, so it is skipped here.
	if (*first == '+')
		++first;
	const auto [end, ec] = std::from_chars (first, t.data () + t.size (), value);
	// The whole text must be used up, so "12px" fails; isfinite is needed because from_chars also
	// reads "inf" and "nan".
	if (ec != std::errc () || end != t.data () + t.size () || !std::isfinite (value))
		return false;
	d = value;
	return true;
}

std::string UIAttributes::doubleToString (double d)
{
	char buffer[32];
	std::snprintf (buffer, sizeof (buffer), "%.10g", d);
	return buffer;
}

bool UIAttributes::stringToPoint (const std::string& text, CPoint& p)
{
	const auto comma = text.find (',');
	if (comma == std::string::npos)
		return false;
	double x = 0, y = 0;
	// "10, 20" splits into "10" and " 20", whose blank is trimmed; in "1,2,3" the second part is
	// "2,3", which is refused.
	if (!stringToDouble (text.substr (0, comma), x) || !stringToDouble (text.substr (comma + 1), y))
		return false;
	p = CPoint (x, y);
	return true;
}

std::string UIAttributes::pointToString (const CPoint& p)
{
	return doubleToString (p.x) + ", " + doubleToString (p.y);
}

bool UIAttributes::stringToBool (const std::string& text, bool& b)
{
	if (text == "true")
		b = true;
	else if (text == "false")
		b = false;
	else
		return false;
	return true;
}

bool UIAttributes::stringToInteger (const std::string& text, int32_t& i)
{
	const std::string t = trim (text);
	int32_t value = 0;
	const auto [end, ec] = std::from_chars (t.data (), t.data () + t.size (), value);
	// A value outside int32_t sets ec and fails rather than wrapping; "1.5" fails because parsing
	// stops at the point.
	if (t.empty () || ec != std::errc () || end != t.data () + t.size ())
		return false;
	i = value;
	return true;
}

} // namespace VSTGUI
