#pragma once

#include "cparamdisplay.h"

namespace VSTGUI
{

/** A display of a fixed text. */
class CTextLabel : public CParamDisplay
{
public:
	CTextLabel (const CRect& size, UTF8StringPtr text = nullptr, CBitmap* background = nullptr,
	            const int32_t style = 0);
	CTextLabel (const CTextLabel& other) = default;

	virtual void setText (const UTF8String& text);
	const UTF8String& getText () const { return text; }
	/** Static text, unless empty, or the heading that names its group, or
	    the visible name of a control beside it. */
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override;

protected:
	std::string getDisplayText () const override { return text.getString (); }

	UTF8String text;
};

} // namespace VSTGUI
