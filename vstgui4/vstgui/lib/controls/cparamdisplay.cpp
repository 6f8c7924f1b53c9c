/*
 * Draws a control's value as text over an optional background. draw runs in a fixed order:
 * drawBack paints the bitmap or the filled and framed shape, getDisplayText turns the value into
 * text, and drawPlatformText puts it on top. The dirty flag is cleared last, which also notes the
 * value as shown.
 */
#include "cparamdisplay.h"
#include <cstdio>

namespace VSTGUI
{

CParamDisplay::CParamDisplay (const CRect& size, CBitmap* background, int32_t style)
    : CControl (size, nullptr, -1, background), font (getNormalFont ()), style (style)
{
}

CParamDisplay::CParamDisplay (const CParamDisplay& other)
    : CControl (other), valueToString (other.valueToString), font (other.font), fontColor (other.fontColor),
      backColor (other.backColor), frameColor (other.frameColor), horiTxtAlign (other.horiTxtAlign),
      textInset (other.textInset), roundRectRadius (other.roundRectRadius), frameWidth (other.frameWidth),
      style (other.style), precision (other.precision)
{
}

void CParamDisplay::setFont (CFontRef f)
{
	// Null keeps the previous font; the display is marked dirty either way.
	if (f)
		font = f;
	setDirty (true);
}

void CParamDisplay::setValueToStringFunction (ValueToStringFunction f)
{
	valueToString = std::move (f);
	setDirty (true);
}

std::string CParamDisplay::getDisplayText () const
{
	std::string text;
	// The function may decline by returning false; what it wrote is then dropped and the plain
	// number is used, such as "0.50" for 0.5 with precision 2.
	if (valueToString && valueToString (value, text, const_cast<CParamDisplay*> (this)))
		return text;
	char buffer[64];
	std::snprintf (buffer, sizeof (buffer), "%.*f", precision, static_cast<double> (value));
	return buffer;
}

void CParamDisplay::drawBack (CDrawContext* context)
{
	// A bitmap replaces both fill and frame, and is drawn even with kNoDrawStyle.
	if (getBackground ())
	{
		context->drawBitmap (getBackground (), size, CPoint (0, 0), getAlphaValue ());
		return;
	}
	if (style & kNoDrawStyle)
		return;
	const bool drawFrame = !(style & kNoFrame) && frameWidth > 0 && frameColor.alpha != 0;
	const bool drawFill = !getTransparency () && backColor.alpha != 0;
	if (!drawFrame && !drawFill)
		return;
	auto path = owned (new CGraphicsPath);
	CRect r = size;
	// Half of the stroke falls outside the path, so the inset keeps it within the view; without a
	// frame the fill takes the full size.
	if (drawFrame)
		r.inset (frameWidth / 2., frameWidth / 2.);
	if (style & kRoundRectStyle)
		path->addRoundRect (r, roundRectRadius);
	else
		path->addRect (r);
	// Filled first, so that the inner half of the frame lies over the fill.
	if (drawFill)
	{
		context->setFillColor (backColor);
		context->drawGraphicsPath (path, CDrawContext::kPathFilled);
	}
	if (drawFrame)
	{
		context->setLineWidth (frameWidth);
		context->setFrameColor (frameColor);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
	}
}

void CParamDisplay::drawPlatformText (CDrawContext* context, const std::string& text)
{
	// kNoDrawStyle is not tested here: it hides fill and frame but leaves the text.
	if (style & kNoTextStyle || text.empty ())
		return;
	CRect r = size;
	r.inset (textInset.x, textInset.y);
	context->setFont (font);
	context->setFontColor (fontColor);
	context->drawString (text.c_str (), r, horiTxtAlign, true);
}

void CParamDisplay::draw (CDrawContext* context)
{
	drawBack (context);
	drawPlatformText (context, getDisplayText ());
	setDirty (false);
}

} // namespace VSTGUI
