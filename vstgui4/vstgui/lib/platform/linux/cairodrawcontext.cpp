/*
 * Draws shapes, bitmaps and text with cairo and pango onto a surface measured in units, at
 * scaleFactor pixels per unit. Drawing methods bracket their work with begin and end, which load
 * clip, transform and line width from the current state into cr and drop them again, so nothing
 * set in between reaches the next call. Paths are replayed by addPath, and text goes through one
 * cached pango layout that layoutFor refills. Early returns stand before begin, so saves and
 * restores stay paired.
 */
#include "cairodrawcontext.h"
#include "../../cbitmap.h"
#include "pangofonts.h"
#include <cmath>
#include <numbers>
#include <pango/pangocairo.h>

namespace VSTGUI
{

constexpr double kPi = std::numbers::pi;

// Takes its own reference on surface; the caller keeps the one it had and must still release it.
CairoDrawContext::CairoDrawContext (cairo_surface_t* surface, const CRect& surfaceRect, double scaleFactor)
    : COffscreenContext (surfaceRect, scaleFactor), surface (cairo_surface_reference (surface)),
      cr (cairo_create (surface))
{
}

CairoDrawContext::~CairoDrawContext () noexcept
{
	// The layout exists only once text was measured or drawn, and g_object_unref does not accept
	// null.
	if (layout)
		g_object_unref (layout);
	cairo_destroy (cr);
	cairo_surface_destroy (surface);
}

SharedPointer<CairoDrawContext> CairoDrawContext::createImage (const CPoint& size, double scaleFactor)
{
	// Rounded up so a partly covered last pixel still has room: 100.5 units at 1.5 are 150.75
	// pixels, giving 151.
	const int width = static_cast<int> (std::ceil (size.x * scaleFactor));
	const int height = static_cast<int> (std::ceil (size.y * scaleFactor));
	// Null for an empty or oversized image; callers must check the result.
	if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
		return {};
	cairo_surface_t* image = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
	if (cairo_surface_status (image) != CAIRO_STATUS_SUCCESS)
	{
		// Cairo returns an error surface rather than null, and it is released like any other.
		cairo_surface_destroy (image);
		return {};
	}
	auto context = owned (new CairoDrawContext (image, CRect (CPoint (), size), scaleFactor));
	// The context holds its own reference by now; this gives back the one from creation.
	cairo_surface_destroy (image);
	return context;
}

// Pairs with end. The clip is set before the state's transform is applied, so it is in plain units
// and does not move or turn with the transform.
void CairoDrawContext::begin ()
{
	const State& state = getState ();
	cairo_save (cr);
	cairo_identity_matrix (cr);
	cairo_scale (cr, getScaleFactor (), getScaleFactor ());
	cairo_rectangle (cr, state.clip.left, state.clip.top, state.clip.getWidth (), state.clip.getHeight ());
	cairo_clip (cr);
	const CGraphicsTransform& t = state.transform;
	cairo_matrix_t m;
	// Cairo takes the matrix column by column, hence m21 before m12.
	cairo_matrix_init (&m, t.m11, t.m21, t.m12, t.m22, t.dx, t.dy);
	cairo_transform (cr, &m);
	// Cairo applies the transform in force at the stroke, so the width scales with the drawing.
	cairo_set_line_width (cr, state.lineWidth);
}

void CairoDrawContext::end ()
{
	cairo_restore (cr);
}

// The colour's own alpha is multiplied by the global alpha: 0.5 under a global 0.5 draws at 0.25.
void CairoDrawContext::setSourceColor (const CColor& c)
{
	cairo_set_source_rgba (cr, c.normRed (), c.normGreen (), c.normBlue (),
	                       c.normAlpha () * getGlobalAlpha ());
}

void CairoDrawContext::drawLine (const CPoint& start, const CPoint& finish)
{
	begin ();
	// A line of odd width on whole coordinates would straddle two pixel rows;
	// half a pixel puts it on one.
	const double w = getLineWidth () * getScaleFactor ();
	// The width is judged in pixels: 1 unit at scale 1 is odd and shifts by 0.5 units, at scale 2
	// it is 2 pixels and stays, at scale 3 it shifts by 1/6 unit, again half a pixel.
	const double shift = std::fmod (std::round (w), 2.) == 1. ? 0.5 / getScaleFactor () : 0.;
	cairo_move_to (cr, start.x + shift, start.y + shift);
	cairo_line_to (cr, finish.x + shift, finish.y + shift);
	setSourceColor (getFrameColor ());
	cairo_stroke (cr);
	end ();
}

void CairoDrawContext::drawRect (const CRect& rect, const CDrawStyle style)
{
	begin ();
	if (style != kDrawStroked)
	{
		cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
		setSourceColor (getFillColor ());
		cairo_fill (cr);
	}
	if (style != kDrawFilled)
	{
		// The stroke stays inside the rectangle.
		const double half = getLineWidth () / 2.;
		// Cairo centres a stroke on its path, so the path moves in by half the width: a 10 unit
		// side with a line of 2 gives a path from 1 to 9, and the stroke covers 0 to 10.
		cairo_rectangle (cr, rect.left + half, rect.top + half, rect.getWidth () - 2 * half,
		                 rect.getHeight () - 2 * half);
		setSourceColor (getFrameColor ());
		cairo_stroke (cr);
	}
	end ();
}

// Does no begin of its own, as drawGraphicsPath brackets each pass. The fill comes first so that
// the stroke lies on top of it.
void CairoDrawContext::drawEllipse (const CRect& rect, const CDrawStyle style)
{
	CGraphicsPath path;
	path.addEllipse (rect);
	if (style != kDrawStroked)
	{
		drawGraphicsPath (&path, kPathFilled);
	}
	if (style != kDrawFilled)
		drawGraphicsPath (&path, kPathStroked);
}

// Appends the elements to cairo's current path without drawing. Call it between begin and end; the
// fill or stroke that follows uses the path up.
void CairoDrawContext::addPath (CGraphicsPath* path)
{
	for (const auto& e : path->getElements ())
	{
		switch (e.type)
		{
			case CGraphicsPath::Element::kMoveTo:
				cairo_move_to (cr, e.p1.x, e.p1.y);
				break;
			case CGraphicsPath::Element::kLineTo:
				cairo_line_to (cr, e.p1.x, e.p1.y);
				break;
			case CGraphicsPath::Element::kBezierCurveTo:
				cairo_curve_to (cr, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.p3.x, e.p3.y);
				break;
			case CGraphicsPath::Element::kArc:
			{
				const double w = e.rect.getWidth () / 2., h = e.rect.getHeight () / 2.;
				// A scale by zero would put cr into an error state that lasts, so a flat arc is
				// skipped and the loop goes on with the next element.
				if (w <= 0 || h <= 0)
					break;
				cairo_save (cr);
				cairo_translate (cr, e.rect.left + w, e.rect.top + h);
				// The arc is a unit circle stretched to the rectangle. The stretch is undone
				// before any stroke, so the line keeps an even width; the points already added
				// stay, as cairo_restore does not touch the path.
				cairo_scale (cr, w, h);
				const double a0 = e.startAngle * kPi / 180., a1 = e.endAngle * kPi / 180.;
				if (e.clockwise)
					cairo_arc (cr, 0, 0, 1, a0, a1);
				else
					cairo_arc_negative (cr, 0, 0, 1, a0, a1);
				cairo_restore (cr);
				break;
			}
			case CGraphicsPath::Element::kRect:
				cairo_rectangle (cr, e.rect.left, e.rect.top, e.rect.getWidth (), e.rect.getHeight ());
				break;
			case CGraphicsPath::Element::kEllipse:
			{
				const double w = e.rect.getWidth () / 2., h = e.rect.getHeight () / 2.;
				if (w <= 0 || h <= 0)
					break;
				// Without a new sub-path cairo would join the previous point to the ellipse with a
				// line.
				cairo_new_sub_path (cr);
				cairo_save (cr);
				cairo_translate (cr, e.rect.left + w, e.rect.top + h);
				cairo_scale (cr, w, h);
				cairo_arc (cr, 0, 0, 1, 0, 2 * kPi);
				cairo_restore (cr);
				cairo_close_path (cr);
				break;
			}
			case CGraphicsPath::Element::kRoundRect:
			{
				const CRect& r = e.rect;
				// Limits the radius to half the shorter side so corners cannot overlap: a radius
				// of 5 in a 10 by 6 rectangle becomes 3.
				const double rad = std::min ({e.radius, r.getWidth () / 2., r.getHeight () / 2.});
				cairo_new_sub_path (cr);
				// The four corners run clockwise from the top right; cairo_arc draws the straight
				// edges by joining each arc to the last point.
				cairo_arc (cr, r.right - rad, r.top + rad, rad, -kPi / 2, 0);
				cairo_arc (cr, r.right - rad, r.bottom - rad, rad, 0, kPi / 2);
				cairo_arc (cr, r.left + rad, r.bottom - rad, rad, kPi / 2, kPi);
				cairo_arc (cr, r.left + rad, r.top + rad, rad, kPi, 3 * kPi / 2);
				cairo_close_path (cr);
				break;
			}
			case CGraphicsPath::Element::kCloseSubpath:
				cairo_close_path (cr);
				break;
		}
	}
}

void CairoDrawContext::drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode)
{
	if (!path)
		return;
	begin ();
	addPath (path);
	if (mode == kPathStroked)
	{
		setSourceColor (getFrameColor ());
		cairo_stroke (cr);
	}
	else
	{
		// The rule belongs to the saved state, so end puts the former one back.
		cairo_set_fill_rule (cr,
		                     mode == kPathFilledEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
		setSourceColor (getFillColor ());
		cairo_fill (cr);
	}
	end ();
}

void CairoDrawContext::fillLinearGradient (CGraphicsPath* path, const CGradient& gradient,
                                           const CPoint& start, const CPoint& finish)
{
	if (!path)
		return;
	begin ();
	addPath (path);
	// The end points are in the same coordinates as the path, so the gradient follows the state's
	// transform too.
	cairo_pattern_t* pattern = cairo_pattern_create_linear (start.x, start.y, finish.x, finish.y);
	for (const auto& stop : gradient.getColorStops ())
		cairo_pattern_add_color_stop_rgba (pattern, stop.start, stop.color.normRed (),
		                                   stop.color.normGreen (), stop.color.normBlue (),
		                                   stop.color.normAlpha () * getGlobalAlpha ());
	cairo_set_source (cr, pattern);
	cairo_fill (cr);
	// cr holds its own reference to the pattern since cairo_set_source.
	cairo_pattern_destroy (pattern);
	end ();
}

void CairoDrawContext::clearRect (const CRect& rect)
{
	begin ();
	// Makes the pixels transparent whatever the source colour; end brings the normal operator
	// back.
	cairo_set_operator (cr, CAIRO_OPERATOR_CLEAR);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	cairo_fill (cr);
	end ();
}

// Draws the part of the bitmap that starts at offset into dest, unstretched; dest only cuts it
// off.
void CairoDrawContext::drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	if (!bitmap)
		return;
	auto* platformBitmap =
	    static_cast<CairoBitmap*> (bitmap->getBestPlatformBitmapForScaleFactor (getScaleFactor ()));
	if (!platformBitmap)
		return;
	begin ();
	cairo_rectangle (cr, dest.left, dest.top, dest.getWidth (), dest.getHeight ());
	cairo_clip (cr);
	// With dest.left 10 and offset.x 4 the bitmap starts at 6, so what lies 4 units into it lands
	// on 10. The clip comes first because dest is in coordinates from before this shift.
	cairo_translate (cr, dest.left - offset.x, dest.top - offset.y);
	// From bitmap pixels to units: at a bitmap scale of 2, 200 pixels cover 100 units.
	const double s = 1. / platformBitmap->getScaleFactor ();
	cairo_scale (cr, s, s);
	cairo_set_source_surface (cr, platformBitmap->getSurface (), 0, 0);
	// The filter belongs to the source pattern, so it is set after the source.
	cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_GOOD);
	cairo_paint_with_alpha (cr, alpha * getGlobalAlpha ());
	end ();
}

