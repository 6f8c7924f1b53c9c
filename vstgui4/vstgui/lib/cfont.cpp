#include "cfont.h"
#include "modulestatic.h"

namespace VSTGUI
{

const char* const kDefaultFontFamily = "Roboto";

CFontRef getSystemFont ()
{
	// Views may release it after the module's static destructors have run.
	static NeverDestroyed<CFontDesc> font (kDefaultFontFamily, 12, kNormalFace);
	return &font.get ();
}

CFontRef getNormalFont ()
{
	static NeverDestroyed<CFontDesc> font (kDefaultFontFamily, 11, kNormalFace);
	return &font.get ();
}

} // namespace VSTGUI
