/*
 * Presents the view tree as a tree of accessible elements, each a view and a part number, with
 * part 0 for the view itself. Nothing is cached: each query asks the views afresh, so hidden views
 * drop out at once. Containers that are no elements themselves are passed through both ways:
 * children lifts their contents up a level, and parent climbs past them. Two further helpers tell
 * a label that heads a container from one that names a control beside it.
 */
#include "caccessibility.h"
#include "cframe.h"
#include "controls/ctextedit.h"
#include "cviewcontainer.h"
#include <algorithm>

namespace VSTGUI
{
namespace Accessibility
{

namespace
{

// Folds only the ASCII letters; other bytes, such as those of UTF-8 characters, must match
// exactly.
bool sameLetters (const std::string& a, const std::string& b)
{
	const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
	return a.size () == b.size () && std::equal (a.begin (), a.end (), b.begin (),
	                                             [&] (char x, char y) { return lower (x) == lower (y); });
}

/** A label that only shows text: no value field, bound to nothing. */
const CTextLabel* plainLabel (const CView* view)
{
	auto* label = dynamic_cast<const CTextLabel*> (view);
	return label && !dynamic_cast<const CTextEdit*> (view) && label->getTag () < 0 ? label : nullptr;
}

/** The view and every view around it are shown, and it is in a frame. */
bool shown (const CView* view)
{
	if (!view->getFrame ())
		return false;
	for (const CView* v = view; v; v = v->getParentView ())
	{
		if (!v->isVisible ())
			return false;
		if (v == v->getFrame ())
			break;
	}
	return true;
}

// A view may answer and still be no element, by giving the role kNone.
bool isElement (CView* view, int32_t part)
{
	AccessibleInfo info;
	return shown (view) && view->getAccessibleInfo (part, info) && info.role != AccessibleRole::kNone;
}

// Stops at the first element on each branch; what lies inside that one is found by asking for its
// own children. An invisible child hides its whole subtree.
void collect (CViewContainer* container, std::vector<AccessibleElement>& out)
{
	container->forEachChild (
	    [&] (CView* child)
	    {
		    if (!child->isVisible ())
			    return;
		    if (isElement (child, 0))
			    out.push_back ({child, 0});
		    else if (auto* inner = dynamic_cast<CViewContainer*> (child))
			    collect (inner, out);
	    });
}

/** Where part sits among a view's parts: the part above it, or -1. */
int32_t parentPart (CView* view, int32_t from, int32_t part)
{
	// Searches depth first. If part 0 lists 1 and 2, and part 2 lists 5, looking for 5 returns 2.
	// A part that lists itself is not entered again, which would recurse without end. Not found is
	// -1, because 0 is a valid parent.
	std::vector<int32_t> parts;
	view->getAccessibleParts (from, parts);
	for (int32_t p : parts)
	{
		if (p == part)
			return from;
		if (p != from)
			if (const int32_t found = parentPart (view, p, part); found >= 0)
				return found;
	}
	return -1;
}

} // namespace

// On success the bounds are in frame coordinates, and empty bounds from the view stand for its
// whole area. The frame returns early, as its bounds need no conversion.
bool describe (const AccessibleElement& element, AccessibleInfo& info)
{
	if (!element.view || !shown (element.view))
		return false;
	info = {};
	if (!element.view->getAccessibleInfo (element.part, info) || info.role == AccessibleRole::kNone)
		return false;
	CFrame* frame = element.view->getFrame ();
	if (element.view == frame)
	{
		if (info.bounds.isEmpty ())
			info.bounds = CRect (0, 0, frame->getWidth (), frame->getHeight ());
		return true;
	}
	if (info.bounds.isEmpty ())
		info.bounds = element.view->getViewSize ();
	CPoint topLeft = info.bounds.getTopLeft ();
	element.view->localToFrame (topLeft);
	info.bounds = CRect (topLeft, info.bounds.getSize ());
	return true;
}

// Child views come first and the view's own parts after them. elementAt goes through this list
// backwards, so parts win over child views where they overlap. Only part 0 has child views.
std::vector<AccessibleElement> children (const AccessibleElement& element)
{
	std::vector<AccessibleElement> out;
	if (!element.view || !shown (element.view))
		return out;
	if (element.part == 0)
		if (auto* container = dynamic_cast<CViewContainer*> (element.view))
			collect (container, out);
	std::vector<int32_t> parts;
	element.view->getAccessibleParts (element.part, parts);
	for (int32_t p : parts)
		if (p != element.part && isElement (element.view, p))
			out.push_back ({element.view, p});
	return out;
}

AccessibleElement parent (const AccessibleElement& element)
{
	CView* view = element.view;
	if (!view || !view->getFrame ())
		return {};
	// The parent of a part is another part of the same view, or the view itself as part 0; a part
	// the view does not list has none.
	if (element.part != 0)
	{
		const int32_t above = parentPart (view, 0, element.part);
		return above >= 0 ? AccessibleElement{view, above} : AccessibleElement{};
	}
	CFrame* frame = view->getFrame ();
	if (view == frame)
		return {};
	for (CView* p = view->getParentView (); p && p != frame; p = p->getParentView ())
		if (isElement (p, 0))
			return {p, 0};
	// The frame ends the climb without being tested as an element.
	return {frame, 0};
}

AccessibleElement enclosing (CView* view)
{
	for (CView* v = view; v; v = v->getParentView ())
	{
		if (v == v->getFrame ())
			return {v, 0};
		if (isElement (v, 0))
			return {v, 0};
	}
	return {};
}

// If the focused part is no element, the nearest enclosing element stands in for it.
AccessibleElement focus (CFrame* frame)
{
	CView* view = frame ? frame->getFocusView () : nullptr;
	if (!view || !shown (view))
		return {};
	const AccessibleElement part{view, view->getAccessibleFocusPart ()};
	return isElement (view, part.part) ? part : enclosing (view);
}

// where is in frame coordinates, like the bounds from describe. Each level must contain the point
// before its children are tried, so a child is not found where it sticks out of its parent's
// bounds.
AccessibleElement elementAt (const AccessibleElement& root, const CPoint& where)
{
	AccessibleInfo info;
	if (!describe (root, info) || !info.bounds.pointInside (where))
		return {};
	// The children drawn last lie on top.
	const auto below = children (root);
	for (auto it = below.rbegin (); it != below.rend (); ++it)
		if (const AccessibleElement hit = elementAt (*it, where))
			return hit;
	return root;
}

bool perform (const AccessibleElement& element, AccessibleAction action, const std::string& text)
{
	// Checked again here, since the view may have been hidden after the caller got the element.
	AccessibleInfo info;
	if (!describe (element, info))
		return false;
	// Keep the view while its action runs: it may close what holds it.
	SharedPointer<CView> keep (element.view);
	return element.view->doAccessibleAction (element.part, action, text);
}

// Goes through the children in order and returns the first plain label's text, passing over empty
// labels and those that name a sibling. The pointer refers to the label's own string, so it must
// not be kept beyond the label or a change of its text.
const std::string* headingOf (const CView* view)
{
	auto* container = dynamic_cast<const CViewContainer*> (view);
	if (!container)
		return nullptr;
	for (uint32_t i = 0; i < container->getNbViews (); ++i)
	{
		CView* child = container->getView (i);
		if (!child->isVisible ())
			continue;
		if (const CTextLabel* label = plainLabel (child))
		{
			const std::string& text = label->getText ().getString ();
			if (!text.empty () && !labelsSibling (label, text))
				return &text;
			continue;
		}
		// Anything read before a label makes it no heading.
		if (isElement (child, 0))
			return nullptr;
		// A container that is no element counts by its contents: any element within ends the
		// search, otherwise it is passed over.
		if (auto* inner = dynamic_cast<CViewContainer*> (child))
		{
			std::vector<AccessibleElement> within;
			collect (inner, within);
			if (!within.empty ())
				return nullptr;
		}
	}
	return nullptr;
}

// True if a control beside the label has this text as its accessible name, so that "Gain" matches
// "GAIN". Other plain labels are left out, or two with equal text would each count as naming the
// other.
bool labelsSibling (const CView* label, const std::string& text)
{
	auto* container = dynamic_cast<const CViewContainer*> (label->getParentView ());
	if (!container || text.empty ())
		return false;
	for (uint32_t i = 0; i < container->getNbViews (); ++i)
	{
		CView* sibling = container->getView (i);
		if (sibling != label && !plainLabel (sibling) && sameLetters (sibling->getAccessibleName (), text))
			return true;
	}
	return false;
}

} // namespace Accessibility
} // namespace VSTGUI
