#pragma once

#include "ccontrol.h"

namespace VSTGUI
{

/** Switches between min and max at each click; the bitmap holds the off
    picture above the on picture. */
class COnOffButton : public CControl
{
public:
	COnOffButton (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	              CBitmap* background = nullptr, int32_t style = 0);

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	int32_t getStyle () const { return style; }
	/** A toggle button, pressed while on; its default action presses it. */
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override;
	bool doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text) override;

private:
	void toggle ();
	int32_t style;
};

} // namespace VSTGUI
