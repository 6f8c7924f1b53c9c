//------------------------------------------------------------------------
// The view tree as assistive technology (a screen reader) reads it: each
// view that is an element says its role, name, value and state and what
// can be done with it, and a view may stand for parts of itself too (a
// bar's buttons, a menu's rows). Containers that are no element of their
// own give their children. A platform's bridge (Active Accessibility on
// Windows) serves this tree to the system; the core knows nothing of it.
//------------------------------------------------------------------------
#pragma once

#include "crect.h"
#include <cstdint>
#include <string>
#include <vector>

namespace VSTGUI
{

class CView;
class CFrame;

enum class AccessibleRole : uint8_t
{
	kNone,
	/** The whole panel: the frame. */
	kPanel,
	kGroup,
	kStaticText,
	kImage,
	kButton,
	/** A button that stays pressed (on) until pressed again. */
	kToggleButton,
	kCheckBox,
	kSlider,
	kEditableText,
	/** A field that shows one choice and opens a list of them. */
	kComboBox,
	kList,
	kListItem
};

/** What an element is now: a set of these bits. */
namespace AccessibleState
{
enum : uint32_t
{
	kFocusable = 1u << 0,
	kFocused = 1u << 1,
	/** A toggle or check box that is on, a list item that is the current choice. */
	kChecked = 1u << 2,
	kSelectable = 1u << 3,
	kSelected = 1u << 4,
	kExpanded = 1u << 5,
	kCollapsed = 1u << 6,
	kHasPopup = 1u << 7,
	kReadOnly = 1u << 8,
	/** Scrolled out of its list's view. */
	kOffscreen = 1u << 9
};
} // namespace AccessibleState

struct AccessibleInfo
{
	AccessibleRole role{AccessibleRole::kNone};
	std::string name;
	/** A slider's or a field's value as the user reads it, with its unit. */
	std::string value;
	/** More about it: a slider's range, what a picture shows. */
	std::string description;
	/** What the default action does ("Press", "Open"); empty when there is none. */
	std::string defaultAction;
	uint32_t state{0};
	/** Where it is: in the coordinates of the view's parent (as the view's own
	    size is) from a view; in the frame's from Accessibility::describe. */
	CRect bounds;
};

enum class AccessibleAction
{
	/** Sets the value from text, as typing it into the value field does. */
	kSetValue,
	kDefault,
	kFocus,
	/** Makes it the selected one of its list. */
	kSelect
};

/** What a platform's bridge tells its clients about. */
enum class AccessibleEvent
{
	kFocus,
	kValue,
	kName,
	kState,
	kDescription,
	kShown,
	kHidden,
	/** Children came or went. */
	kChildren,
	kSelection
};

/** An element of the tree: a view (part 0), or a part of one. */
struct AccessibleElement
{
	CView* view{nullptr};
	int32_t part{0};

	bool operator== (const AccessibleElement& o) const { return view == o.view && part == o.part; }
	bool operator!= (const AccessibleElement& o) const { return !(*this == o); }
	bool operator<(const AccessibleElement& o) const
	{
		return view != o.view ? view < o.view : part < o.part;
	}
	explicit operator bool () const { return view != nullptr; }
};

namespace Accessibility
{

/** The element now, with bounds in the frame's coordinates; false when it is
    no element (a hidden view, an empty label, a part the view no longer has). */
bool describe (const AccessibleElement& element, AccessibleInfo& info);
/** The elements directly below one, in reading order: a view's parts, or the
    elements among a container's views, through containers that are none. */
std::vector<AccessibleElement> children (const AccessibleElement& element);
/** The element directly above one; the frame's for those at the top, none for the frame. */
AccessibleElement parent (const AccessibleElement& element);
/** The element the keyboard is on, or none. */
AccessibleElement focus (CFrame* frame);
/** The element a view stands for, or the nearest one around it. */
AccessibleElement enclosing (CView* view);
/** The deepest element at a point (frame coordinates) below root, or root itself, or none. */
AccessibleElement elementAt (const AccessibleElement& root, const CPoint& where);
bool perform (const AccessibleElement& element, AccessibleAction action, const std::string& text = {});

/** The label text of a container's heading (the label before any other
    element in it), or null. */
const std::string* headingOf (const CView* container);
/** Whether a label names a control beside it (then it is read as the control's name). */
bool labelsSibling (const CView* label, const std::string& text);

} // namespace Accessibility
} // namespace VSTGUI
