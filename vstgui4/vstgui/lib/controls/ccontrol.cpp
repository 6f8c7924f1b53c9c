/*
 * Keeps a control's value inside its range and reports edits to listeners, the frame's editor and
 * assistive technology. setValue stores the value and raises the accessibility event; telling the
 * listeners is a separate call to valueChanged, placed between beginEdit and endEdit. A counter
 * lets these gestures nest, so just the outermost pair is reported. The wheel helper at the end
 * uses the same pair to hold one gesture open over many wheel steps, until its timer runs out.
 */
#include "ccontrol.h"
#include "../cframe.h"
#include "../cvstguitimer.h"
#include <cmath>
#include <cstdio>

namespace VSTGUI
{

CControl::CControl (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
    : CView (size), listener (listener), tag (tag)
{
	if (background)
		setBackground (background);
}

// The text functions are not taken over, so a copy reads in per cent until it is given its own.
CControl::CControl (const CControl& other)
    : CView (other), listener (other.listener), tag (other.tag), value (other.value),
      oldValue (other.oldValue), vmin (other.vmin), vmax (other.vmax), defaultValue (other.defaultValue),
      wheelInc (other.wheelInc)
{
}

CControl::~CControl () noexcept = default;

void CControl::setValue (float val)
{
	// A value that is not a number never enters a control.
	if (std::isnan (val))
		return;
	const float before = value;
	// The upper bound is applied last, so if min is above max the result is max.
	value = std::min (vmax, std::max (vmin, val));
	if (value != before)
		accessibleChanged (AccessibleEvent::kValue);
}

void CControl::setValueNormalized (float val)
{
	// Tested before the clamp, which would turn a NaN into 0 and so move the value to the minimum.
	if (std::isnan (val))
		return;
	val = std::min (1.f, std::max (0.f, val));
	// With a range of 2 to 10, 0.25 gives 2 + 0.25 * 8 = 4.
	setValue (getRange () == 0.f ? vmin : vmin + val * getRange ());
}

float CControl::getValueNormalized () const
{
	if (getRange () == 0.f)
		return 0.f;
	return (value - vmin) / getRange ();
}

void CControl::bounceValue ()
{
	// setMin and setMax do not clamp, so this brings the value back after a range change; unlike
	// setValue it raises no accessibility event.
	value = std::min (vmax, std::max (vmin, value));
}

void CControl::setTag (int32_t val)
{
	// Listeners still read the old tag in this round and the new one in the next, so one that
	// files controls by tag can move its entry.
	forEachListener ([this] (IControlListener* l) { l->controlTagWillChange (this); });
	tag = val;
	forEachListener ([this] (IControlListener* l) { l->controlTagDidChange (this); });
}

void CControl::registerControlListener (IControlListener* l)
{
	if (l && std::find (subListeners.begin (), subListeners.end (), l) == subListeners.end ())
		subListeners.push_back (l);
}

void CControl::unregisterControlListener (IControlListener* l)
{
	subListeners.erase (std::remove (subListeners.begin (), subListeners.end (), l), subListeners.end ());
}

void CControl::beginEdit ()
{
	if (++editing == 1)
	{
		forEachListener ([this] (IControlListener* l) { l->controlBeginEdit (this); });
		if (auto* frame = getFrame ())
			if (auto* editor = frame->getEditor ())
				editor->beginEdit (tag);
	}
}

void CControl::endEdit ()
{
	// An end without a begin is ignored, which keeps the count from going negative.
	if (editing == 0)
		return;
	if (--editing == 0)
	{
		forEachListener ([this] (IControlListener* l) { l->controlEndEdit (this); });
		if (auto* frame = getFrame ())
			if (auto* editor = frame->getEditor ())
				editor->endEdit (tag);
	}
}

void CControl::valueChanged ()
{
	forEachListener ([this] (IControlListener* l) { l->valueChanged (this); });
}

bool CControl::checkDefaultValue (CButtonState button)
{
	// The modifiers must match exactly; an additional one held down means no reset.
	if (!button.isLeftButton () || button.getModifierState () != kDefaultValueModifier)
		return false;
	const float old = value;
	beginEdit ();
	setValue (defaultValue);
	if (value != old)
	{
		valueChanged ();
		invalid ();
	}
	endEdit ();
	// True even when the value already was the default: the gesture was recognised, though
	// valueChanged was not sent.
	return true;
}

bool CControl::isDirty () const
{
	// A value that differs from the one noted at the last setDirty (false) counts as dirty without
	// further calls. A new control holds 0 against a noted 1, so it starts dirty.
	return oldValue != value || CView::isDirty ();
}

void CControl::setDirty (bool val)
{
	CView::setDirty (val);
	if (!val)
		oldValue = value;
}

bool CControl::removed (CView* parent)
{
	// A gesture still open when the view goes is closed, so the host never
	// waits for an end that will not come.
	while (editing > 0)
		endEdit ();
	return CView::removed (parent);
}

void CControl::setAccessibleTextFunctions (ValueToTextFunction toText, TextToValueFunction fromText)
{
	valueToText = std::move (toText);
	textToValue = std::move (fromText);
}

std::string CControl::getValueText () const
{
	return getValueText (value);
}

std::string CControl::getValueText (float v) const
{
	if (valueToText)
		return valueToText (v);
	char text[32];
	// In a range of 0 to 10, 2.5 reads "25 %"; an empty range reads "0 %" instead of dividing by
	// zero.
	std::snprintf (text, sizeof (text), "%.0f %%", getRange () == 0.f ? 0. : (v - vmin) / getRange () * 100.);
	return text;
}

bool CControl::setValueFromText (const std::string& text)
{
	// Starts from the current value, so a function that reports success without writing a result
	// leaves it as it was.
	float newValue = value;
	if (!textToValue || !textToValue (text, newValue) || std::isnan (newValue))
		return false;
	beginEdit ();
	setValue (newValue);
	valueChanged ();
	endEdit ();
	invalid ();
	return true;
}

bool CControl::doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text)
{
	if (part == 0 && action == AccessibleAction::kSetValue)
		return setValueFromText (text);
	return CView::doAccessibleAction (part, action, text);
}

void CControl::describeControl (AccessibleRole role, AccessibleInfo& info) const
{
	info.role = role;
	info.name = getAccessibleName ();
	if (getWantsFocus ())
		info.state |= AccessibleState::kFocusable;
	if (getFrame () && getFrame ()->getFocusView () == this)
		info.state |= AccessibleState::kFocused;
}

CMouseWheelEditingSupport::~CMouseWheelEditingSupport () noexcept
{
	// The timer's callback captures this object, so it must not fire once the object is gone.
	if (wheelEditTimer)
		wheelEditTimer->stop ();
}

void CMouseWheelEditingSupport::onMouseWheelEditing (CControl* control)
{
	if (!wheelEditTimer)
	{
		control->beginEdit ();
		wheelEditControl = control;
		wheelEditTimer = owned (new CVSTGUITimer (
		    [this] (CVSTGUITimer*) { invalidMouseWheelEditTimer (wheelEditControl); }, 500));
	}
	else
	{
		// Each further step restarts the wait, so the gesture ends 500 ms after the last one.
		wheelEditTimer->stop ();
		wheelEditTimer->start ();
	}
}

void CMouseWheelEditingSupport::invalidMouseWheelEditTimer (CControl* control)
{
	if (!wheelEditTimer)
		return;
	// This can run inside the timer's own callback; the local reference keeps the timer and its
	// function alive until the method returns.
	auto timer = wheelEditTimer;
	timer->stop ();
	// Cleared before endEdit, so a listener that gets back here finds no timer and the gesture is
	// not ended twice.
	wheelEditTimer = nullptr;
	wheelEditControl = nullptr;
	if (control)
		control->endEdit ();
}

} // namespace VSTGUI
