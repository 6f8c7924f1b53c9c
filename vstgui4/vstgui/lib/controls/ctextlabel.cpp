/*
 * Stores a label's text and tells assistive technology about it. A text change repaints the label
 * and announces a new name. The accessibility query then decides whether the label is read as its
 * own element or left out because something else already carries its words.
 */
#include "ctextlabel.h"
#include "../cframe.h"

namespace VSTGUI
{

CTextLabel::CTextLabel (const CRect& size, UTF8StringPtr txt, CBitmap* background, const int32_t style)
    : CParamDisplay (size, background, style), text (txt)
{
}

void CTextLabel::setText (const UTF8String& newText)
{
	if (text == newText)
		return;
	const bool wasEmpty = text.getString ().empty ();
	text = newText;
	invalid ();
	accessibleChanged (AccessibleEvent::kName);
	// Empty, it is not read at all: it comes or goes.
	if (wasEmpty != text.getString ().empty () && getParentView ())
		getParentView ()->accessibleChanged (AccessibleEvent::kChildren);
}

bool CTextLabel::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	const std::string& shown = text.getString ();
	if (part != 0 || shown.empty () || Accessibility::labelsSibling (this, shown))
		return false;
	AccessibleInfo group;
	CView* parent = getParentView ();
	// The heading is compared by address, so only the label whose own string names the group drops
	// out, not another with equal words.
	if (parent && parent != getFrame () && parent->getAccessibleInfo (0, group) &&
	    group.role == AccessibleRole::kGroup && Accessibility::headingOf (parent) == &shown)
		return false;
	info.role = AccessibleRole::kStaticText;
	info.name = getAccessibleName ().empty () ? shown : getAccessibleName ();
	info.state |= AccessibleState::kReadOnly;
	return true;
}

} // namespace VSTGUI
