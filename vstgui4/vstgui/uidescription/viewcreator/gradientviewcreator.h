#pragma once

#include "viewcreators.h"

namespace VSTGUI
{
namespace UIViewCreator
{

/** "CGradientView": panels with rounded corners, a gradient and a frame. */
struct GradientViewCreator : TableCreator
{
	GradientViewCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
};

} // namespace UIViewCreator
} // namespace VSTGUI
