#include "pangofonts.h"
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace VSTGUI
{
namespace Pango
{

namespace
{
// A configuration of our own with no system fonts in it: fontconfig then
// answers every family name with one of ours.
FcConfig* privateConfig = nullptr;
PangoFontMap* privateMap = nullptr;
} // namespace

bool registerFontFile (const UTF8String& path)
{
	if (!privateConfig)
	{
		privateConfig = FcConfigCreate ();
		if (!privateConfig)
			return false;
	}
	if (!FcConfigAppFontAddFile (privateConfig, reinterpret_cast<const FcChar8*> (path.data ())))
		return false;
	if (!privateMap)
	{
		privateMap = pango_cairo_font_map_new_for_font_type (CAIRO_FONT_TYPE_FT);
		if (!privateMap)
			return false;
	}
	pango_fc_font_map_set_config (PANGO_FC_FONT_MAP (privateMap), privateConfig);
	pango_fc_font_map_config_changed (PANGO_FC_FONT_MAP (privateMap));
	return true;
}

PangoFontMap* getFontMap ()
{
	return privateMap ? privateMap : pango_cairo_font_map_get_default ();
}

} // namespace Pango
} // namespace VSTGUI
