#include "cslider.h"
#include "../cdrawcontext.h"
#include "../cframe.h"
#include "../cvstguitimer.h"
#include "ctextedit.h"
#include <cmath>

namespace VSTGUI
{

namespace
{
CSliderBase::Mode gGlobalMode = CSliderBase::kNQFreeClickMode;
// How far a ramp moves the value per timer tick, and how often it ticks.
constexpr float kRampStep = 0.04f;
constexpr uint32_t kRampIntervalMs = 16;
} // namespace

//------------------------------------------------------------------------
CSliderBase::CSliderBase (const CRect& size, IControlListener* listener, int32_t tag)
    : CControl (size, listener, tag)
{
	setWantsFocus (true);
}

CSliderBase::CSliderBase (const CSliderBase& other)
    : CControl (other), CMouseWheelEditingSupport (), style (other.style), sliderMode (other.sliderMode),
      offsetHandle (other.offsetHandle), handleWidth (other.handleWidth), handleHeight (other.handleHeight),
      handleRange (other.handleRange), zoomFactor (other.zoomFactor)
{
}

CSliderBase::~CSliderBase () noexcept
{
	if (rampTimer)
		rampTimer->stop ();
}

CSliderBase::Mode CSliderBase::getEffectiveSliderMode () const
{
	return sliderMode == kUseGlobal ? gGlobalMode : sliderMode;
}

void CSliderBase::setGlobalMode (Mode mode)
{
	if (mode == kUseGlobal)
	{
		vstgui_assert (false, "do not set the global mode to use global");
		return;
	}
	gGlobalMode = mode;
}

CSliderBase::Mode CSliderBase::getGlobalMode ()
{
	return gGlobalMode;
}

void CSliderBase::setStyle (int32_t newStyle)
{
	style = newStyle;
	updateHandleRange ();
	setDirty (true);
}

bool CSliderBase::isInverseStyle () const
{
	return isStyleHorizontal () ? (style & kRight) != 0 : (style & kBottom) != 0;
}

void CSliderBase::setOffsetHandle (const CPoint& offset)
{
	offsetHandle = offset;
	updateHandleRange ();
}

void CSliderBase::setHandleSize (CCoord width, CCoord height)
{
	handleWidth = width;
	handleHeight = height;
	updateHandleRange ();
}

void CSliderBase::setViewSize (const CRect& rect, bool doInvalid)
{
	CControl::setViewSize (rect, doInvalid);
	updateHandleRange ();
}

void CSliderBase::updateHandleRange ()
{
	handleRange = isStyleHorizontal () ? getWidth () - handleWidth - 2 * offsetHandle.x
	                                   : getHeight () - handleHeight - 2 * offsetHandle.y;
	if (handleRange < 0)
		handleRange = 0;
}

CRect CSliderBase::calculateHandleRect (float normValue) const
{
	const bool horizontal = isStyleHorizontal ();
	const CCoord base = horizontal ? size.left + offsetHandle.x : size.top + offsetHandle.y;
	const float p = isInverseStyle () ? 1.f - normValue : normValue;
	// The handle sits on whole units; the press test below uses the same edge.
	const CCoord edge = base + std::trunc (p * handleRange);
	CRect r;
	if (horizontal)
	{
		r.left = edge;
		r.top = size.top + offsetHandle.y;
	}
	else
	{
		r.left = size.left + offsetHandle.x;
		r.top = edge;
	}
	r.right = r.left + handleWidth;
	r.bottom = r.top + handleHeight;
	return r;
}

CCoord CSliderBase::calculateDelta (const CPoint& where, CRect* handleRect) const
{
	const bool horizontal = isStyleHorizontal ();
	const Mode mode = getEffectiveSliderMode ();
	const float base =
	    static_cast<float> (horizontal ? size.left + offsetHandle.x : size.top + offsetHandle.y);
	const float length = static_cast<float> (horizontal ? handleWidth : handleHeight);
	// Jumping puts the handle's middle (less one unit) under the pointer.
	const float jumpDelta = base + length / 2.f - 1.f;
	if (mode == kFreeClickMode)
		return jumpDelta;

	const CRect rect = calculateHandleRect (getValueNormalized ());
	if (handleRect)
		*handleRect = rect;
	const float edge = static_cast<float> (horizontal ? rect.left : rect.top);
	const float pointer = static_cast<float> (horizontal ? where.x : where.y);
	const float grabDelta = base + (pointer - edge);
	if (mode == kNQFreeClickMode)
		return rect.pointInside (where) ? grabDelta : jumpDelta;
	return grabDelta;
}

float CSliderBase::calculateNewValue (const CPoint& where) const
{
	if (handleRange <= 0)
		return getValueNormalized ();
	const CCoord coord = isStyleHorizontal () ? where.x : where.y;
	float normValue = static_cast<float> ((coord - delta) / handleRange);
	if (isInverseStyle ())
		normValue = 1.f - normValue;
	return normValue;
}

CMouseEventResult CSliderBase::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;

