//------------------------------------------------------------------------
// Sliders: a handle moving along a track, horizontally or vertically, with
// the mouse modes that decide what a press does.
//------------------------------------------------------------------------
#pragma once

#include "ccontrol.h"

namespace VSTGUI
{

class CVSTGUITimer;

enum CSliderStyle
{
	kLeft = 1 << 1,
	kRight = 1 << 2,
	kTop = 1 << 3,
	kBottom = 1 << 4,
	kHorizontal = 1 << 5,
	kVertical = 1 << 6,
};

class CSliderBase : public CControl, protected CMouseWheelEditingSupport
{
public:
	/** Order and values are those of the "mode" names of UI descriptions. */
	enum Mode
	{
		kTouchMode,
		kRelativeTouchMode,
		kFreeClickMode,
		kNQFreeClickMode,
		kRampMode,
		kUseGlobal
	};

	CSliderBase (const CRect& size, IControlListener* listener, int32_t tag);
	CSliderBase (const CSliderBase& other);

	void setSliderMode (Mode mode) { sliderMode = mode; }
	Mode getSliderMode () const { return sliderMode; }
	/** The slider's own mode, or the global one when it has none. */
	Mode getEffectiveSliderMode () const;
	static void setGlobalMode (Mode mode);
	static Mode getGlobalMode ();

	void setStyle (int32_t style);
	int32_t getStyle () const { return style; }
	bool isStyleHorizontal () const { return (style & kHorizontal) != 0; }
	/** The minimum lies at the right (horizontal) or bottom (vertical) end. */
	bool isInverseStyle () const;

	void setOffsetHandle (const CPoint& offset);
	const CPoint& getOffsetHandle () const { return offsetHandle; }
	void setHandleSize (CCoord width, CCoord height);
	CPoint getHandleSize () const { return {handleWidth, handleHeight}; }
	/** How far the handle's leading edge travels from minimum to maximum. */
	CCoord getHandleRange () const { return handleRange; }
	void setZoomFactor (float f) { zoomFactor = f; }
	float getZoomFactor () const { return zoomFactor; }

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseCancel () override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	/** A slider named by its parameter, its value and range as the parameter shows them. */
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override;
	void setViewSize (const CRect& rect, bool invalid = true) override;
	bool removed (CView* parent) override;

	/** The grab value for a press at where; fills handleRect (if given) with the
	    handle of the current value. */
	CCoord calculateDelta (const CPoint& where, CRect* handleRect = nullptr) const;
	/** The handle's rectangle at the current value. */
	CRect calculateHandleRect (float normValue) const;

protected:
	/** A character typed on the slider goes to its value field. */
	int32_t typeIntoValueField (VstKeyCode& keyCode);

	~CSliderBase () noexcept override;
	float calculateNewValue (const CPoint& where) const;
	void updateHandleRange ();
	void doRamping ();

	int32_t style{kLeft | kHorizontal};
	Mode sliderMode{kUseGlobal};
	CPoint offsetHandle;
	CCoord handleWidth{1.};
	CCoord handleHeight{1.};
	CCoord handleRange{0.};
	float zoomFactor{10.f};

	// state of a drag
	CCoord delta{0.};
	float oldVal{0.f};
	float startVal{0.f};
	CButtonState oldButton;
	CPoint mouseStartPoint;
	CPoint rampTarget;
	SharedPointer<CVSTGUITimer> rampTimer;
};

/** A slider drawn from an optional background bitmap, colours, and a handle bitmap. */
class CSlider : public CSliderBase
{
public:
	enum DrawStyle
	{
		kDrawFrame = 1 << 0,
		kDrawBack = 1 << 1,
		kDrawValue = 1 << 2,
		kDrawValueFromCenter = 1 << 3,
		kDrawInverted = 1 << 4
	};

	CSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
	         CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint (0, 0),
	         const int32_t style = kLeft | kHorizontal);
	CSlider (const CRect& size, IControlListener* listener, int32_t tag, const CPoint& offsetHandle,
	         int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint (0, 0),
	         const int32_t style = kLeft | kHorizontal);
	CSlider (const CSlider& other);

	void draw (CDrawContext* context) override;

	void setHandle (CBitmap* bitmap);
	CBitmap* getHandle () const { return handle; }
	void setBackgroundOffset (const CPoint& offset) { backgroundOffset = offset; }
	const CPoint& getBackgroundOffset () const { return backgroundOffset; }
	void setDrawStyle (int32_t s) { drawStyle = s; }
	int32_t getDrawStyle () const { return drawStyle; }
	void setFrameColor (const CColor& c) { frameColor = c; }
	const CColor& getFrameColor () const { return frameColor; }
	void setBackColor (const CColor& c) { backColor = c; }
	const CColor& getBackColor () const { return backColor; }
	void setValueColor (const CColor& c) { valueColor = c; }
	const CColor& getValueColor () const { return valueColor; }
	void setFrameWidth (CCoord w) { frameWidth = w; }
	CCoord getFrameWidth () const { return frameWidth; }

private:
	SharedPointer<CBitmap> handle;
	CPoint backgroundOffset;
	int32_t drawStyle{0};
	CColor frameColor{kGreyCColor};
	CColor backColor{kBlackCColor};
	CColor valueColor{kWhiteCColor};
	CCoord frameWidth{1.};
};

class CVerticalSlider : public CSlider
{
public:
	CVerticalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
	                 int32_t iMaxPos, CBitmap* handle, CBitmap* background,
	                 const CPoint& offset = CPoint (0, 0), const int32_t style = kBottom);
};

class CHorizontalSlider : public CSlider
{
public:
	CHorizontalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
	                   int32_t iMaxPos, CBitmap* handle, CBitmap* background,
	                   const CPoint& offset = CPoint (0, 0), const int32_t style = kLeft);
};

} // namespace VSTGUI
