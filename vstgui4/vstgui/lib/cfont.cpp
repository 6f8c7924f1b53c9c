#include "cfont.h"

namespace VSTGUI
{

const char* const kDefaultFontFamily = "Roboto";

CFontRef getSystemFont ()
{
	static CFontDesc font (kDefaultFontFamily, 12, kNormalFace);
	return &font;
}

CFontRef getNormalFont ()
{
	static CFontDesc font (kDefaultFontFamily, 11, kNormalFace);
	return &font;
}

} // namespace VSTGUI
