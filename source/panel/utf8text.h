//------------------------------------------------------------------------
// Preset names are UTF-8 everywhere in the panel: in file and folder names
// (std::filesystem speaks the platform's encoding, wide on Windows), in
// Turtle labels, and on screen, where a byte sequence that is not UTF-8
// (a file name made elsewhere) is shown with replacement characters.
//------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace NQ
{

inline std::filesystem::path pathOf (const std::string& utf8)
{
	return std::filesystem::path (std::u8string (utf8.begin (), utf8.end ()));
}

inline std::string utf8Of (const std::filesystem::path& p)
{
	const std::u8string s = p.u8string ();
	return std::string (s.begin (), s.end ());
}

/** Whether text is well-formed UTF-8 (no overlong forms, surrogates or
    code points past U+10FFFF). */
bool isValidUtf8 (std::string_view text);

/** text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD. */
std::string validUtf8 (std::string_view text);

/** A name read from a file for one line on screen: well-formed UTF-8, with
    line breaks and other control characters as spaces. */
std::string nameForDisplay (std::string_view text);

} // namespace NQ
