/*
 * Holds one picture as a set of platform bitmaps at different scale factors. The constructors feed
 * each loaded image through addBitmap, which guards the shared size, and drawing code then asks
 * for the variant that suits its screen. An object with no image is possible, when the name is
 * empty or loading gives nothing.
 */
#include "cbitmap.h"
#include "platform/iplatformfactory.h"
#include "vstguiinit.h"

namespace VSTGUI
{

CBitmap::CBitmap (const CResourceDescription& desc)
{
	const std::string& name = desc.name.getString ();
	if (name.empty ())
		return;
	std::string path = getResourceFolder ();
	if (!path.empty ())
		path += '/';
	addBitmap (getPlatformFactory ().createBitmapFromPath (path + name));

	// "name#2x.png" beside "name.png": the same picture at twice the resolution.
	const auto dot = name.rfind ('.');
	const std::string hiDPIName =
	    dot == std::string::npos ? name + "#2x" : name.substr (0, dot) + "#2x" + name.substr (dot);
	if (auto hiDPI = getPlatformFactory ().createBitmapFromPath (path + hiDPIName))
	{
		hiDPI->setScaleFactor (2.);
		addBitmap (hiDPI);
	}
}

CBitmap::CBitmap (const SharedPointer<IPlatformBitmap>& platformBitmap)
{
	addBitmap (platformBitmap);
}

bool CBitmap::addBitmap (const SharedPointer<IPlatformBitmap>& platformBitmap)
{
	if (!platformBitmap)
		return false;
	// Sizes are compared in units, not pixels: 48 x 48 pixels at scale 2 is 24 x 24 units and
	// matches a 24 x 24 image at scale 1. The first image accepted fixes the size.
	const CPoint pixels = platformBitmap->getSize ();
	const double scale = platformBitmap->getScaleFactor ();
	const CPoint units (pixels.x / scale, pixels.y / scale);
	if (platformBitmaps.empty ())
		size = units;
	else if (units != size)
		return false; // a variant must show the same picture
	platformBitmaps.push_back (platformBitmap);
	return true;
}

IPlatformBitmap* CBitmap::getBestPlatformBitmapForScaleFactor (double scaleFactor) const
{
	IPlatformBitmap* best = nullptr;
	IPlatformBitmap* largest = nullptr;
	for (const auto& b : platformBitmaps)
	{
		if (!largest || b->getScaleFactor () > largest->getScaleFactor ())
			largest = b;
		if (b->getScaleFactor () >= scaleFactor && (!best || b->getScaleFactor () < best->getScaleFactor ()))
			best = b;
	}
	// With variants at 1 and 2, a request for 1.5 gives 2, and a request for 3 falls back to 2.
	// Null when there are no variants.
	return best ? best : largest;
}

} // namespace VSTGUI