// Returns the shared layout, set to the current font and string. This object owns it, and the next
// call overwrites its content. The font map is chosen when the layout is first made: a context
// that laid out text before the first font file was registered stays with the system's map.
PangoLayout* CairoDrawContext::layoutFor (UTF8StringPtr string)
{
	if (!layout)
	{
		PangoContext* pango = pango_font_map_create_context (Pango::getFontMap ());
		// The same rendering on screen and in images, whatever the desktop's settings.
		cairo_font_options_t* options = cairo_font_options_create ();
		cairo_font_options_set_antialias (options, CAIRO_ANTIALIAS_GRAY);
		cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_SLIGHT);
		cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
		pango_cairo_context_set_font_options (pango, options);
		cairo_font_options_destroy (options);
		layout = pango_layout_new (pango);
		// The layout keeps the pango context alive from here.
		g_object_unref (pango);
	}
	const CFontDesc& font = getFont ();
	PangoFontDescription* desc = pango_font_description_new ();
	pango_font_description_set_family (desc, font.getName ().empty () ? kDefaultFontFamily
	                                                                  : font.getName ().data ());
	// An absolute size counts in units instead of points, so no screen DPI enters: size 12 is
	// passed as 12 times PANGO_SCALE.
	pango_font_description_set_absolute_size (desc, font.getSize () * PANGO_SCALE);
	pango_font_description_set_weight (desc, (font.getStyle () & kBoldFace) ? PANGO_WEIGHT_BOLD
	                                                                        : PANGO_WEIGHT_NORMAL);
	pango_font_description_set_style (desc, (font.getStyle () & kItalicFace) ? PANGO_STYLE_ITALIC
	                                                                         : PANGO_STYLE_NORMAL);
	pango_layout_set_font_description (layout, desc);
	pango_font_description_free (desc);
	pango_layout_set_text (layout, string ? string : "", -1);
	return layout;
}

