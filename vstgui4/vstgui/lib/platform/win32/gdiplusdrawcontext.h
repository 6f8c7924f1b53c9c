//------------------------------------------------------------------------
// The GDI+ back end of CDrawContext: draws into a 32-bit premultiplied
// bitmap in memory, which a window copies to the screen (double buffering)
// and a test reads back or saves as PNG.
//------------------------------------------------------------------------
#pragma once

#include "../../cdrawcontext.h"
#include "../iplatformbitmap.h"
#include "win32support.h"
#include <memory>

namespace VSTGUI
{

class GdiplusDrawContext : public COffscreenContext
{
public:
	/** A transparent bitmap of size units at scaleFactor pixels per unit. */
	GdiplusDrawContext (const CPoint& size, double scaleFactor);
	~GdiplusDrawContext () noexcept override;

	bool isValid () const { return graphics != nullptr; }

	void drawLine (const CPoint& start, const CPoint& end) override;
	void drawRect (const CRect& rect, const CDrawStyle style = kDrawStroked) override;
	void drawEllipse (const CRect& rect, const CDrawStyle style = kDrawStroked) override;
	void drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode = kPathFilled) override;
	void fillLinearGradient (CGraphicsPath* path, const CGradient& gradient, const CPoint& start,
	                         const CPoint& end) override;
	void clearRect (const CRect& rect) override;
	void drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint (0, 0),
	                 float alpha = 1.f) override;
	void drawString (UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign = kCenterText,
	                 bool antialias = true) override;
	CCoord getStringWidth (UTF8StringPtr string) override;

	Pixels readPixels () override;
	bool writePNG (const UTF8String& path) override;

	Gdiplus::Bitmap* getBitmap () const { return bitmap.get (); }

protected:
	void stateChanged () override { stateDirty = true; }

private:
	/** Puts the state's clip and transform (and the scale) on the GDI+ graphics. */
	void applyState ();
	Gdiplus::Color colorOf (const CColor& c) const;
	std::unique_ptr<Gdiplus::Pen> makePen () const;
	std::unique_ptr<Gdiplus::Font> makeFont () const;

	std::unique_ptr<Gdiplus::Bitmap> bitmap;
	std::unique_ptr<Gdiplus::Graphics> graphics;
	bool stateDirty{true};
};

/** A decoded image in premultiplied 32-bit pixels. */
class GdiplusBitmap : public IPlatformBitmap
{
public:
	explicit GdiplusBitmap (std::unique_ptr<Gdiplus::Bitmap> bitmap) : bitmap (std::move (bitmap)) {}
	/** Decodes a PNG (or any image GDI+ reads) from a UTF-8 path; null on failure. */
	static SharedPointer<GdiplusBitmap> load (const UTF8String& path);

	CPoint getSize () const override;
	Gdiplus::Bitmap* get () const { return bitmap.get (); }

private:
	std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

} // namespace VSTGUI
