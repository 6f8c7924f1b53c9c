#pragma once

#include "../lib/controls/icontrollistener.h"
#include "uiattributes.h"

namespace VSTGUI
{

class CView;
class IUIDescription;

/** What a UI description asks of the code it builds views for. */
class IController : public IControlListener
{
public:
	virtual int32_t getTagForName (UTF8StringPtr /*name*/, int32_t registeredTag) const
	{
		return registeredTag;
	}
	virtual IControlListener* getControlListener (UTF8StringPtr /*controlTagName*/) { return this; }
	virtual CView* createView (const UIAttributes& /*attributes*/, const IUIDescription* /*description*/)
	{
		return nullptr;
	}
	/** Called for each view after it and its children were made; may return another view. */
	virtual CView* verifyView (CView* view, const UIAttributes& /*attributes*/,
	                           const IUIDescription* /*description*/)
	{
		return view;
	}
	/** A controller for the part of the tree below a view that names it. */
	virtual IController* createSubController (UTF8StringPtr /*name*/, const IUIDescription* /*description*/)
	{
		return nullptr;
	}
};

} // namespace VSTGUI