void CairoDrawContext::drawString (UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign,
                                   bool antialias)
{
	if (!string || !*string)
		return;
	begin ();
	// Has to follow begin, so that pango sees the scale and transform the text is drawn with; the
	// layout must then be told to drop what it computed before.
	pango_cairo_update_context (cr, pango_layout_get_context (layoutFor (string)));
	pango_layout_context_changed (layout);
	PangoRectangle ink, logical;
	pango_layout_get_extents (layout, &ink, &logical);
	const double width = logical.width / double (PANGO_SCALE);
	const double height = logical.height / double (PANGO_SCALE);
	double x = rect.left;
	// Text wider than rect starts left of it when centred: 140 in 100 gives x = left - 20, and the
	// clip below cuts both ends.
	if (hAlign == kCenterText)
		x = rect.left + (rect.getWidth () - width) / 2.;
	else if (hAlign == kRightText)
		x = rect.right - width;
	const double y = rect.top + (rect.getHeight () - height) / 2.;
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	cairo_clip (cr);
	if (!antialias)
		cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	setSourceColor (getFontColor ());
	cairo_move_to (cr, x, y);
	pango_cairo_show_layout (cr, layout);
	end ();
}

// The logical width in units, from the same layout and font that drawString uses; null or empty
// text gives 0.
CCoord CairoDrawContext::getStringWidth (UTF8StringPtr string)
{
	PangoRectangle logical;
	pango_layout_get_extents (layoutFor (string), nullptr, &logical);
	return logical.width / double (PANGO_SCALE);
}

