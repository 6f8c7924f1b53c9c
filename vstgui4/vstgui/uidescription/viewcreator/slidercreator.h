#pragma once

#include "../../lib/controls/cslider.h"
#include "viewcreators.h"

namespace VSTGUI
{
namespace UIViewCreator
{

/** What every slider reads: mouse mode, orientation, handle placement, fine-adjust factor. */
struct SliderBaseCreator : TableCreator
{
	/** The "mode" names, in the order of CSliderBase::Mode. */
	static const std::string kModeNames[6];

	SliderBaseCreator (const char* viewName, const char* baseName, std::vector<AttributeDef> more);
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
	bool getPossibleListValues (const std::string& name, ConstStringPtrList& values) const override;
};

/** "CSlider": handle and background bitmaps, drawing style and colours. */
struct SliderCreator : SliderBaseCreator
{
	SliderCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
};

} // namespace UIViewCreator
} // namespace VSTGUI
