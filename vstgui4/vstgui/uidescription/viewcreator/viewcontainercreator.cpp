/*
 * Creates empty view containers and carries their background colour between attribute text and the
 * live object. Both apply and getAttributeValue first check the class of the view and return false
 * for one that is not a container.
 */
#include "viewcontainercreator.h"
#include "../../lib/cviewcontainer.h"

namespace VSTGUI
{
namespace UIViewCreator
{

ViewContainerCreator::ViewContainerCreator ()
    : TableCreator ("CViewContainer", "CView", {{"background-color", IViewCreator::kColorType}})
{
}

CView* ViewContainerCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new CViewContainer (CRect ());
}

bool ViewContainerCreator::apply (CView* view, const UIAttributes& attributes,
                                  const IUIDescription* description) const
{
	auto* container = dynamic_cast<CViewContainer*> (view);
	if (!container)
		return false;
	AttributeReader r (attributes, description);
	// An absent attribute leaves the present colour alone, and one that cannot be resolved makes
	// apply return false.
	r.ifColor ("background-color", [&] (const CColor& c) { container->setBackgroundColor (c); });
	return r.ok ();
}

bool ViewContainerCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                              const IUIDescription* description) const
{
	auto* container = dynamic_cast<CViewContainer*> (view);
	if (!container || name != "background-color")
		return false;
	// Gives the colour's name when the description knows one, otherwise the colour's own text
	// form.
	value = colorToString (container->getBackgroundColor (), description);
	return true;
}

} // namespace UIViewCreator
} // namespace VSTGUI
