#include "pangofonts.h"
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <set>
#include <string>

namespace VSTGUI
{
namespace Pango
{

namespace
{
// A configuration of our own with no system fonts in it: fontconfig then
// answers every family name with one of ours. Held through a plain pointer
// and given back by releaseFonts, never by a static destructor: the module's
// exit may run after those (a host's own exit-time clean-up).
struct PrivateFonts
{
	FcConfig* config{nullptr};
	PangoFontMap* map{nullptr};
	std::set<std::string> files;
};
PrivateFonts* fonts = nullptr;
} // namespace

bool registerFontFile (const UTF8String& path)
{
	if (!fonts)
		fonts = new PrivateFonts;
	if (fonts->files.count (path.getString ()))
		return true;
	if (!fonts->config)
	{
		fonts->config = FcConfigCreate ();
		if (!fonts->config)
			return false;
	}
	if (!FcConfigAppFontAddFile (fonts->config, reinterpret_cast<const FcChar8*> (path.data ())))
		return false;
	if (!fonts->map)
	{
		fonts->map = pango_cairo_font_map_new_for_font_type (CAIRO_FONT_TYPE_FT);
		if (!fonts->map)
			return false;
	}
	pango_fc_font_map_set_config (PANGO_FC_FONT_MAP (fonts->map), fonts->config);
	pango_fc_font_map_config_changed (PANGO_FC_FONT_MAP (fonts->map));
	fonts->files.insert (path.getString ());
	return true;
}

void releaseFonts ()
{
	if (!fonts)
		return;
	if (fonts->map)
		g_object_unref (fonts->map);
	if (fonts->config)
		FcConfigDestroy (fonts->config);
	delete fonts;
	fonts = nullptr;
}

PangoFontMap* getFontMap ()
{
	return fonts && fonts->map ? fonts->map : pango_cairo_font_map_get_default ();
}

} // namespace Pango
} // namespace VSTGUI
