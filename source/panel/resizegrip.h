//------------------------------------------------------------------------
// The grip in the panel's corner: dragging it resizes the editor through
// the host (IPlugFrame::resizeView), with the aspect kept and within the
// sizes the editor offers.
//------------------------------------------------------------------------
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cview.h"

namespace VSTGUI
{
class VST3Editor;
}

namespace NQ
{

class ResizeGrip : public VSTGUI::CView
{
public:
	ResizeGrip (const VSTGUI::CRect& size, const VSTGUI::CColor& color);

	void draw (VSTGUI::CDrawContext* context) override;
	VSTGUI::CMouseEventResult onMouseDown (VSTGUI::CPoint& where,
	                                       const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseMoved (VSTGUI::CPoint& where,
	                                        const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseUp (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseCancel () override;

private:
	VSTGUI::VST3Editor* editor () const;
	/** A point of the parent's coordinates in window pixels, which stay put
	    while the zoom changes under the drag. */
	VSTGUI::CPoint inPixels (VSTGUI::CPoint where) const;

	VSTGUI::CColor color;
	bool dragging{false};
	VSTGUI::CPoint startPixels;
	VSTGUI::CPoint startSizePixels;
	double startZoom{1.};
};

} // namespace NQ
