#include "resizegrip.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <algorithm>
#include <cmath>

namespace NQ
{

using namespace VSTGUI;

ResizeGrip::ResizeGrip (const CRect& size, const CColor& color) : CView (size), color (color) {}

VST3Editor* ResizeGrip::editor () const
{
	CFrame* frame = getFrame ();
	return frame ? dynamic_cast<VST3Editor*> (frame->getEditor ()) : nullptr;
}

CPoint ResizeGrip::inPixels (CPoint where) const
{
	localToFrame (where);
	const double scale = getFrame () ? getFrame ()->getScaleFactor () : 1.;
	return {where.x * scale, where.y * scale};
}

void ResizeGrip::draw (CDrawContext* context)
{
	// Three short diagonals in the corner, as windows mark theirs.
	context->setLineWidth (1.);
	context->setFrameColor (color);
	const CCoord w = getWidth ();
	for (int i = 1; i <= 3; ++i)
	{
		const CCoord d = w * i / 3.5;
		context->drawLine (CPoint (size.right - d, size.bottom - 0.5),
		                   CPoint (size.right - 0.5, size.bottom - d));
	}
	setDirty (false);
}

CMouseEventResult ResizeGrip::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	VST3Editor* e = editor ();
	if (!(buttons & kLButton) || !e || e->canResize () != Steinberg::kResultTrue)
		return kMouseEventNotHandled;
	dragging = true;
	startPixels = inPixels (where);
	startZoom = e->getZoomFactor ();
	// The panel's own size: the window around it may be larger.
	const Steinberg::ViewRect panel = e->getPanelSize ();
	startSizePixels = CPoint (panel.getWidth (), panel.getHeight ());
	return kMouseEventHandled;
}

CMouseEventResult ResizeGrip::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	VST3Editor* e = editor ();
	if (!dragging || !e || !(buttons & kLButton))
		return kMouseEventNotHandled;
	// With the aspect kept the corner cannot follow the pointer both ways: the
	// side the pointer has moved further (for its length) leads.
	const CPoint now = inPixels (where);
	const double byWidth = (now.x - startPixels.x) / startSizePixels.x;
	const double byHeight = (now.y - startPixels.y) / startSizePixels.y;
	const double change = std::abs (byWidth) >= std::abs (byHeight) ? byWidth : byHeight;
	// Pulled in past the window's own corner: as small as it goes.
	e->requestZoomFactor (startZoom * std::max (1. + change, 0.01));
	return kMouseEventHandled;
}

CMouseEventResult ResizeGrip::onMouseUp (CPoint&, const CButtonState&)
{
	dragging = false;
	return kMouseEventHandled;
}

CMouseEventResult ResizeGrip::onMouseCancel ()
{
	dragging = false;
	return kMouseEventHandled;
}

} // namespace NQ
