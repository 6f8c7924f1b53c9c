/*
 * Draws shapes, text and images with GDI+ into an off-screen bitmap and hands the result back as
 * pixels or as a PNG. The constructor builds the bitmap and then the graphics over it. A null
 * graphics marks a context that failed to start, so the drawing, measuring and reading methods
 * test it first. Drawing calls go through applyState(), which loads clip and transform into GDI+
 * only after a state change, then make short-lived pens, brushes and fonts from the current state.
 * Paths are translated by buildPath() on each use. GdiplusBitmap holds the decoded images that
 * drawBitmap() paints.
 */
#include "gdiplusdrawcontext.h"
#include "../../cbitmap.h"
#include <cmath>
#include <shlwapi.h>

namespace VSTGUI
{

namespace
{

// GDI+ wants a position and a size, not two corners: edges 10, 20, 40, 50 become x 10, y 20, width
// 30, height 30.
Gdiplus::RectF rectF (const CRect& r)
{
	return {static_cast<Gdiplus::REAL> (r.left), static_cast<Gdiplus::REAL> (r.top),
	        static_cast<Gdiplus::REAL> (r.getWidth ()), static_cast<Gdiplus::REAL> (r.getHeight ())};
}

Gdiplus::PointF pointF (const CPoint& p)
{
	return {static_cast<Gdiplus::REAL> (p.x), static_cast<Gdiplus::REAL> (p.y)};
}

// Rounds up so that a fraction of a pixel at the right or bottom still has a pixel to land in, and
// never gives 0, a size no bitmap can have. 100.5 units at scale 1.5 are 150.75 and give 151
// pixels; 0 units give 1.
int pixelsOf (double units, double scaleFactor)
{
	return std::max (1, static_cast<int> (std::ceil (units * scaleFactor)));
}

/** Arc sweep from start to end, in degrees, in the given direction (as cairo's arcs). */
double arcSweep (double startAngle, double endAngle, bool clockwise)
{
	// Whole turns are added or taken away until the sign fits the direction, since GDI+ reads a
	// positive sweep as clockwise. From 270 to 90 clockwise, -180 becomes 180; from 0 to 90
	// counter-clockwise, 90 becomes -270. Equal angles give 0 either way.
	double sweep = endAngle - startAngle;
	if (clockwise)
		while (sweep < 0.)
			sweep += 360.;
	else
		while (sweep > 0.)
			sweep -= 360.;
	return sweep;
}

CPoint pointOnEllipse (const CRect& r, double degrees)
{
	// With y growing downwards, rising angles run clockwise on screen: 0 degrees is the right end
	// of the ellipse and 90 degrees the bottom.
	const double rad = degrees * 3.14159265358979323846 / 180.;
	const CPoint c = r.getCenter ();
	return {c.x + r.getWidth () / 2. * std::cos (rad), c.y + r.getHeight () / 2. * std::sin (rad)};
}

void addRoundRect (Gdiplus::GraphicsPath& out, const CRect& r, double radius)
{
	// The corner diameter is held to the shorter side so that opposite corners cannot overlap:
	// radius 10 in a 30 by 12 rectangle gives 12 rather than 20, which rounds the short sides
	// fully.
	const double d = std::min ({radius * 2., r.getWidth (), r.getHeight ()});
	if (d <= 0.)
	{
		// Without a radius, or with an empty side, there is no arc to add, so the plain rectangle
		// goes in.
		out.AddRectangle (rectF (r));
		return;
	}
	const auto D = static_cast<Gdiplus::REAL> (d);
	const auto L = static_cast<Gdiplus::REAL> (r.left), T = static_cast<Gdiplus::REAL> (r.top);
	const auto R = static_cast<Gdiplus::REAL> (r.right), B = static_cast<Gdiplus::REAL> (r.bottom);
	// The corners follow clockwise from the top right. Only arcs are added, because GDI+ joins the
	// end of one segment to the start of the next within a figure, which draws the straight sides;
	// CloseFigure() adds the top one. Changing the order of the arcs would send those joining
	// lines across the shape.
	out.StartFigure ();
	out.AddArc (R - D, T, D, D, 270.f, 90.f);
	out.AddArc (R - D, B - D, D, D, 0.f, 90.f);
	out.AddArc (L, B - D, D, D, 90.f, 90.f);
	out.AddArc (L, T, D, D, 180.f, 90.f);
	out.CloseFigure ();
}

/** The toolkit's path as a GDI+ path; figures join the way cairo's do. */
void buildPath (const CGraphicsPath& path, Gdiplus::GraphicsPath& out)
{
	// GDI+ segments carry their own start points, so the pen position is tracked here. The
	// figure's start is kept as well, because closing a subpath moves the pen back there.
	// hasCurrent is false at the beginning and after a complete shape, when there is no point to
	// continue from.
	CPoint current, figureStart;
	bool hasCurrent = false;
	for (const auto& e : path.getElements ())
	{
		switch (e.type)
		{
			case CGraphicsPath::Element::kMoveTo:
				out.StartFigure ();
				current = figureStart = e.p1;
				hasCurrent = true;
				break;
			// A line with no current point draws nothing and only sets the position, so it acts as
			// a move. The next segment starts there.
			case CGraphicsPath::Element::kLineTo:
				if (hasCurrent)
					out.AddLine (pointF (current), pointF (e.p1));
				else
					figureStart = e.p1;
				current = e.p1;
				hasCurrent = true;
				break;
			case CGraphicsPath::Element::kBezierCurveTo:
				// With no current point the curve starts at its own first control point, which
				// also becomes the place a later close returns to.
				if (!hasCurrent)
					current = figureStart = e.p1;
				out.AddBezier (pointF (current), pointF (e.p1), pointF (e.p2), pointF (e.p3));
				current = e.p3;
				hasCurrent = true;
				break;
			case CGraphicsPath::Element::kArc:
			{
				// A line leads from the current point to the arc when the two differ. It has to be
				// added explicitly: after a move GDI+ has only begun a new figure and knows
				// nothing of the position held in current.
				const CPoint arcStart = pointOnEllipse (e.rect, e.startAngle);
				if (hasCurrent && arcStart != current)
					out.AddLine (pointF (current), pointF (arcStart));
				else if (!hasCurrent)
					figureStart = arcStart;
				const double sweep = arcSweep (e.startAngle, e.endAngle, e.clockwise);
				out.AddArc (rectF (e.rect), static_cast<Gdiplus::REAL> (e.startAngle),
				            static_cast<Gdiplus::REAL> (sweep));
				// The end is computed from the normalised sweep, so the next segment continues
				// from where the arc was really drawn to.
				current = pointOnEllipse (e.rect, e.startAngle + sweep);
				hasCurrent = true;
				break;
			}
			case CGraphicsPath::Element::kRect:
				// Rectangle, ellipse and round rectangle are closed figures of their own. Clearing
				// hasCurrent keeps a following line or arc from being tied to whatever point came
				// before them.
				out.AddRectangle (rectF (e.rect));
				hasCurrent = false;
				break;
			case CGraphicsPath::Element::kEllipse:
				out.AddEllipse (rectF (e.rect));
				hasCurrent = false;
				break;
			case CGraphicsPath::Element::kRoundRect:
				addRoundRect (out, e.rect, e.radius);
				hasCurrent = false;
				break;
			case CGraphicsPath::Element::kCloseSubpath:
				out.CloseFigure ();
				// hasCurrent stays as it was, so a line after the close starts at the beginning of
				// the closed figure.
				current = figureStart;
				break;
		}
	}
}

} // namespace

//------------------------------------------------------------------------
GdiplusDrawContext::GdiplusDrawContext (const CPoint& size, double scaleFactor)
    : COffscreenContext (CRect (0, 0, size.x, size.y), scaleFactor)
{
	// GDI+ must be running before any of its objects is made. Each early return in this
	// constructor leaves graphics null, which is what isValid() reports.
	if (!Win32::startGdiplus ())
		return;
	bitmap = std::make_unique<Gdiplus::Bitmap> (pixelsOf (size.x, scaleFactor),
	                                            pixelsOf (size.y, scaleFactor), PixelFormat32bppPARGB);
	if (bitmap->GetLastStatus () != Gdiplus::Ok)
	{
		// A Gdiplus::Bitmap object exists even when its pixels could not be allocated, so the
		// status decides, not the pointer.
		bitmap.reset ();
		return;
	}
	graphics.reset (Gdiplus::Graphics::FromImage (bitmap.get ()));
	if (!graphics || graphics->GetLastStatus () != Gdiplus::Ok)
	{
		graphics.reset ();
		return;
	}
	// Starts fully transparent, so that what is never drawn on stays see-through in readPixels()
	// and in the PNG.
	graphics->Clear (Gdiplus::Color (0, 0, 0, 0));
	// Pixel i covers [i, i + 1) as in cairo, so both back ends put edges alike.
	graphics->SetPixelOffsetMode (Gdiplus::PixelOffsetModeHalf);
	// clearRect() switches smoothing and compositing for its own fill and puts back antialiasing
	// and source-over; the other methods count on finding these settings.
	graphics->SetSmoothingMode (Gdiplus::SmoothingModeAntiAlias);
	graphics->SetInterpolationMode (Gdiplus::InterpolationModeHighQualityBilinear);
	graphics->SetCompositingQuality (Gdiplus::CompositingQualityHighSpeed);
}

GdiplusDrawContext::~GdiplusDrawContext () noexcept
{
	// The graphics draws into the bitmap and must go first.
	graphics.reset ();
	bitmap.reset ();
}

void GdiplusDrawContext::applyState ()
{
	// stateChanged() raises the flag, and it starts out raised, so the first drawing call always
	// loads the state. Anything that changes the GDI+ transform or clip elsewhere must restore it,
	// or this shortcut would leave the wrong one in place.
	if (!stateDirty)
		return;
	stateDirty = false;
	const State& state = getState ();
	const auto scale = static_cast<Gdiplus::REAL> (getScaleFactor ());
	// Both resets are needed because scale and user transform are multiplied onto what is there;
	// without them each state change would pile up on the last.
	graphics->ResetTransform ();
	graphics->ResetClip ();
	graphics->ScaleTransform (scale, scale);
	// The clip is kept in surface units; GDI+ stores it in device space when set,
	// so it is set before the user transform goes on.
	graphics->SetClip (rectF (state.clip));
	// GDI+ multiplies row vectors and takes its second coefficient as x's share in y, so the two
	// off-diagonal values are passed swapped.
	const auto& t = state.transform;
	Gdiplus::Matrix user (static_cast<Gdiplus::REAL> (t.m11), static_cast<Gdiplus::REAL> (t.m21),
	                      static_cast<Gdiplus::REAL> (t.m12), static_cast<Gdiplus::REAL> (t.m22),
	                      static_cast<Gdiplus::REAL> (t.dx), static_cast<Gdiplus::REAL> (t.dy));
	// Prepending makes the user transform act on a point before the scale does: with a shift of 10
	// and scale 2, x = 5 becomes 15 and then pixel 30. Appending would give 20.
	graphics->MultiplyTransform (&user, Gdiplus::MatrixOrderPrepend);
}

Gdiplus::Color GdiplusDrawContext::colorOf (const CColor& c) const
{
	// The global alpha is clamped before it multiplies the colour's own, so the product stays
	// within a byte: 200 at a global alpha of 0.5 gives 100. The colour channels are left
	// unmultiplied, as Gdiplus::Color expects.
	const double alpha = c.alpha * std::clamp (static_cast<double> (getGlobalAlpha ()), 0., 1.);
	return Gdiplus::Color (static_cast<BYTE> (std::lround (alpha)), c.red, c.green, c.blue);
}

// Built anew from the frame colour and line width for each stroke, so no pen can go stale. Callers
// pass the temporary's raw pointer, which lives until the end of the drawing call.
std::unique_ptr<Gdiplus::Pen> GdiplusDrawContext::makePen () const
{
	auto pen = std::make_unique<Gdiplus::Pen> (colorOf (getFrameColor ()),
	                                           static_cast<Gdiplus::REAL> (getLineWidth ()));
	pen->SetLineJoin (Gdiplus::LineJoinMiter);
	return pen;
}

void GdiplusDrawContext::drawLine (const CPoint& start, const CPoint& end)
{
	if (!graphics)
		return;
	applyState ();
	graphics->DrawLine (makePen ().get (), pointF (start), pointF (end));
}

void GdiplusDrawContext::drawRect (const CRect& rect, const CDrawStyle style)
{
	if (!graphics)
		return;
	applyState ();
	// The fill comes first and covers the whole rectangle, then the stroke goes over its rim. A
	// style that is neither purely stroked nor purely filled passes both tests and gets both.
	if (style != kDrawStroked)
	{
		Gdiplus::SolidBrush brush (colorOf (getFillColor ()));
		graphics->FillRectangle (&brush, rectF (rect));
	}
	if (style != kDrawFilled)
	{
		// The stroke lies inside the rectangle.
		CRect r (rect);
		// A pen is centred on its outline, so moving the outline in by half the line width keeps
		// the ink within bounds: edges 0 and 10 with width 2 are stroked at 1 and 9 and cover 0 to
		// 10.
		r.inset (getLineWidth () / 2., getLineWidth () / 2.);
		graphics->DrawRectangle (makePen ().get (), rectF (r));
	}
}

void GdiplusDrawContext::drawEllipse (const CRect& rect, const CDrawStyle style)
{
	if (!graphics)
		return;
	applyState ();
	if (style != kDrawStroked)
	{
		Gdiplus::SolidBrush brush (colorOf (getFillColor ()));
		graphics->FillEllipse (&brush, rectF (rect));
	}
	if (style != kDrawFilled)
	{
		CRect r (rect);
		// Same inset as in drawRect(), so the outer rim of the stroke touches the given rectangle.
		r.inset (getLineWidth () / 2., getLineWidth () / 2.);
		graphics->DrawEllipse (makePen ().get (), rectF (r));
	}
}

void GdiplusDrawContext::drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode)
{
	if (!graphics || !path)
		return;
	applyState ();
	// The fill rule belongs to the GDI+ path and is fixed when it is made. Every mode but even-odd
	// gets the winding rule; for a stroke it makes no difference.
	Gdiplus::GraphicsPath gp (mode == kPathFilledEvenOdd ? Gdiplus::FillModeAlternate
	                                                     : Gdiplus::FillModeWinding);
	buildPath (*path, gp);
	// Unlike in drawRect(), the stroke is centred on the path, half of its width on either side.
	if (mode == kPathStroked)
		graphics->DrawPath (makePen ().get (), &gp);
	else
	{
		Gdiplus::SolidBrush brush (colorOf (getFillColor ()));
		graphics->FillPath (&brush, &gp);
	}
}