	invalidMouseWheelEditTimer (this);

	const Mode mode = getEffectiveSliderMode ();
	CRect handleRect;
	delta = calculateDelta (where, mode != kFreeClickMode ? &handleRect : nullptr);
	const bool onHandle = handleRect.pointInside (where);
	if (mode == kTouchMode && !onHandle)
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;

	oldVal = getMin () - 1.f;
	oldButton = buttons;

	const bool defaultGestureHere = (mode == kTouchMode || mode == kRelativeTouchMode) ? onHandle : true;
	if (defaultGestureHere && checkDefaultValue (buttons))
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;

	if (mode == kRampMode && !onHandle)
	{
		rampTarget = where;
		rampTimer = owned (new CVSTGUITimer ([this] (CVSTGUITimer*) { doRamping (); }, kRampIntervalMs));
	}

	startVal = getValue ();
	beginEdit ();
	mouseStartPoint = where;
	if ((buttons & kZoomModifier) || rampTimer)
		return kMouseEventHandled;
	return onMouseMoved (where, buttons);
}

CMouseEventResult CSliderBase::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	if (!(buttons & kLButton))
		return kMouseEventHandled;
	if (rampTimer)
	{
		rampTarget = where;
		return kMouseEventHandled;
	}

	const float current = getValueNormalized ();
	if (oldVal == getMin () - 1.f)
		oldVal = current;
	if (oldButton != buttons)
	{
		if (buttons & kZoomModifier)
			oldVal = current;
		else
			delta = calculateDelta (where);
		oldButton = buttons;
	}
	else if (!(buttons & kZoomModifier))
		oldVal = current;

	float normValue = calculateNewValue (where);
	if (buttons & kZoomModifier)
		normValue = oldVal + ((normValue - oldVal) / zoomFactor);
	const float before = value;
	setValueNormalized (normValue);
	if (value != before)
	{
		valueChanged ();
		invalid ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CSliderBase::onMouseUp (CPoint&, const CButtonState&)
{
	if (rampTimer)
	{
		rampTimer->stop ();
		rampTimer = nullptr;
	}
	oldButton = 0;
	if (isEditing ())
		endEdit ();
	return kMouseEventHandled;
}

CMouseEventResult CSliderBase::onMouseCancel ()
{
	if (rampTimer)
	{
		rampTimer->stop ();
		rampTimer = nullptr;
	}
	if (isEditing ())
	{
		const float before = value;
		setValue (startVal);
		if (value != before)
		{
			valueChanged ();
			invalid ();
		}
		oldButton = 0;
		endEdit ();
	}
	return kMouseEventHandled;
}

void CSliderBase::doRamping ()
{
	const CCoord saved = delta;
	const bool horizontal = isStyleHorizontal ();
	delta = (horizontal ? size.left + offsetHandle.x : size.top + offsetHandle.y) +
	        (horizontal ? handleWidth : handleHeight) / 2. - 1.;
	const float target = std::min (1.f, std::max (0.f, calculateNewValue (rampTarget)));
	delta = saved;
	const float current = getValueNormalized ();
	const float step = std::min (kRampStep, std::abs (target - current));
	if (step == 0.f)
		return;
	const float before = value;
	setValueNormalized (current + (target > current ? step : -step));
	if (value != before)
	{
		valueChanged ();
		invalid ();
	}
}

bool CSliderBase::onWheel (const CPoint&, const CMouseWheelAxis& axis, const float& distance,
                           const CButtonState& buttons)
{
	if (!getMouseEnabled ())
		return false;
	float d = distance;
	if (isStyleHorizontal () && axis == kMouseWheelAxisX)
		d = -d;
	if (buttons & kMouseWheelInverted)
		d = -d;
	float normValue = getValueNormalized ();
	normValue += (buttons & kZoomModifier) ? 0.1f * d * getWheelInc () : d * getWheelInc ();
	const float before = value;
	setValueNormalized (normValue);
	if (value != before)
	{
		invalid ();
		onMouseWheelEditing (this);
		valueChanged ();
	}
	return true;
}

int32_t CSliderBase::onKeyDown (VstKeyCode& keyCode)
{
	// Arrows step (Shift: finer), Page Up/Down by ten steps, Home/End to the
	// ends; each key is one edit.
	const float step = (keyCode.modifier & MODIFIER_SHIFT) ? 0.1f * getWheelInc () : getWheelInc ();
	float target = getValueNormalized ();
	switch (keyCode.virt)
	{
		case VKEY_UP:
		case VKEY_RIGHT:
			target += step;
			break;
		case VKEY_DOWN:
		case VKEY_LEFT:
			target -= step;
			break;
		case VKEY_PAGEUP:
			target += 10.f * step;
			break;
		case VKEY_PAGEDOWN:
		case VKEY_NEXT: // Page Down, as X11 names it
			target -= 10.f * step;
			break;
		case VKEY_HOME:
			target = 0.f;
			break;
		case VKEY_END:
			target = 1.f;
			break;
		case 0:
			return typeIntoValueField (keyCode);
		default:
			return -1;
	}
	if (keyCode.modifier & ~MODIFIER_SHIFT)
		return -1;
	beginEdit ();
	const float before = value;
	setValueNormalized (target);
	if (value != before)
	{
		valueChanged ();
		invalid ();
	}
	endEdit ();
	return 1;
}

int32_t CSliderBase::typeIntoValueField (VstKeyCode& keyCode)
{
	// Typing on a fader types its value: the keyboard goes to the value field
	// bound to the same tag, which takes the character as its first.
	CFrame* frame = getFrame ();
	if (!frame || tag < 0 || keyCode.character <= 0x20 ||
	    (keyCode.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND)))
		return -1;
	CTextEdit* field = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (auto* edit = dynamic_cast<CTextEdit*> (v);
		                 edit && !field && edit->getTag () == tag && edit->isVisible ())
			             field = edit;
	             });
	if (!field)
		return -1;
	frame->setFocusView (field);
	return field->onKeyDown (keyCode);
}

