/*
 * Walks text one UTF-8 sequence at a time, with one decoder behind both a yes-or-no check and a
 * repair. The check stops at the first length of 0, while the repair replaces that byte and goes
 * on. The display form repairs first and then blanks control characters.
 */
#include "utf8text.h"

#include <cstdint>

namespace NQ
{

namespace
{

/** The length of the well-formed sequence at text[i], or 0. */
size_t sequenceAt (std::string_view text, size_t i)
{
	const auto byte = [&] (size_t k) { return static_cast<uint8_t> (text[k]); };
	const uint8_t b0 = byte (i);
	if (b0 < 0x80)
		return 1;
	size_t length = 0;
	uint32_t lowest = 0;
	uint32_t cp = 0;
	if ((b0 & 0xE0) == 0xC0)
		length = 2, lowest = 0x80, cp = b0 & 0x1Fu;
	else if ((b0 & 0xF0) == 0xE0)
		length = 3, lowest = 0x800, cp = b0 & 0x0Fu;
	else if ((b0 & 0xF8) == 0xF0)
		length = 4, lowest = 0x10000, cp = b0 & 0x07u;
	else
		return 0;
	// Keeps the loop below inside the text: E2 82 at the very end gives 0.
	if (i + length > text.size ())
		return 0;
	for (size_t k = 1; k < length; ++k)
	{
		if ((byte (i + k) & 0xC0) != 0x80)
			return 0;
		cp = (cp << 6) | (byte (i + k) & 0x3Fu);
	}
	// C0 80 decodes to 0, below the 0x80 that two bytes must reach.
	if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		return 0;
	return length;
}

} // namespace

bool isValidUtf8 (std::string_view text)
{
	for (size_t i = 0; i < text.size ();)
	{
		const size_t n = sequenceAt (text, i);
		if (n == 0)
			return false;
		i += n;
	}
	return true;
}

std::string validUtf8 (std::string_view text)
{
	std::string out;
	out.reserve (text.size ());
	for (size_t i = 0; i < text.size ();)
	{
		const size_t n = sequenceAt (text, i);
		if (n == 0)
		{
			out += "\xEF\xBF\xBD";
			// Skipping a single byte keeps what follows: E2 41 becomes U+FFFD and "A".
			++i;
			continue;
		}
		out.append (text.substr (i, n));
		i += n;
	}
	return out;
}

std::string nameForDisplay (std::string_view text)
{
	std::string name = validUtf8 (text);
	for (char& c : name)
		if (static_cast<unsigned char> (c) < 0x20 || c == 0x7F)
			c = ' ';
	return name;
}

} // namespace NQ
