/*
 * Roots the view tree and links it to the platform window. The platformOn functions take system
 * events and pass them to the views, while areas to redraw go the other way through invalidRect.
 * Without a parent window, open makes no platform frame, and invalid areas collect until
 * takeInvalidRects fetches them. Focus is shared by the key, mouse and drawing paths, so a view
 * leaving the tree has to be reported to onViewRemoved.
 */
#include "cframe.h"
#include "cdrawcontext.h"
#include "cgraphicspath.h"
#include "controls/ctextedit.h"
#include "platform/iplatformfactory.h"
#include <algorithm>

namespace VSTGUI
{

CFrame::CFrame (const CRect& size, VSTGUIEditorInterface* editor) : CViewContainer (size), editor (editor)
{
	parentFrame = this;
}

CFrame::~CFrame () noexcept = default;

bool CFrame::attached (CView* parent)
{
	// The frame is its own parent: that is what makes it the root.
	if (isAttached ())
		return false;
	parentView = parent;
	parentFrame = this;
	for (CView* child : children)
		child->attached (this);
	return true;
}

bool CFrame::open (void* parent, PlatformType parentType, IPlatformFrameConfig* config)
{
	if (opened)
		return false;
	if (parent)
	{
		platformFrame = getPlatformFactory ().createFrame (this, size, parent, parentType, config);
		if (!platformFrame)
			return false;
		// Scale and layout may have been set before there was a window; the stored values are
		// handed over now.
		platformFrame->setScaleFactor (scaleFactor);
		if (windowWidth > 0 && windowHeight > 0)
			platformFrame->setWindowLayout (windowWidth, windowHeight, windowLeft, windowTop,
			                                getBackgroundColor ());
	}
	// Must come before invalid, because invalidRect drops everything while the frame is not open.
	opened = true;
	attached (this);
	invalid ();
	return true;
}

void CFrame::close ()
{
	// A drag in progress is cancelled and the focus dropped while the views still exist to be
	// told.
	if (inMouseDown || mouseDownView)
		platformOnMouseCancel ();
	setFocusView (nullptr);
	// The views go one by one; clients hear of the whole window going instead.
	closing = true;
	removeAll ();
	if (platformFrame)
	{
		platformFrame->onFrameClosed ();
		platformFrame = nullptr;
	}
	opened = false;
	parentView = nullptr;
	// Gives up a reference, which may destroy the frame, so nothing may touch a member after it.
	forget ();
}

void CFrame::setScaleFactor (double factor)
{
	if (factor <= 0. || factor == scaleFactor)
		return;
	scaleFactor = factor;
	if (platformFrame)
		platformFrame->setScaleFactor (factor);
	invalid ();
}

void CFrame::setWindowLayout (int width, int height, int left, int top)
{
	windowWidth = width;
	windowHeight = height;
	windowLeft = left;
	windowTop = top;
	if (platformFrame && windowWidth > 0 && windowHeight > 0)
		platformFrame->setWindowLayout (windowWidth, windowHeight, windowLeft, windowTop,
		                                getBackgroundColor ());
}

void CFrame::setFocusView (CView* view)
{
	if (view == focusView)
		return;
	CView* old = focusView;
	focusView = view;
	// Remembered only when the focus goes to nothing, so that Tab can later carry on from this
	// place.
	if (old && !view)
		lastFocusView = old;
	invalidFocusRing (old);
	invalidFocusRing (view);
	// focusView already names the new view here, so code run by looseFocus sees the new state.
	if (old)
		old->looseFocus ();
	if (focusView)
	{
		focusView->takeFocus ();
		if (platformFrame)
			platformFrame->requestKeyboardFocus ();
		// Read after takeFocus, which may have changed what it is (a field now being edited).
		if (CView* now = focusView; now && now == view)
			now->accessibleChanged (AccessibleEvent::kFocus, now->getAccessibleFocusPart ());
	}
}

// Gathers the visible views that want focus in traversal order, then steps one on or back from the
// old one, wrapping at the ends. False when there are none.
bool CFrame::advanceNextFocusView (CView* oldFocus, bool reverse)
{
	std::vector<CView*> fields;
	forEachView (this,
	             [&] (CView* v)
	             {
		             if (v != this && v->isVisible () && v->getWantsFocus ())
			             fields.push_back (v);
	             });
	if (fields.empty ())
		return false;
	if (!oldFocus)
		oldFocus = lastFocusView;
	auto it = std::find (fields.begin (), fields.end (), oldFocus);
	size_t next = 0;
	// A start view that is gone, hidden or null leads to the first field, or to the last in
	// reverse.
	if (it == fields.end ())
		next = reverse ? fields.size () - 1 : 0;
	else
	{
		const size_t i = static_cast<size_t> (it - fields.begin ());
		// Adding size - 1 steps back without going below zero in unsigned arithmetic: with three
		// fields, 0 goes to (0 + 2) % 3 = 2.
		next = reverse ? (i + fields.size () - 1) % fields.size () : (i + 1) % fields.size ();
	}
	setFocusView (fields[next]);
	return true;
}

void CFrame::setFocusDrawingEnabled (bool state)
{
	if (focusDrawing == state)
		return;
	// invalidFocusRing does nothing while drawing is off, so it is called on both sides of the
	// change: the first call erases a ring, the second shows one.
	invalidFocusRing (focusView);
	focusDrawing = state;
	invalidFocusRing (focusView);
}

CRect CFrame::focusRingRect (CView* view) const
{
	CPoint topLeft = view->getViewSize ().getTopLeft ();
	CPoint bottomRight = view->getViewSize ().getBottomRight ();
	view->localToFrame (topLeft);
	view->localToFrame (bottomRight);
	CRect r (topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
	r.extend (focusWidth, focusWidth);
	return r;
}

void CFrame::invalidFocusRing (CView* view)
{
	if (focusDrawing && view && view->getFrame () == this)
		invalidRect (focusRingRect (view));
}

void CFrame::onViewRemoved (CView* view)
{
	if (focusView == view)
		setFocusView (nullptr);
	// Has to follow the test above: setFocusView (nullptr) has just stored this very view as
	// lastFocusView, and the pointer would outlive it.
	if (lastFocusView == view)
		lastFocusView = nullptr;
	if (platformFrame)
		platformFrame->onViewRemoved (view);
}

void CFrame::onAccessibleEvent (CView* view, int32_t part, AccessibleEvent event)
{
	if (platformFrame && view && !closing)
		platformFrame->onAccessibleEvent (view, part, event);
}

bool CFrame::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	if (part != 0)
		return false;
	info.role = AccessibleRole::kPanel;
	info.name = getAccessibleName ();
	// An unnamed frame borrows the name of its first child.
	if (info.name.empty () && !children.empty ())
		info.name = children.front ()->getAccessibleName ();
	info.bounds = CRect (0, 0, getWidth (), getHeight ());
	return true;
}

void CFrame::invalidRect (const CRect& rect)
{
	CRect r = rect;
	r.bound (CRect (0, 0, getWidth (), getHeight ()));
	if (r.isEmpty () || !opened)
		return;
	if (platformFrame)
	{
		platformFrame->invalidRect (r);
		return;
	}
	// Without a window, the area is merged into the first stored rectangle it overlaps. The grown
	// rectangle is not checked against the others, so the list may still hold overlapping ones.
	for (auto& existing : invalidRects)
	{
		CRect u = existing;
		if (u.rectOverlap (r) || u == r)
		{
			existing.unite (r);
			return;
		}
	}
	invalidRects.push_back (r);
}

std::vector<CRect> CFrame::takeInvalidRects ()
{
	return std::exchange (invalidRects, {});
}

void CFrame::drawFrame (CDrawContext* context)
{
	platformDrawRect (context, CRect (0, 0, getWidth (), getHeight ()));
}

void CFrame::platformDrawRect (CDrawContext* context, const CRect& rect)
{
	if (!context)
		return;
	// The clip, line width and frame colour set below are undone by the restore at the end.
	context->saveGlobalState ();
	context->setClipRect (rect);
	drawRect (context, rect);
	if (focusDrawing && focusView && focusView->isVisible ())
	{
		CRect ring = focusRingRect (focusView);
		if (ring.rectOverlap (rect))
		{
			// A stroke is centred on its path. With a width of 2 the ring rectangle lies 2 outside
			// the view; moved in by 1, the stroke covers exactly the band from 0 to 2.
			ring.inset (focusWidth / 2., focusWidth / 2.);
			context->setLineWidth (focusWidth);
			context->setFrameColor (focusColor);
			auto path = owned (new CGraphicsPath);
			path->addRoundRect (ring, focusWidth * 2.);
			context->drawGraphicsPath (path, CDrawContext::kPathStroked);
		}
	}
	context->restoreGlobalState ();
}

CMouseEventResult CFrame::platformOnMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!opened)
		return kMouseEventNotHandled;
	// Focus follows the click: a view that wants the keyboard gets it.
	CView* target = getViewAt (where, true);
	setFocusView (target && target->getWantsFocus () ? target : nullptr);
	// A handler may close the frame; this reference keeps it alive until the call has returned.
	// The other event functions do the same.
	remember ();
	// Set before the handlers run, so that a close from inside one cancels the mouse action.
	inMouseDown = true;
	CMouseEventResult result = onMouseDown (where, buttons);
	if (result != kMouseEventHandled)
		inMouseDown = false;
	forget ();
	return result;
}