void GdiplusDrawContext::fillLinearGradient (CGraphicsPath* path, const CGradient& gradient,
                                             const CPoint& start, const CPoint& end)
{
	if (!graphics || !path || gradient.getColorStops ().empty ())
		return;
	applyState ();
	Gdiplus::GraphicsPath gp (Gdiplus::FillModeWinding);
	buildPath (*path, gp);

	// A sorted copy, since GDI+ needs rising positions. The stable sort keeps stops with equal
	// positions in their given order, which decides the side each colour has on a hard edge.
	auto stops = gradient.getColorStops ();
	std::stable_sort (stops.begin (), stops.end (),
	                  [] (const auto& a, const auto& b) { return a.start < b.start; });
	const CPoint axis = end - start;
	const double length2 = axis.x * axis.x + axis.y * axis.y;
	// Start and end coincide, so there is no direction to project on and the division below would
	// be by zero. The whole path takes the last stop's colour.
	if (length2 <= 0.)
	{
		Gdiplus::SolidBrush brush (colorOf (stops.back ().color));
		graphics->FillPath (&brush, &gp);
		return;
	}
	// GDI+ repeats a gradient beyond its end points, cairo holds the end colours:
	// stretch the brush over the whole path and keep the stops where they were.
	Gdiplus::RectF bounds;
	gp.GetBounds (&bounds);
	// In these terms 0 is the start point and 1 the end point. Beginning with 0 and 1 means the
	// range can only grow, so the stops' own stretch always stays inside it.
	double t0 = 0., t1 = 1.;
	const CPoint corners[4] = {{bounds.X, bounds.Y},
	                           {bounds.X + bounds.Width, bounds.Y},
	                           {bounds.X, bounds.Y + bounds.Height},
	                           {bounds.X + bounds.Width, bounds.Y + bounds.Height}};
	for (const auto& c : corners)
	{
		// Projects the corner on the axis. From (0, 0) to (10, 0), a path reaching from x = -5 to
		// x = 20 gives t0 = -0.5 and t1 = 2.
		const double t = ((c.x - start.x) * axis.x + (c.y - start.y) * axis.y) / length2;
		t0 = std::min (t0, t);
		t1 = std::max (t1, t);
	}
	// One hundredth more at both ends keeps the path's edge off the seam where the brush starts to
	// repeat. In the example the range becomes -0.525 to 2.025.
	const double margin = (t1 - t0) * 0.01;
	t0 -= margin;
	t1 += margin;

	std::vector<Gdiplus::Color> colors;
	std::vector<Gdiplus::REAL> positions;
	// Maps a stop from the gradient's range to the brush's: in the example a stop at 0.5 lands at
	// 1.025 / 2.55, about 0.402, which is the same place on the surface as before.
	auto add = [&] (double t, const CColor& c)
	{
		colors.push_back (colorOf (c));
		positions.push_back (static_cast<Gdiplus::REAL> (std::clamp ((t - t0) / (t1 - t0), 0., 1.)));
	};
	// The first and last colours are entered once more at the widened ends, which yields the flat
	// areas before the first stop and after the last one.
	add (t0, stops.front ().color);
	for (const auto& s : stops)
		add (s.start, s.color);
	add (t1, stops.back ().color);
	// GDI+ accepts the list only if it begins at exactly 0 and ends at exactly 1.
	positions.front () = 0.f;
	positions.back () = 1.f;

	const CPoint p0 (start.x + axis.x * t0, start.y + axis.y * t0);
	const CPoint p1 (start.x + axis.x * t1, start.y + axis.y * t1);
	Gdiplus::LinearGradientBrush brush (pointF (p0), pointF (p1), colors.front (), colors.back ());
	// These colours replace the two given to the constructor.
	brush.SetInterpolationColors (colors.data (), positions.data (), static_cast<INT> (colors.size ()));
	brush.SetWrapMode (Gdiplus::WrapModeTileFlipXY);
	graphics->FillPath (&brush, &gp);
}

