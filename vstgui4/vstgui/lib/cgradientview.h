/*
 * A view that stores the settings of a gradient panel and leaves their use to draw; until a
 * gradient is set, just the frame is drawn.
 */
#pragma once

#include "cview.h"

namespace VSTGUI
{

class CGradient;

/** A panel: a rounded rectangle filled with a gradient, with an optional frame. */
class CGradientView : public CView
{
public:
	explicit CGradientView (const CRect& size);

	void setGradient (CGradient* g);
	CGradient* getGradient () const { return gradient; }
	void setGradientAngle (double degrees);
	double getGradientAngle () const { return gradientAngle; }
	void setRoundRectRadius (CCoord r);
	CCoord getRoundRectRadius () const { return roundRectRadius; }
	void setFrameColor (const CColor& c);
	const CColor& getFrameColor () const { return frameColor; }
	void setFrameWidth (CCoord w);
	CCoord getFrameWidth () const { return frameWidth; }

	void draw (CDrawContext* context) override;

private:
	// Shared with the caller, not copied: stops added to the gradient later show at the next draw,
	// but adding them does not request one.
	SharedPointer<CGradient> gradient;
	double gradientAngle{0.};
	CCoord roundRectRadius{5.};
	CColor frameColor{kBlackCColor};
	CCoord frameWidth{1.};
};

} // namespace VSTGUI
