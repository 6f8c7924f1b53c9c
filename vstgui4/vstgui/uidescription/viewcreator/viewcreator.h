#pragma once

#include "viewcreators.h"

namespace VSTGUI
{
namespace UIViewCreator
{

/** "CView": place, size, background bitmap, transparency, mouse and focus. */
struct ViewCreator : TableCreator
{
	ViewCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
};

/** "CControl": tag, range, default and wheel step of every control. */
struct ControlCreator : TableCreator
{
	ControlCreator ();
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
};

} // namespace UIViewCreator
} // namespace VSTGUI
