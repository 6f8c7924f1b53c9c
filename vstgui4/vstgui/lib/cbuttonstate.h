/*
 * Packs mouse buttons, modifier keys and event flags into one integer, one bit each, and gives the
 * codes with which mouse handlers answer. CButtonState wraps that integer, and its queries mask
 * out the group of bits they ask about.
 */
#pragma once

#include "vstguibase.h"

namespace VSTGUI
{

enum CButton
{
	kLButton = 1 << 1,
	kMButton = 1 << 2,
	kRButton = 1 << 3,
	kShift = 1 << 4,
	kControl = 1 << 5,
	kAlt = 1 << 6,
	kApple = 1 << 7,
	kButton4 = 1 << 8,
	kButton5 = 1 << 9,
	kDoubleClick = 1 << 10,
	kMouseWheelInverted = 1 << 11,

	/** Held while dragging or turning the wheel: fine adjustment. */
	kZoomModifier = kShift,
	/** Held while clicking: return to the default value. */
	kDefaultValueModifier = kControl,
};

class CButtonState
{
public:
	constexpr CButtonState (int32_t state = 0) : state (state) {}
	int32_t getButtonState () const { return state & (kLButton | kMButton | kRButton | kButton4 | kButton5); }
	int32_t getModifierState () const { return state & (kShift | kControl | kAlt | kApple); }
	// Compares the whole button group, so it holds only when left is the sole button down. Left
	// with shift is 2 + 16 = 18, masked to 2: true. Left with right is 2 + 8 = 10: false.
	bool isLeftButton () const { return getButtonState () == kLButton; }
	bool isRightButton () const { return getButtonState () == kRButton; }
	bool isDoubleClick () const { return (state & kDoubleClick) != 0; }
	int32_t operator() () const { return state; }
	CButtonState& operator= (int32_t s)
	{
		state = s;
		return *this;
	}
	int32_t operator& (int32_t s) const { return state & s; }
	int32_t operator| (int32_t s) const { return state | s; }
	bool operator== (const CButtonState& b) const { return state == b.state; }
	bool operator!= (const CButtonState& b) const { return state != b.state; }

private:
	int32_t state;
};

enum CMouseEventResult
{
	// Being zero, this is also what a zero-initialised result means.
	kMouseEventNotImplemented = 0,
	kMouseEventHandled,
	kMouseEventNotHandled,
	kMouseDownEventHandledButDontNeedMovedOrUpEvents,
	kMouseMoveEventHandledButDontNeedMoreEvents,
};

enum CMouseWheelAxis
{
	kMouseWheelAxisX = 0,
	kMouseWheelAxisY
};

} // namespace VSTGUI