void CairoDrawContext::flush ()
{
	cairo_surface_flush (surface);
}

// Copies the image into a tightly packed array, with cairo's premultiplied alpha left as it is. A
// surface of another kind, such as a window's, yields an empty result.
COffscreenContext::Pixels CairoDrawContext::readPixels ()
{
	Pixels pixels;
	if (cairo_surface_get_type (surface) != CAIRO_SURFACE_TYPE_IMAGE)
		return pixels;
	// Pending drawing must reach memory before the bytes are read directly.
	cairo_surface_flush (surface);
	pixels.width = cairo_image_surface_get_width (surface);
	pixels.height = cairo_image_surface_get_height (surface);
	const int stride = cairo_image_surface_get_stride (surface);
	const unsigned char* data = cairo_image_surface_get_data (surface);
	pixels.argb.resize (static_cast<size_t> (pixels.width) * pixels.height);
	for (int y = 0; y < pixels.height; ++y)
	{
		// Stride is in bytes and may exceed the row's pixels, so rows are copied one by one: row y
		// is read at byte y * stride and written at element y * width.
		const auto* row = reinterpret_cast<const uint32_t*> (data + static_cast<ptrdiff_t> (y) * stride);
		std::copy (row, row + pixels.width, pixels.argb.begin () + static_cast<ptrdiff_t> (y) * pixels.width);
	}
	return pixels;
}

bool CairoDrawContext::writePNG (const UTF8String& path)
{
	if (cairo_surface_get_type (surface) != CAIRO_SURFACE_TYPE_IMAGE)
		return false;
	cairo_surface_flush (surface);
	return cairo_surface_write_to_png (surface, path.data ()) == CAIRO_STATUS_SUCCESS;
}

// Releases the reference handed to the constructor, which adds none of its own, unlike
// CairoDrawContext.
CairoBitmap::~CairoBitmap () noexcept
{
	cairo_surface_destroy (surface);
}

// In pixels; drawBitmap applies the scale factor separately.
CPoint CairoBitmap::getSize () const
{
	return {static_cast<CCoord> (cairo_image_surface_get_width (surface)),
	        static_cast<CCoord> (cairo_image_surface_get_height (surface))};
}

} // namespace VSTGUI