void GdiplusDrawContext::clearRect (const CRect& rect)
{
	if (!graphics)
		return;
	applyState ();
	// Source-copy overwrites the pixels with transparent ones; blending a transparent colour over
	// them would change nothing. Smoothing is off so that edge pixels are not treated as partly
	// covered.
	graphics->SetCompositingMode (Gdiplus::CompositingModeSourceCopy);
	graphics->SetSmoothingMode (Gdiplus::SmoothingModeNone);
	Gdiplus::SolidBrush clear (Gdiplus::Color (0, 0, 0, 0));
	graphics->FillRectangle (&clear, rectF (rect));
	graphics->SetSmoothingMode (Gdiplus::SmoothingModeAntiAlias);
	graphics->SetCompositingMode (Gdiplus::CompositingModeSourceOver);
}

void GdiplusDrawContext::drawBitmap (CBitmap* cbitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	if (!graphics || !cbitmap)
		return;
	// The bitmap picks the version that suits this surface's scale. One that is not a
	// GdiplusBitmap, or has no pixels, is skipped silently.
	auto* image =
	    dynamic_cast<GdiplusBitmap*> (cbitmap->getBestPlatformBitmapForScaleFactor (getScaleFactor ()));
	if (!image || !image->get ())
		return;
	applyState ();
	// The source rectangle is in image pixels while dest and offset are in units. For an image of
	// scale 2, offset 10 and a width of 50 units read 100 pixels starting at pixel 20.
	const double s = image->getScaleFactor ();
	// The call's alpha and the context's global alpha are combined into one factor, which the
	// matrix applies to the alpha channel alone. At full opacity no attributes are passed and the
	// matrix is not used.
	const float opacity = std::clamp (alpha * getGlobalAlpha (), 0.f, 1.f);
	Gdiplus::ImageAttributes attributes;
	Gdiplus::ColorMatrix matrix = {
	    {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
	if (opacity < 1.f)
		attributes.SetColorMatrix (&matrix);
	graphics->DrawImage (image->get (), rectF (dest), static_cast<Gdiplus::REAL> (offset.x * s),
	                     static_cast<Gdiplus::REAL> (offset.y * s),
	                     static_cast<Gdiplus::REAL> (dest.getWidth () * s),
	                     static_cast<Gdiplus::REAL> (dest.getHeight () * s), Gdiplus::UnitPixel,
	                     opacity < 1.f ? &attributes : nullptr);
}

std::unique_ptr<Gdiplus::Font> GdiplusDrawContext::makeFont () const
{
	const CFontDesc& desc = getFont ();
	const std::wstring name = Win32::toWide (desc.getName ().getString ());
	// The toolkit's style bits are translated one at a time, so they combine freely.
	INT style = Gdiplus::FontStyleRegular;
	if (desc.getStyle () & kBoldFace)
		style |= Gdiplus::FontStyleBold;
	if (desc.getStyle () & kItalicFace)
		style |= Gdiplus::FontStyleItalic;
	if (desc.getStyle () & kUnderlineFace)
		style |= Gdiplus::FontStyleUnderline;
	if (desc.getStyle () & kStrikethroughFace)
		style |= Gdiplus::FontStyleStrikeout;
	// Font sizes are in units, as pixels are at scale 1.
	const auto size = static_cast<Gdiplus::REAL> (desc.getSize () > 0 ? desc.getSize () : 12.);

	// The bundle's own typeface first, then an installed one, then the system's sans serif.
	std::unique_ptr<Gdiplus::FontFamily> family;
	if (auto* fonts = Win32::privateFonts ())
	{
		family = std::make_unique<Gdiplus::FontFamily> (name.c_str (), fonts);
		if (!family->IsAvailable ())
			family.reset ();
	}
	if (!family)
	{
		family = std::make_unique<Gdiplus::FontFamily> (name.c_str ());
		// GenericSansSerif() returns an object that GDI+ shares and owns; the clone gives the
		// unique_ptr something it may delete.
		if (!family->IsAvailable ())
			family.reset (Gdiplus::FontFamily::GenericSansSerif ()->Clone ());
	}
	// A typeface may lack a bold or italic cut, so the second try drops those two but keeps
	// underline and strikeout. If that fails too the result is null, and callers must check for
	// it.
	for (INT tryStyle : {style, style & ~(Gdiplus::FontStyleBold | Gdiplus::FontStyleItalic)})
	{
		auto font = std::make_unique<Gdiplus::Font> (family.get (), size, tryStyle, Gdiplus::UnitPixel);
		if (font->IsAvailable ())
			return font;
	}
	return nullptr;
}

namespace
{
/** One line, no padding around the glyphs, trailing spaces counted. */
std::unique_ptr<Gdiplus::StringFormat> lineFormat ()
{
	// Cloned because GenericTypographic() is shared by all of GDI+, and the flags set here must
	// not leak into it.
	auto format =
	    std::unique_ptr<Gdiplus::StringFormat> (Gdiplus::StringFormat::GenericTypographic ()->Clone ());
	format->SetFormatFlags (format->GetFormatFlags () | Gdiplus::StringFormatFlagsNoWrap |
	                        Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
	// Text too long for its box is not shortened with an ellipsis.
	format->SetTrimming (Gdiplus::StringTrimmingNone);
	return format;
}
} // namespace

void GdiplusDrawContext::drawString (UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign,
                                     bool antialias)
{
	if (!graphics || !string || !*string)
		return;
	auto font = makeFont ();
	if (!font)
		return;
	applyState ();
	const std::wstring text = Win32::toWide (string);
	auto format = lineFormat ();
	// Near and far follow the reading direction, which is left to right here; any alignment other
	// than left or right is centred.
	format->SetAlignment (hAlign == kLeftText    ? Gdiplus::StringAlignmentNear
	                      : hAlign == kRightText ? Gdiplus::StringAlignmentFar
	                                             : Gdiplus::StringAlignmentCenter);
	format->SetLineAlignment (Gdiplus::StringAlignmentCenter);
	// Grey-scale smoothing: the bitmap has an alpha channel, which ClearType cannot serve.
	graphics->SetTextRenderingHint (antialias ? Gdiplus::TextRenderingHintAntiAlias
	                                          : Gdiplus::TextRenderingHintSingleBitPerPixelGridFit);
	Gdiplus::SolidBrush brush (colorOf (getFontColor ()));
	// GDI+ may leave out a line taller than its layout box: the text is centred
	// on the rectangle's middle in a box tall enough for any line of this size.
	CRect layout (rect);
	// With font size 12 the box must be 24 high. A rectangle 10 high is inset by -7, which adds 7
	// above and 7 below and leaves the middle where it was.
	const double minHeight = font->GetSize () * 2.;
	if (layout.getHeight () < minHeight)
		layout.inset (0., (layout.getHeight () - minHeight) / 2.);
	graphics->DrawString (text.c_str (), static_cast<INT> (text.size ()), font.get (), rectF (layout),
	                      format.get (), &brush);
}

// Uses the same font and line format as drawString(), so the measured width matches the drawn
// text. No text, no font or an invalid context measures as 0.
CCoord GdiplusDrawContext::getStringWidth (UTF8StringPtr string)
{
	if (!graphics || !string || !*string)
		return 0.;
	auto font = makeFont ();
	if (!font)
		return 0.;
	const std::wstring text = Win32::toWide (string);
	auto format = lineFormat ();
	Gdiplus::RectF box;
	// Measured in units, at the surface's resolution (finer for HiDPI), without
	// the user transform.
	Gdiplus::GraphicsState saved = graphics->Save ();
	graphics->ResetTransform ();
	graphics->ScaleTransform (static_cast<Gdiplus::REAL> (getScaleFactor ()),
	                          static_cast<Gdiplus::REAL> (getScaleFactor ()));
	graphics->SetTextRenderingHint (Gdiplus::TextRenderingHintAntiAlias);
	graphics->MeasureString (text.c_str (), static_cast<INT> (text.size ()), font.get (),
	                         Gdiplus::PointF (0.f, 0.f), format.get (), &box);
	// Puts transform and text hint back as they were, so stateDirty need not change: a state that
	// was loaded still is, and one that was pending stays pending.
	graphics->Restore (saved);
	return box.Width;
}

COffscreenContext::Pixels GdiplusDrawContext::readPixels ()
{
	Pixels pixels;
	if (!graphics)
		return pixels;
	// GDI+ may still hold drawing back; the synchronous flush waits until it has reached the
	// bitmap. The bitmap is used without a test of its own, because graphics is only ever set when
	// the bitmap exists.
	graphics->Flush (Gdiplus::FlushIntentionSync);
	const int width = static_cast<int> (bitmap->GetWidth ());
	const int height = static_cast<int> (bitmap->GetHeight ());
	Gdiplus::Rect all (0, 0, width, height);
	Gdiplus::BitmapData data{};
	// On failure the result is still empty, as its size is filled in only after the lock succeeds.
	if (bitmap->LockBits (&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
		return pixels;
	pixels.width = width;
	pixels.height = height;
	pixels.argb.resize (static_cast<size_t> (width) * static_cast<size_t> (height));
	for (int y = 0; y < height; ++y)
	{
		// Rows are found by the stride, the distance in bytes between them, which need not be four
		// times the width. The copy comes out tightly packed, pixel (x, y) at y * width + x.
		const auto* row =
		    reinterpret_cast<const uint32_t*> (static_cast<const BYTE*> (data.Scan0) + y * data.Stride);
		std::copy (row, row + width, pixels.argb.begin () + static_cast<ptrdiff_t> (y) * width);
	}
	bitmap->UnlockBits (&data);
	return pixels;
}

namespace
{
bool pngEncoder (CLSID& clsid)
{
	UINT count = 0, bytes = 0;
	// GDI+ gives the size in bytes, not just a count, because the strings that the entries point
	// to are stored in the same buffer behind the array. Allocating count entries would be too
	// little.
	if (Gdiplus::GetImageEncodersSize (&count, &bytes) != Gdiplus::Ok || bytes == 0)
		return false;
	std::vector<BYTE> buffer (bytes);
	auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*> (buffer.data ());
	if (Gdiplus::GetImageEncoders (count, bytes, encoders) != Gdiplus::Ok)
		return false;
	for (UINT i = 0; i < count; ++i)
		if (encoders[i].MimeType && std::wstring (encoders[i].MimeType) == L"image/png")
		{
			// Copied out, since the buffer and all it holds go away on return.
			clsid = encoders[i].Clsid;
			return true;
		}
	return false;
}
} // namespace

bool GdiplusDrawContext::writePNG (const UTF8String& path)
{
	CLSID png;
	// The graphics test comes first because listing the encoders needs GDI+ running. The id is
	// filled in only when pngEncoder() returns true.
	if (!graphics || !pngEncoder (png))
		return false;
	graphics->Flush (Gdiplus::FlushIntentionSync);
	return bitmap->Save (Win32::toWide (path.getString ()).c_str (), &png, nullptr) == Gdiplus::Ok;
}

//------------------------------------------------------------------------
SharedPointer<GdiplusBitmap> GdiplusBitmap::load (const UTF8String& path)
{
	if (!Win32::startGdiplus ())
		return nullptr;
	// Decoded from a stream, not from the file: GDI+ would keep a file open for
	// the image's lifetime.
	IStream* stream = nullptr;
	if (FAILED (SHCreateStreamOnFileEx (Win32::toWide (path.getString ()).c_str (),
	                                    STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
	                                    nullptr, &stream)))
		return nullptr;
	std::unique_ptr<Gdiplus::Bitmap> decoded (Gdiplus::Bitmap::FromStream (stream));
	std::unique_ptr<Gdiplus::Bitmap> copy;
	if (decoded && decoded->GetLastStatus () == Gdiplus::Ok)
	{
		// Drawing into a fresh bitmap turns any source format into premultiplied pixels and cuts
		// the tie to the stream. Source-copy carries the image's alpha over unblended, and the
		// explicit width and height keep GDI+ from resizing by the resolution noted in the image.
		const INT w = static_cast<INT> (decoded->GetWidth ()), h = static_cast<INT> (decoded->GetHeight ());
		copy = std::make_unique<Gdiplus::Bitmap> (w, h, PixelFormat32bppPARGB);
		Gdiplus::Graphics g (copy.get ());
		g.SetCompositingMode (Gdiplus::CompositingModeSourceCopy);
		g.DrawImage (decoded.get (), 0, 0, w, h);
		if (copy->GetLastStatus () != Gdiplus::Ok)
			copy.reset ();
	}
	// GDI+ needs the stream for as long as the decoded image exists, so the image goes before the
	// stream is released.
	decoded.reset ();
	stream->Release ();
	if (!copy)
		return nullptr;
	return makeOwned<GdiplusBitmap> (std::move (copy));
}

CPoint GdiplusBitmap::getSize () const
{
	// In pixels, not divided by the image's scale factor.
	return {static_cast<CCoord> (bitmap->GetWidth ()), static_cast<CCoord> (bitmap->GetHeight ())};
}

} // namespace VSTGUI
