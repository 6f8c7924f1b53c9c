/*
 * Base behaviour of a view: it draws its bitmap, passes redraw requests up the parent chain and
 * leaves mouse and key input unhandled. attached sets the parent and frame pointers and removed
 * clears them; redraws, accessibility events and coordinate conversion depend on both. Listeners
 * are called from a copy of their list, so one may unregister during a call.
 */
#include "cview.h"
#include "../uidescription/icontroller.h"
#include "cdrawcontext.h"
#include "cframe.h"

namespace VSTGUI
{

CView::CView (const CRect& size) : size (size), mouseableArea (size) {}

// CBaseObject is default constructed rather than copied, so the new view does not take over the
// other's base state.
CView::CView (const CView& other)
    : CBaseObject (), size (other.size), mouseableArea (other.mouseableArea), background (other.background),
      accessibleName (other.accessibleName), alphaValue (other.alphaValue), visible (other.visible),
      mouseEnabled (other.mouseEnabled), transparent (other.transparent), wantsFocus (other.wantsFocus)
{
}

CView::~CView () noexcept = default;

void CView::beforeDelete ()
{
	forEachViewListener ([this] (IViewListener* l) { l->viewWillDelete (this); });
	viewListeners.clear ();
	IController* controller = nullptr;
	// The attribute goes before the delete, so a lookup made while the controller is being
	// destroyed no longer finds its pointer.
	if (getAttribute (kCViewControllerAttribute, controller) && controller)
	{
		removeAttribute (kCViewControllerAttribute);
		delete controller;
	}
}

void CView::draw (CDrawContext* context)
{
	if (background)
		context->drawBitmap (background, size, CPoint (0, 0), alphaValue);
	setDirty (false);
}

void CView::drawRect (CDrawContext* context, const CRect&)
{
	draw (context);
	setDirty (false);
}

void CView::invalidRect (const CRect& rect)
{
	// A hidden view asks for no redraw, which is why setVisible calls invalid before it hides the
	// view and after it shows it.
	if (parentView && parentView != this && visible)
		parentView->invalidRect (rect);
}

void CView::setBackground (CBitmap* bitmap)
{
	background = bitmap;
	setDirty (true);
}

void CView::setAlphaValue (float alpha)
{
	alphaValue = alpha;
	invalid ();
}

CMouseEventResult CView::onMouseDown (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseCancel ()
{
	return kMouseEventNotImplemented;
}
bool CView::onWheel (const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&)
{
	return false;
}
int32_t CView::onKeyDown (VstKeyCode&)
{
	return -1;
}
int32_t CView::onKeyUp (VstKeyCode&)
{
	return -1;
}

void CView::takeFocus ()
{
	forEachViewListener ([this] (IViewListener* l) { l->viewTookFocus (this); });
}

void CView::looseFocus ()
{
	forEachViewListener ([this] (IViewListener* l) { l->viewLostFocus (this); });
}

void CView::setViewSize (const CRect& rect, bool doInvalid)
{
	if (rect == size)
		return;
	const CRect oldSize = size;
	// Both the old and the new rectangle are requested, so the place the view leaves is repainted
	// too.
	if (doInvalid)
		invalid ();
	size = rect;
	mouseableArea = rect;
	if (doInvalid)
		invalid ();
	forEachViewListener ([&] (IViewListener* l) { l->viewSizeChanged (this, oldSize); });
}

void CView::setVisible (bool state)
{
	if (visible == state)
		return;
	if (!state)
	{
		accessibleChanged (AccessibleEvent::kHidden);
		invalid ();
	}
	visible = state;
	if (state)
	{
		invalid ();
		accessibleChanged (AccessibleEvent::kShown);
	}
}

bool CView::getAccessibleInfo (int32_t, AccessibleInfo&)
{
	return false;
}

bool CView::doAccessibleAction (int32_t, AccessibleAction action, const std::string&)
{
	if (action != AccessibleAction::kFocus || !wantsFocus || !parentFrame)
		return false;
	parentFrame->setFocusView (this);
	return true;
}

void CView::accessibleChanged (AccessibleEvent event, int32_t part)
{
	if (parentFrame && parentFrame->isOpen ())
		parentFrame->onAccessibleEvent (this, part, event);
}

CPoint& CView::localToFrame (CPoint& point) const
{
	// The point is already in the parent's coordinates, so the sum starts with the parent's
	// origin, not this view's. With parents at (10, 20) and (5, 5), the point (1, 1) becomes (16,
	// 26). The frame's own origin is left out.
	for (CView* p = parentView; p && p != parentFrame; p = p->parentView)
		point.offset (p->size.left, p->size.top);
	return point;
}

CPoint& CView::frameToLocal (CPoint& point) const
{
	for (CView* p = parentView; p && p != parentFrame; p = p->parentView)
		point.offset (-p->size.left, -p->size.top);
	return point;
}

bool CView::attached (CView* parent)
{
	// A view that has a parent must be removed before it can get another.
	if (parentView)
		return false;
	parentView = parent;
	parentFrame = parent ? parent->getFrame () : nullptr;
	forEachViewListener ([this] (IViewListener* l) { l->viewAttached (this); });
	return true;
}

bool CView::removed (CView*)
{
	if (!parentView)
		return false;
	// The frame and the listeners are told while both pointers are still set, so they can still
	// ask the view for its parent or frame.
	if (parentFrame)
		parentFrame->onViewRemoved (this);
	forEachViewListener ([this] (IViewListener* l) { l->viewRemoved (this); });
	parentView = nullptr;
	parentFrame = nullptr;
	return true;
}

void CView::registerViewListener (IViewListener* listener)
{
	// Null and duplicates are ignored, so a listener is called once per event however often it
	// registers.
	if (listener &&
	    std::find (viewListeners.begin (), viewListeners.end (), listener) == viewListeners.end ())
		viewListeners.push_back (listener);
}

void CView::unregisterViewListener (IViewListener* listener)
{
	viewListeners.erase (std::remove (viewListeners.begin (), viewListeners.end (), listener),
	                     viewListeners.end ());
}

} // namespace VSTGUI
