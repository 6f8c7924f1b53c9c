/*
 * Builds views from attribute sets and reads the attributes back from them, using creators
 * registered by class name. The single instance fills its map while it is constructed and is
 * handed out as const, so its users can look up but not register. To build a view, the creator of
 * the class makes the object, then each creator in its base chain applies its own attributes. The
 * creator's pointer is stored on the finished view, and reading back starts from that pointer.
 */
#include "uiviewfactory.h"
#include "../lib/cview.h"
#include "viewcreator/viewcreators.h"
#include <algorithm>

namespace VSTGUI
{

namespace
{
// The creator that made a view, so that its attributes can be written back.
constexpr CViewAttributeID kViewCreatorAttribute = 0x63726561; // 'crea'
} // namespace

const UIViewFactory& UIViewFactory::instance ()
{
	static const UIViewFactory factory;
	return factory;
}

UIViewFactory::UIViewFactory ()
{
	UIViewCreator::registerStandardCreators (*this);
}

void UIViewFactory::registerCreator (const IViewCreator& creator)
{
	// Only the address is kept, so the creator must outlive the factory. A second creator with the
	// same name replaces the first.
	creators[creator.getViewName ()] = &creator;
}

const IViewCreator* UIViewFactory::getCreator (const std::string& className) const
{
	auto it = creators.find (className);
	return it == creators.end () ? nullptr : it->second;
}

// Follows the base names upwards, then reverses the list so that the base comes first:
// CParamDisplay stands before CTextLabel. A null or unregistered base name ends the walk, and the
// limit of 16 entries stops it if base names form a loop. An unknown class gives an empty list.
std::vector<const IViewCreator*> UIViewFactory::chain (const std::string& className) const
{
	std::vector<const IViewCreator*> result;
	for (const IViewCreator* c = getCreator (className); c && result.size () < 16;
	     c = c->getBaseViewName () ? getCreator (c->getBaseViewName ()) : nullptr)
		result.push_back (c);
	std::reverse (result.begin (), result.end ());
	return result;
}

CView* UIViewFactory::createView (const UIAttributes& attributes, const IUIDescription* description,
                                  std::string& error) const
{
	const std::string* className = attributes.getAttributeValue ("class");
	if (!className)
	{
		error = "a view without a class";
		return nullptr;
	}
	const IViewCreator* creator = getCreator (*className);
	if (!creator)
	{
		error = "unknown view class \"" + *className + "\"";
		return nullptr;
	}
	CView* view = creator->create (attributes, description);
	if (!view)
	{
		error = "view class \"" + *className + "\" cannot be created";
		return nullptr;
	}
	for (const IViewCreator* c : chain (*className))
	{
		if (!c->apply (view, attributes, description))
		{
			error = "a bad attribute value for a " + *className + " (" + c->getViewName () + " attributes)";
			// Gives up the new view, since the caller gets null and could not release it.
			view->forget ();
			return nullptr;
		}
	}
	view->setAttribute (kViewCreatorAttribute, creator);
	return view;
}

bool UIViewFactory::getAttributesForView (CView* view, const IUIDescription* description,
                                          UIAttributes& attributes) const
{
	const IViewCreator* creator = nullptr;
	// A view that did not come from createView has no stored creator and is refused before
	// attributes is touched.
	if (!view || !view->getAttribute (kViewCreatorAttribute, creator) || !creator)
		return false;
	attributes.setAttribute ("class", creator->getViewName ());
	for (const IViewCreator* c : chain (creator->getViewName ()))
	{
		StringList names;
		c->getAttributeNames (names);
		for (const auto& name : names)
		{
			std::string value;
			// Attributes for which the creator returns false are left out of the result.
			if (c->getAttributeValue (view, name, value, description))
				attributes.setAttribute (name, value);
		}
	}
	return true;
}

bool UIViewFactory::getAttributeNames (const std::string& className, StringList& names) const
{
	auto classes = chain (className);
	for (const IViewCreator* c : classes)
		c->getAttributeNames (names);
	return !classes.empty ();
}

} // namespace VSTGUI
