/*
 * Handles the attributes that views and controls have in common, turning text into setter calls
 * and current state back into text. The view creator is the root, with no base name, and the
 * control creator names "CView" as its base and deals with tag and value range alone. Each apply
 * collects failures in a local reader and returns the result at the end, so one bad value does not
 * stop the others from being applied. A false result therefore does not mean that the view is
 * unchanged.
 */
#include "viewcreator.h"
#include "../../lib/controls/ccontrol.h"

namespace VSTGUI
{
namespace UIViewCreator
{

ViewCreator::ViewCreator ()
    : TableCreator ("CView", nullptr,
                    {{"origin", IViewCreator::kPointType},
                     {"size", IViewCreator::kPointType},
                     {"transparent", IViewCreator::kBooleanType},
                     {"mouse-enabled", IViewCreator::kBooleanType},
                     {"bitmap", IViewCreator::kBitmapType},
                     {"opacity", IViewCreator::kFloatType},
                     {"wants-focus", IViewCreator::kBooleanType},
                     {"tooltip", IViewCreator::kStringType},
                     {"custom-view-name", IViewCreator::kStringType},
                     {"sub-controller", IViewCreator::kStringType},
                     {"accessible-name", IViewCreator::kStringType}})
{
}

CView* ViewCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new CView (CRect ());
}

// Works on any CView, so there is no class check as in the other creators, and view must not be
// null.
bool ViewCreator::apply (CView* view, const UIAttributes& attributes, const IUIDescription* description) const
{
	AttributeReader r (attributes, description);
	CPoint origin;
	// Begins with the current size so that a missing "size" attribute keeps it.
	CPoint size = view->getViewSize ().getSize ();
	r.ifPoint ("origin", [&] (const CPoint& p) { origin = p; });
	r.ifPoint ("size", [&] (const CPoint& p) { size = p; });
	if (size.x < 0 || size.y < 0)
		r.fail ();
	// Origin (10, 5) with size (100, 20) gives a rectangle from (10, 5) to (110, 25). The false
	// argument leaves out the redraw request.
	view->setViewSize (CRect (origin, size), false);
	// The mouse area is held apart from the view size, so it has to be set as well for clicks to
	// match the new place.
	view->setMouseableArea (CRect (origin, size));
	r.ifBool ("transparent", [&] (bool b) { view->setTransparency (b); });
	r.ifBool ("mouse-enabled", [&] (bool b) { view->setMouseEnabled (b); });
	r.ifBitmap ("bitmap", [&] (CBitmap* b) { view->setBackground (b); });
	r.ifDouble ("opacity",
	            [&] (double d)
	            {
		            // Both ends of the range are allowed: 0 is fully transparent, 1 is opaque, and
		            // 1.5 makes apply return false.
		            if (d < 0 || d > 1)
			            r.fail ();
		            view->setAlphaValue (static_cast<float> (d));
	            });
	r.ifBool ("wants-focus", [&] (bool b) { view->setWantsFocus (b); });
	if (const std::string* name = r.text ("accessible-name"))
		view->setAccessibleName (*name);
	return r.ok ();
}

// A view without a background or accessible name fails the second half of that condition and drops
// through to the final else, so the attribute is reported as having no value.
bool ViewCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                     const IUIDescription* description) const
{
	const CRect& r = view->getViewSize ();
	if (name == "origin")
		value = UIAttributes::pointToString (r.getTopLeft ());
	else if (name == "size")
		value = UIAttributes::pointToString (r.getSize ());
	else if (name == "transparent")
		value = boolToString (view->getTransparency ());
	else if (name == "mouse-enabled")
		value = boolToString (view->getMouseEnabled ());
	else if (name == "bitmap" && view->getBackground ())
		value = bitmapToString (view->getBackground (), description);
	else if (name == "opacity")
		value = UIAttributes::doubleToString (view->getAlphaValue ());
	else if (name == "wants-focus")
		value = boolToString (view->getWantsFocus ());
	else if (name == "accessible-name" && !view->getAccessibleName ().empty ())
		value = view->getAccessibleName ();
	else
		return false;
	return true;
}

//------------------------------------------------------------------------
ControlCreator::ControlCreator ()
    : TableCreator ("CControl", "CView",
                    {{"control-tag", IViewCreator::kTagType},
                     {"min-value", IViewCreator::kFloatType},
                     {"max-value", IViewCreator::kFloatType},
                     {"default-value", IViewCreator::kFloatType},
                     {"wheel-inc-value", IViewCreator::kFloatType}})
{
}

bool ControlCreator::apply (CView* view, const UIAttributes& attributes,
                            const IUIDescription* description) const
{
	auto* control = dynamic_cast<CControl*> (view);
	if (!control)
		return false;
	AttributeReader r (attributes, description);
	if (const std::string* tag = r.text ("control-tag"))
	{
		// Without a description no name can be resolved, so the tag becomes -1. A negative result
		// counts as an error just for a non-empty name, which lets an empty one stand for no tag.
		const int32_t t = description ? description->getTagForName (*tag) : -1;
		if (t < 0 && !tag->empty ())
			r.fail ();
		control->setTag (t);
	}
	r.ifDouble ("min-value", [&] (double d) { control->setMin (static_cast<float> (d)); });
	r.ifDouble ("max-value", [&] (double d) { control->setMax (static_cast<float> (d)); });
	// Compared after both setters, so the order of the attributes does not matter and a lone
	// "min-value" is checked against the maximum already in place. A minimum of 2 with a maximum
	// of 1 fails; equal values pass.
	if (control->getMax () < control->getMin ())
		r.fail ();
	r.ifDouble ("default-value", [&] (double d) { control->setDefaultValue (static_cast<float> (d)); });
	r.ifDouble ("wheel-inc-value", [&] (double d) { control->setWheelInc (static_cast<float> (d)); });
	return r.ok ();
}

bool ControlCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                        const IUIDescription* description) const
{
	auto* control = dynamic_cast<CControl*> (view);
	if (!control)
		return false;
	if (name == "control-tag")
	{
		// A negative tag means none is set, so there is nothing to report.
		if (control->getTag () < 0)
			return false;
		// Falls back to the number when the tag has no name: tag 7 is then written as "7".
		if (!description || !description->lookupControlTagName (control->getTag (), value))
			value = std::to_string (control->getTag ());
	}
	else if (name == "min-value")
		value = UIAttributes::doubleToString (control->getMin ());
	else if (name == "max-value")
		value = UIAttributes::doubleToString (control->getMax ());
	else if (name == "default-value")
		value = UIAttributes::doubleToString (control->getDefaultValue ());
	else if (name == "wheel-inc-value")
		value = UIAttributes::doubleToString (control->getWheelInc ());
	else
		return false;
	return true;
}

} // namespace UIViewCreator
} // namespace VSTGUI
