/*
 * Implements a two-state button whose mouse, key and accessibility input all end in toggle, so
 * each way of pressing it produces the same complete edit gesture. On means that the value equals
 * the maximum exactly; draw, toggle and getAccessibleInfo share this test, and another value
 * counts as off.
 */
#include "cbuttons.h"
#include "../cdrawcontext.h"

namespace VSTGUI
{

COnOffButton::COnOffButton (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                            int32_t style)
    : CControl (size, listener, tag, background), style (style)
{
	setWantsFocus (true);
}

void COnOffButton::draw (CDrawContext* context)
{
	if (CBitmap* bitmap = getBackground ())
	{
		// The on picture is the lower half: with a bitmap 40 high the offset is 20 when on and 0
		// when off.
		const CCoord offset = value == getMax () ? bitmap->getHeight () / 2. : 0.;
		context->drawBitmap (bitmap, size, CPoint (0, offset), getAlphaValue ());
	}
	setDirty (false);
}

void COnOffButton::toggle ()
{
	beginEdit ();
	// A value between the two ends counts as off and goes to the maximum.
	setValue (value == getMax () ? getMin () : getMax ());
	invalid ();
	valueChanged ();
	endEdit ();
}

CMouseEventResult COnOffButton::onMouseDown (CPoint&, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	toggle ();
	// The press already did the whole edit, so nothing is left for a move or release.
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t COnOffButton::onKeyDown (VstKeyCode& keyCode)
{
	// Space may arrive as a virtual key or as a plain character; with a modifier held, neither it
	// nor Return toggles.
	if (keyCode.modifier == 0 && (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_SPACE ||
	                              (keyCode.virt == 0 && keyCode.character == ' ')))
	{
		toggle ();
		return 1;
	}
	return -1;
}

bool COnOffButton::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	if (part != 0)
		return false;
	describeControl (AccessibleRole::kToggleButton, info);
	if (value == getMax ())
		info.state |= AccessibleState::kChecked;
	info.defaultAction = "Press";
	return true;
}

bool COnOffButton::doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text)
{
	if (part == 0 && action == AccessibleAction::kDefault)
	{
		toggle ();
		return true;
	}
	return CControl::doAccessibleAction (part, action, text);
}

} // namespace VSTGUI
