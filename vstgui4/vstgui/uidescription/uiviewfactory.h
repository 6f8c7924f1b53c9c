#pragma once

#include "iviewcreator.h"
#include <map>

namespace VSTGUI
{

/** All view creators by class name; a class's attributes are applied base class first. */
class UIViewFactory
{
public:
	static const UIViewFactory& instance ();

	/** The view of attributes' "class"; null when the class is unknown or a value is bad
	    (why in error). */
	CView* createView (const UIAttributes& attributes, const IUIDescription* description,
	                   std::string& error) const;
	/** Writes back every attribute of the view's class chain. */
	bool getAttributesForView (CView* view, const IUIDescription* description,
	                           UIAttributes& attributes) const;
	const IViewCreator* getCreator (const std::string& className) const;
	/** Attribute names of a class and its bases. */
	bool getAttributeNames (const std::string& className, StringList& names) const;

	void registerCreator (const IViewCreator& creator);

private:
	UIViewFactory ();
	std::vector<const IViewCreator*> chain (const std::string& className) const;
	std::map<std::string, const IViewCreator*> creators;
};

} // namespace VSTGUI
