/*
 * Converts colours to and from hexadecimal text, two digits a channel in the order red, green,
 * blue, alpha.
 */
#include "ccolor.h"
#include <cstdio>

namespace VSTGUI
{

bool CColor::fromString (const std::string& text, CColor& color)
{
	if ((text.size () != 7 && text.size () != 9) || text[0] != '#')
		return false;
	// Alpha starts at 255, so the seven-character form, which fills just three values, comes out
	// opaque.
	unsigned value[4] = {0, 0, 0, 255};
	for (size_t i = 0; i * 2 + 1 < text.size (); ++i)
	{
		unsigned v = 0;
		for (size_t k = 1 + i * 2; k < 3 + i * 2; ++k)
		{
			const char c = text[k];
			v <<= 4;
			if (c >= '0' && c <= '9')
				v |= static_cast<unsigned> (c - '0');
			else if (c >= 'a' && c <= 'f')
				v |= static_cast<unsigned> (c - 'a' + 10);
			else if (c >= 'A' && c <= 'F')
				v |= static_cast<unsigned> (c - 'A' + 10);
			else
				return false;
		}
		value[i] = v;
	}
	// Written only after every digit has parsed; on failure the caller's colour stays as it was.
	color = CColor (static_cast<uint8_t> (value[0]), static_cast<uint8_t> (value[1]),
	                static_cast<uint8_t> (value[2]), static_cast<uint8_t> (value[3]));
	return true;
}

std::string CColor::toString () const
{
	// Nine characters and the terminating zero.
	char text[10];
	std::snprintf (text, sizeof (text), "#%02x%02x%02x%02x", red, green, blue, alpha);
	return text;
}

} // namespace VSTGUI