CMouseEventResult CFrame::platformOnMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!opened)
		return kMouseEventNotHandled;
	remember ();
	const CMouseEventResult result = onMouseMoved (where, buttons);
	forget ();
	return result;
}

CMouseEventResult CFrame::platformOnMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (!opened)
		return kMouseEventNotHandled;
	inMouseDown = false;
	remember ();
	const CMouseEventResult result = onMouseUp (where, buttons);
	forget ();
	return result;
}

// Has no test of opened, unlike its neighbours; close calls it to end a drag.
CMouseEventResult CFrame::platformOnMouseCancel ()
{
	inMouseDown = false;
	remember ();
	const CMouseEventResult result = onMouseCancel ();
	forget ();
	return result;
}

bool CFrame::platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                   const CButtonState& buttons)
{
	if (!opened)
		return false;
	remember ();
	const bool result = onWheel (where, axis, distance, buttons);
	forget ();
	return result;
}

bool CFrame::platformOnKeyDown (VstKeyCode& keyCode)
{
	if (!opened)
		return false;
	remember ();
	// The key may close the view that has it (a box's field taking Return).
	SharedPointer<CView> target (focusView);
	bool result = target && target->onKeyDown (keyCode) == 1;
	// Tab moves the focus only if the focused view did not use it, and not with control or alt
	// held. focusView is read afresh, as the handler may have changed it.
	if (!result && keyCode.virt == VKEY_TAB && !(keyCode.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE)))
		result = advanceNextFocusView (focusView, (keyCode.modifier & MODIFIER_SHIFT) != 0);
	forget ();
	return result;
}

bool CFrame::platformOnKeyUp (VstKeyCode& keyCode)
{
	if (!opened || !focusView)
		return false;
	return focusView->onKeyUp (keyCode) == 1;
}

void CFrame::platformOnActivate (bool state)
{
	// Losing activation clears the focus but leaves it in lastFocusView, so a later Tab goes to
	// the field after it.
	if (!state)
		setFocusView (nullptr);
}

void CFrame::platformScaleFactorChanged (double newScaleFactor)
{
	// Written as a negation so that NaN is turned away along with zero and negative factors.
	if (!(newScaleFactor > 0.))
		return;
	// An editor that returns true has taken charge of the change, and the frame keeps its own
	// scale.
	if (editor && editor->onSystemScaleFactorChanged (newScaleFactor))
		return;
	setScaleFactor (newScaleFactor);
}

void CFrame::platformOnWindowResized (int width, int height)
{
	// The frame does not resize itself here; it passes the size to the editor, and empty sizes are
	// dropped.
	if (width > 0 && height > 0 && editor)
		editor->onWindowResized (width, height);
}

} // namespace VSTGUI