bool CSliderBase::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	if (part != 0)
		return false;
	describeControl (AccessibleRole::kSlider, info);
	info.value = getValueText ();
	info.description = getValueText (getMin ()) + " to " + getValueText (getMax ());
	return true;
}

bool CSliderBase::removed (CView* parent)
{
	if (rampTimer)
	{
		rampTimer->stop ();
		rampTimer = nullptr;
	}
	invalidMouseWheelEditTimer (this);
	return CControl::removed (parent);
}

//------------------------------------------------------------------------
CSlider::CSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                  int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                  const int32_t style)
    : CSliderBase (size, listener, tag), backgroundOffset (offset)
{
	if (background)
		setBackground (background);
	setHandle (handle);
	setStyle (style);
	if (style & kHorizontal)
		setOffsetHandle (CPoint (iMinPos - size.left, 0));
	else
		setOffsetHandle (CPoint (0, iMinPos - size.top));
	(void)iMaxPos;
}

CSlider::CSlider (const CRect& size, IControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                  int32_t, CBitmap* handle, CBitmap* background, const CPoint& offset, const int32_t style)
    : CSliderBase (size, listener, tag), backgroundOffset (offset)
{
	if (background)
		setBackground (background);
	setHandle (handle);
	setStyle (style);
	setOffsetHandle (offsetHandle);
}

CSlider::CSlider (const CSlider& other) = default;

void CSlider::setHandle (CBitmap* bitmap)
{
	handle = bitmap;
	if (handle)
		setHandleSize (handle->getWidth (), handle->getHeight ());
	setDirty (true);
}

void CSlider::draw (CDrawContext* context)
{
	if (getBackground ())
		context->drawBitmap (getBackground (), size, backgroundOffset, getAlphaValue ());

	const float normValue = getValueNormalized ();
	if (drawStyle & kDrawBack)
	{
		context->setFillColor (backColor);
		context->drawRect (size, kDrawFilled);
	}
	if (drawStyle & kDrawValue)
	{
		// From the minimum end (or the middle) to the middle of the handle.
		const CRect handleRect = calculateHandleRect (normValue);
		CRect r = size;
		const bool fromCenter = (drawStyle & kDrawValueFromCenter) != 0;
		if (isStyleHorizontal ())
		{
			const CCoord mid = handleRect.left + handleWidth / 2.;
			const CCoord origin =
			    fromCenter ? size.left + getWidth () / 2. : (isInverseStyle () ? size.right : size.left);
			r.left = std::min (origin, mid);
			r.right = std::max (origin, mid);
		}
		else
		{
			const CCoord mid = handleRect.top + handleHeight / 2.;
			const CCoord origin =
			    fromCenter ? size.top + getHeight () / 2. : (isInverseStyle () ? size.bottom : size.top);
			r.top = std::min (origin, mid);
			r.bottom = std::max (origin, mid);
		}
		context->setFillColor (valueColor);
		context->drawRect (r, kDrawFilled);
	}
	if (drawStyle & kDrawFrame)
	{
		context->setLineWidth (frameWidth);
		context->setFrameColor (frameColor);
		context->drawRect (size, kDrawStroked);
	}
	if (handle)
		context->drawBitmap (handle, calculateHandleRect (normValue), CPoint (0, 0), getAlphaValue ());
	setDirty (false);
}

//------------------------------------------------------------------------
CVerticalSlider::CVerticalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                                  int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                  const int32_t style)
    : CSlider (size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kVertical)
{
}

CHorizontalSlider::CHorizontalSlider (const CRect& size, IControlListener* listener, int32_t tag,
                                      int32_t iMinPos, int32_t iMaxPos, CBitmap* handle, CBitmap* background,
                                      const CPoint& offset, const int32_t style)
    : CSlider (size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kHorizontal)
{
}

} // namespace VSTGUI
