/*
 * Keeps an ordered list of child views and passes drawing, mouse, wheel and attachment calls to
 * them. Children are drawn from the front of the list and hit-tested from the back, so the one
 * added last is on top. Their rectangles are relative to this container, so points lose the
 * container's origin on the way down and redraw rectangles gain it on the way up. A child that
 * handles a mouse down is remembered and gets the following moves and the release.
 */
#include "cviewcontainer.h"
#include "cdrawcontext.h"
#include "cframe.h"

namespace VSTGUI
{

CViewContainer::CViewContainer (const CRect& size) : CView (size) {}

CViewContainer::~CViewContainer () noexcept = default;

void CViewContainer::beforeDelete ()
{
	// Children go first, so a controller owned by this view outlives the
	// views it may listen to.
	removeAll ();
	CView::beforeDelete ();
}

bool CViewContainer::addView (CView* view)
{
	if (!view || view->isAttached ())
		return false;
	children.push_back (view);
	// Children of a container that is not attached yet stay unattached until attached() reaches
	// them. The second test lets a container that is its own frame attach children without having
	// a parent.
	if (isAttached () || static_cast<CView*> (getFrame ()) == this)
		view->attached (this);
	view->invalid ();
	view->accessibleChanged (AccessibleEvent::kShown);
	accessibleChanged (AccessibleEvent::kChildren);
	return true;
}

bool CViewContainer::removeView (CView* view, bool withForget)
{
	auto it = std::find (children.begin (), children.end (), view);
	if (it == children.end ())
		return false;
	// The redraw and the hidden event are sent before removed clears the pointers they travel
	// through.
	view->invalid ();
	view->accessibleChanged (AccessibleEvent::kHidden);
	if (mouseDownView == view)
		mouseDownView = nullptr;
	children.erase (it);
	if (view->isAttached ())
		view->removed (this);
	// Releases the reference that addView took over; with withForget false it passes to the
	// caller. The view may be gone afterwards, so nothing below uses it.
	if (withForget)
		view->forget ();
	accessibleChanged (AccessibleEvent::kChildren);
	return true;
}

bool CViewContainer::removeAll (bool withForget)
{
	mouseDownView = nullptr;
	while (!children.empty ())
		removeView (children.front (), withForget);
	return true;
}

CView* CViewContainer::getViewAt (const CPoint& where, bool deep) const
{
	CPoint local (where.x - size.left, where.y - size.top);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* child = *it;
		if (!child->isVisible () || !child->getViewSize ().pointInside (local))
			continue;
		// When no view inside a nested container is hit, the container itself is the answer.
		if (deep)
			if (auto* container = dynamic_cast<CViewContainer*> (child))
				if (CView* inner = container->getViewAt (local, true))
					return inner;
		return child;
	}
	return nullptr;
}

void CViewContainer::setBackgroundColor (const CColor& color)
{
	backgroundColor = color;
	setDirty (true);
}

void CViewContainer::drawBackgroundRect (CDrawContext* context, const CRect& rect)
{
	if (getBackground ())
	{
		CRect r (0, 0, getWidth (), getHeight ());
		context->drawBitmap (getBackground (), r, CPoint (0, 0), getAlphaValue ());
	}
	else if (backgroundColor.alpha != 0 && !getTransparency ())
	{
		context->setFillColor (backgroundColor);
		context->drawRect (rect, kDrawFilled);
	}
}

void CViewContainer::drawRect (CDrawContext* context, const CRect& updateRect)
{
	CRect local = updateRect;
	local.bound (size);
	if (local.isEmpty ())
		return;
	// A container at 100..300 by 50..150 with an update of 150..400 by 0..80 is bound to 150..300
	// by 50..80, which is 50..200 by 0..30 locally.
	local.offset (-size.left, -size.top);

	context->saveGlobalState ();
	CDrawContext::Transform transform (*context, CGraphicsTransform::translate (size.left, size.top));
	context->setClipRect (local);
	drawBackgroundRect (context, local);
	for (CView* child : children)
	{
		if (!child->isVisible () || !child->getViewSize ().rectOverlap (local))
			continue;
		context->saveGlobalState ();
		// Containers set their own clip in drawRect, so only other views need one here.
		if (dynamic_cast<CViewContainer*> (child) == nullptr)
		{
			CRect clip = child->getViewSize ();
			clip.bound (local);
			context->setClipRect (clip);
		}
		// Alpha multiplies along the tree: a child at 0.5 inside a container drawn at 0.5 comes
		// out at 0.25. The save and restore around each child keep its alpha and clip from
		// reaching the next one.
		context->setGlobalAlpha (context->getGlobalAlpha () * child->getAlphaValue ());
		child->drawRect (context, local);
		context->restoreGlobalState ();
	}
	context->restoreGlobalState ();
	setDirty (false);
}

