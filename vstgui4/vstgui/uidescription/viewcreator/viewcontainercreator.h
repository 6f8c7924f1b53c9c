/*
 * Declares the creator for plain containers, which adds one colour attribute to those of "CView"
 * and overrides creation, applying and reading back; the attribute table itself is kept by
 * TableCreator.
 */
#pragma once

#include "viewcreators.h"

namespace VSTGUI
{
namespace UIViewCreator
{

/** "CViewContainer": a background colour. */
struct ViewContainerCreator : TableCreator
{
	ViewContainerCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
};

} // namespace UIViewCreator
} // namespace VSTGUI
