//------------------------------------------------------------------------
// The cairo back end of CDrawContext, with pango for text. The same class
// draws into an image surface (headless rendering, snapshots) and into a
// window's xcb surface.
//------------------------------------------------------------------------
#pragma once

#include "../../cdrawcontext.h"
#include "../iplatformbitmap.h"
#include <cairo.h>

typedef struct _PangoLayout PangoLayout;

namespace VSTGUI
{

class CairoDrawContext : public COffscreenContext
{
public:
	/** surface is referenced; surfaceRect is in units, scaleFactor pixels per unit. */
	CairoDrawContext (cairo_surface_t* surface, const CRect& surfaceRect, double scaleFactor);
	~CairoDrawContext () noexcept override;

	/** An image surface of size units, transparent. */
	static SharedPointer<CairoDrawContext> createImage (const CPoint& size, double scaleFactor);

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
	void flush () override;

	/** Image surfaces only. */
	Pixels readPixels () override;
	bool writePNG (const UTF8String& path) override;

	cairo_t* getCairo () const { return cr; }
	cairo_surface_t* getSurface () const { return surface; }

private:
	/** Sets up clip and transform of the current state, in device pixels. */
	void begin ();
	void end ();
	void setSourceColor (const CColor& color);
	void addPath (CGraphicsPath* path);
	PangoLayout* layoutFor (UTF8StringPtr string);

	cairo_surface_t* surface;
	cairo_t* cr;
	PangoLayout* layout{nullptr};
};

/** A decoded PNG as a cairo image surface. */
class CairoBitmap : public IPlatformBitmap
{
public:
	explicit CairoBitmap (cairo_surface_t* surface) : surface (surface) {}
	~CairoBitmap () noexcept override;
	CPoint getSize () const override;
	cairo_surface_t* getSurface () const { return surface; }

private:
	cairo_surface_t* surface;
};

} // namespace VSTGUI
