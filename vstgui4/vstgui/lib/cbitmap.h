//------------------------------------------------------------------------
// A bitmap from a PNG in the resources folder, with an optional
// double-resolution variant ("name#2x.png") for HiDPI screens.
//------------------------------------------------------------------------
#pragma once

#include "cpoint.h"
#include "platform/iplatformbitmap.h"
#include <vector>

namespace VSTGUI
{

class CResourceDescription
{
public:
	CResourceDescription (UTF8StringPtr name) : name (name) {}
	UTF8String name;
};

class CBitmap : public CBaseObject
{
public:
	/** Loads name (relative to the resources folder) and name#2x if it exists. */
	explicit CBitmap (const CResourceDescription& desc);
	explicit CBitmap (const SharedPointer<IPlatformBitmap>& platformBitmap);

	/** Size in units (the 1x image's pixels). */
	CCoord getWidth () const { return size.x; }
	CCoord getHeight () const { return size.y; }
	CPoint getSize () const { return size; }
	bool isLoaded () const { return !platformBitmaps.empty (); }

	/** The variant with the smallest scale factor at or above the given one, else the largest. */
	IPlatformBitmap* getBestPlatformBitmapForScaleFactor (double scaleFactor) const;
	bool addBitmap (const SharedPointer<IPlatformBitmap>& platformBitmap);

private:
	std::vector<SharedPointer<IPlatformBitmap>> platformBitmaps;
	CPoint size;
};

} // namespace VSTGUI
