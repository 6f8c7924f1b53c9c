/*
 * Draws a panel from one rounded path, filled with a gradient and then stroked as a frame. The
 * setters store a value and ask for a redraw; draw works everything out again from the stored
 * values, so they may be called in any order.
 */
#include "cgradientview.h"
#include "cdrawcontext.h"
#include <cmath>
#include <numbers>

namespace VSTGUI
{

constexpr double kPi = std::numbers::pi;

CGradientView::CGradientView (const CRect& size) : CView (size) {}

void CGradientView::setGradient (CGradient* g)
{
	gradient = g;
	invalid ();
}
void CGradientView::setGradientAngle (double degrees)
{
	gradientAngle = degrees;
	invalid ();
}
void CGradientView::setRoundRectRadius (CCoord r)
{
	roundRectRadius = r;
	invalid ();
}
void CGradientView::setFrameColor (const CColor& c)
{
	frameColor = c;
	invalid ();
}
void CGradientView::setFrameWidth (CCoord w)
{
	frameWidth = w;
	invalid ();
}

void CGradientView::draw (CDrawContext* context)
{
	const bool framed = frameWidth > 0 && frameColor.alpha != 0;
	CRect r = size;
	// The stroke is centred on the path, so the path moves in by half the frame width to keep the
	// whole line inside the view.
	if (framed)
		r.inset (frameWidth / 2., frameWidth / 2.);
	auto path = owned (new CGraphicsPath);
	path->addRoundRect (r, roundRectRadius);
	if (gradient)
	{
		// The gradient runs through the middle at the given angle (0: left to right, 90: top to bottom).
		const double a = gradientAngle * kPi / 180.;
		const CPoint c = size.getCenter ();
		// Half the length of the gradient line, chosen so that it just spans the corners: for a
		// 200 x 100 view, 0 degrees gives 100, 90 gives 50 and 45 about 106.
		const double reach = std::abs (std::cos (a)) * size.getWidth () / 2. +
		                     std::abs (std::sin (a)) * size.getHeight () / 2.;
		const CPoint start (c.x - std::cos (a) * reach, c.y - std::sin (a) * reach);
		const CPoint end (c.x + std::cos (a) * reach, c.y + std::sin (a) * reach);
		context->fillLinearGradient (path, *gradient, start, end);
	}
	if (framed)
	{
		context->setLineWidth (frameWidth);
		context->setFrameColor (frameColor);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
	}
	setDirty (false);
}

} // namespace VSTGUI
