/*
 * Creates CGradientView objects and converts their gradient, angle, corner radius and frame
 * settings from and to attribute text. The constructor's table declares the names and types, apply
 * reads those names into the view, and getAttributeValue turns the view's current state back into
 * text. A new attribute therefore needs its name spelled alike in the places that handle it.
 */
#include "gradientviewcreator.h"
#include "../../lib/cgradientview.h"

namespace VSTGUI
{
namespace UIViewCreator
{

GradientViewCreator::GradientViewCreator ()
    : TableCreator ("CGradientView", "CView",
                    {{"gradient", IViewCreator::kGradientType},
                     {"gradient-angle", IViewCreator::kFloatType},
                     {"round-rect-radius", IViewCreator::kFloatType},
                     {"frame-color", IViewCreator::kColorType},
                     {"frame-width", IViewCreator::kFloatType},
                     {"draw-antialiased", IViewCreator::kBooleanType}})
{
}

// Starts with an empty rectangle; the attributes argument is not used here because the factory
// calls apply afterwards.
CView* GradientViewCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new CGradientView (CRect ());
}

// A view of another type is refused. Otherwise the reader r is asked for each name in turn and its
// final state is the result, so a failure can be returned after some setters have already run. The
// factory then discards the view.
bool GradientViewCreator::apply (CView* view, const UIAttributes& attributes,
                                 const IUIDescription* description) const
{
	auto* g = dynamic_cast<CGradientView*> (view);
	if (!g)
		return false;
	AttributeReader r (attributes, description);
	r.ifGradient ("gradient", [&] (CGradient* gradient) { g->setGradient (gradient); });
	r.ifDouble ("gradient-angle", [&] (double d) { g->setGradientAngle (d); });
	r.ifDouble ("round-rect-radius", [&] (double d) { g->setRoundRectRadius (d); });
	r.ifColor ("frame-color", [&] (const CColor& c) { g->setFrameColor (c); });
	r.ifDouble ("frame-width", [&] (double d) { g->setFrameWidth (d); });
	r.ifBool ("draw-antialiased", [] (bool) {});
	return r.ok ();
}

bool GradientViewCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                             const IUIDescription* description) const
{
	auto* g = dynamic_cast<CGradientView*> (view);
	if (!g)
		return false;
	// A gradient can be written only as a name, so without a gradient, a description or a matching
	// name there is no value to return.
	if (name == "gradient")
		return g->getGradient () && description && description->lookupGradientName (g->getGradient (), value);
	if (name == "gradient-angle")
		value = UIAttributes::doubleToString (g->getGradientAngle ());
	else if (name == "round-rect-radius")
		value = UIAttributes::doubleToString (g->getRoundRectRadius ());
	else if (name == "frame-color")
		value = colorToString (g->getFrameColor (), description);
	else if (name == "frame-width")
		value = UIAttributes::doubleToString (g->getFrameWidth ());
	else
		return false;
	return true;
}

} // namespace UIViewCreator
} // namespace VSTGUI