void CViewContainer::invalidRect (const CRect& rect)
{
	if (!isVisible ())
		return;
	CRect r = rect;
	r.offset (size.left, size.top);
	// Drops whatever a child requests outside the container's bounds.
	r.bound (size);
	if (!r.isEmpty ())
		CView::invalidRect (r);
}

CMouseEventResult CViewContainer::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	CPoint local (where.x - size.left, where.y - size.top);
	// A handler may add or remove children, which would invalidate iterators into the live list.
	auto copy = children;
	for (auto it = copy.rbegin (); it != copy.rend (); ++it)
	{
		CView* child = *it;
		if (!child->isVisible () || !child->getMouseEnabled () ||
		    !child->getMouseableArea ().pointInside (local))
			continue;
		// Each child gets its own copy, so a change it makes to the point does not reach the next
		// one.
		CPoint p = local;
		const CMouseEventResult result = child->onMouseDown (p, buttons);
		if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
			continue;
		// Only this result captures the child; other results that reach here end the search
		// without a capture.
		if (result == kMouseEventHandled)
			mouseDownView = child;
		return result;
	}
	return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	CPoint p (where.x - size.left, where.y - size.top);
	if (!mouseDownView)
	{
		// With no button down the move goes to the topmost view under the
		// pointer, which may light what is there (a menu's row).
		if (buttons & (kLButton | kMButton | kRButton))
			return kMouseEventNotHandled;
		auto copy = children;
		for (auto it = copy.rbegin (); it != copy.rend (); ++it)
		{
			CView* child = *it;
			if (child->isVisible () && child->getMouseEnabled () &&
			    child->getMouseableArea ().pointInside (p))
				return child->onMouseMoved (p, buttons);
		}
		return kMouseEventNotHandled;
	}
	const CMouseEventResult result = mouseDownView->onMouseMoved (p, buttons);
	// The child gives up its capture, so the release is no longer sent to it.
	if (result == kMouseMoveEventHandledButDontNeedMoreEvents)
		mouseDownView = nullptr;
	return result;
}

CMouseEventResult CViewContainer::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	CView* view = mouseDownView;
	mouseDownView = nullptr;
	CPoint p (where.x - size.left, where.y - size.top);
	// The capture is already cleared when the handler runs, and the extra reference keeps the view
	// alive if the handler removes it.
	view->remember ();
	const CMouseEventResult result = view->onMouseUp (p, buttons);
	view->forget ();
	return result;
}

CMouseEventResult CViewContainer::onMouseCancel ()
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	CView* view = mouseDownView;
	mouseDownView = nullptr;
	return view->onMouseCancel ();
}

bool CViewContainer::onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                              const CButtonState& buttons)
{
	CPoint local (where.x - size.left, where.y - size.top);
	auto copy = children;
	for (auto it = copy.rbegin (); it != copy.rend (); ++it)
	{
		CView* child = *it;
		// The topmost child under the pointer decides alone: if it declines the wheel, no child
		// below is tried, unlike in onMouseDown.
		if (child->isVisible () && child->getMouseEnabled () &&
		    child->getMouseableArea ().pointInside (local))
			return child->onWheel (local, axis, distance, buttons);
	}
	return false;
}

bool CViewContainer::attached (CView* parent)
{
	// The container goes first, because each child reads its frame from the parent it is attached
	// to.
	if (!CView::attached (parent))
		return false;
	for (CView* child : children)
		child->attached (this);
	return true;
}

bool CViewContainer::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	if (part != 0 || !isAttached () || getParentView () == getFrame ())
		return false;
	info.name = getAccessibleName ();
	if (info.name.empty ())
		if (const std::string* heading = Accessibility::headingOf (this))
			info.name = *heading;
	if (info.name.empty ())
		return false;
	info.role = AccessibleRole::kGroup;
	return true;
}

bool CViewContainer::removed (CView* parent)
{
	if (!isAttached ())
		return false;
	// The reverse of attached: children leave while this container still has its parent and frame.
	for (CView* child : children)
		child->removed (this);
	return CView::removed (parent);
}

} // namespace VSTGUI
