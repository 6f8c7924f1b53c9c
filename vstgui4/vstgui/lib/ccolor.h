/*
 * Defines the colour value used for drawing: four 8-bit channels, opaque black by default, with
 * conversions to fractions and text. It is a plain value whose constructors are constexpr, so the
 * constants below need no start-up code.
 */
#pragma once

#include "vstguibase.h"
#include <cstdint>
#include <string>

namespace VSTGUI
{

struct CColor
{
	constexpr CColor () = default;
	constexpr CColor (uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
	    : red (r), green (g), blue (b), alpha (a)
	{
	}
	// Alpha counts too, and so do the colour channels of a fully transparent colour: (255, 255,
	// 255, 0) and (0, 0, 0, 0) are unequal though neither would show.
	bool operator== (const CColor& c) const
	{
		return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
	}
	bool operator!= (const CColor& c) const { return !(*this == c); }
	// Maps 0..255 to 0..1, both ends included: 255 gives exactly 1, 127 about 0.498.
	double normRed () const { return red / 255.; }
	double normGreen () const { return green / 255.; }
	double normBlue () const { return blue / 255.; }
	double normAlpha () const { return alpha / 255.; }

	/** "#rrggbb" or "#rrggbbaa"; false when the text is neither. */
	static bool fromString (const std::string& text, CColor& color);
	/** "#rrggbbaa". */
	std::string toString () const;

	uint8_t red{0};
	uint8_t green{0};
	uint8_t blue{0};
	uint8_t alpha{255};
};

constexpr CColor kTransparentCColor (255, 255, 255, 0);
constexpr CColor kBlackCColor (0, 0, 0, 255);
constexpr CColor kWhiteCColor (255, 255, 255, 255);
constexpr CColor kGreyCColor (127, 127, 127, 255);
constexpr CColor kRedCColor (255, 0, 0, 255);
constexpr CColor kGreenCColor (0, 255, 0, 255);
constexpr CColor kBlueCColor (0, 0, 255, 255);
constexpr CColor kYellowCColor (255, 255, 0, 255);
constexpr CColor kCyanCColor (255, 0, 255, 255);
constexpr CColor kMagentaCColor (0, 255, 255, 255);

} // namespace VSTGUI
