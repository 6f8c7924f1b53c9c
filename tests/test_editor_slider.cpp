// The slider's mouse modes, through real mouse events on sliders in a frame:
// where a press lands, what it does to the value, and which edits it reports.
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/cslider.h"
#include "vstgui/lib/cvstguitimer.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace VSTGUI;

namespace
{

/** Keeps what the slider tells its listener: "b" begin, "v" value change, "e" end. */
struct Recorder : IControlListener
{
	void valueChanged (CControl*) override { log += 'v'; }
	void controlBeginEdit (CControl*) override { log += 'b'; }
	void controlEndEdit (CControl*) override { log += 'e'; }
	std::string log;
};

enum class Axis
{
	kVerticalMinTop,
	kHorizontalMinLeft
};

/** A frame with one slider: vertical with the minimum at the top, handle 20 high
    and 100 of travel; or horizontal, handle 10 wide and 200 of travel. */
struct SliderHarness
{
	explicit SliderHarness (Axis axis, CSliderBase::Mode mode, float value, float defaultValue = 0.5f)
	{
		frame = new CFrame (CRect (0, 0, 400, 400), nullptr);
		const bool vertical = axis == Axis::kVerticalMinTop;
		const CRect size = vertical ? CRect (0, 0, 20, 120) : CRect (0, 0, 210, 10);
		slider = new CSlider (size, &recorder, 1, CPoint (0, 0), 0, nullptr, nullptr, CPoint (0, 0),
		                      vertical ? (kVertical | kTop) : (kHorizontal | kLeft));
		if (vertical)
			slider->setHandleSize (20, 20);
		else
			slider->setHandleSize (10, 10);
		slider->setSliderMode (mode);
		slider->setValue (value);
		slider->setDefaultValue (defaultValue);
		frame->addView (slider);
		frame->open (nullptr);
	}
	~SliderHarness () { frame->close (); }

	CMouseEventResult press (CPoint p, int32_t buttons = kLButton)
	{
		return frame->platformOnMouseDown (p, buttons);
	}
	void drag (CPoint p, int32_t buttons = kLButton) { frame->platformOnMouseMoved (p, buttons); }
	void release (CPoint p) { frame->platformOnMouseUp (p, kLButton); }

	CFrame* frame;
	CSlider* slider;
	Recorder recorder;
};

struct PressCase
{
	const char* name;
	Axis axis;
	CSliderBase::Mode mode;
	float start;
	CPoint press;
	int32_t buttons;
	float afterPress;
	std::optional<CPoint> dragTo;
	float afterDrag;
	const char* log; // the listener's record once the button is released
};

void PrintTo (const PressCase& c, std::ostream* os)
{
	*os << c.name;
}

constexpr auto V = Axis::kVerticalMinTop;
constexpr auto H = Axis::kHorizontalMinLeft;
constexpr int32_t L = kLButton;

const PressCase kPressCases[] = {
    // "NQ free click": on the handle the value stays and the handle follows at the grab distance.
    {"nq-on-handle-vertical",
     V,
     CSliderBase::kNQFreeClickMode,
     0.f,
     {10, 5},
     L,
     0.f,
     CPoint (10, 55),
     0.5f,
     "bve"},
    {"nq-on-handle-horizontal",
     H,
     CSliderBase::kNQFreeClickMode,
     0.5f,
     {104, 5},
     L,
     0.5f,
     CPoint (150, 300),
     0.73f,
     "bve"},
    // ... off the handle it jumps: the leading edge lands at pointer - length / 2 + 1.
    {"nq-off-handle-vertical",
     V,
     CSliderBase::kNQFreeClickMode,
     0.f,
     {10, 80},
     L,
     0.71f,
     std::nullopt,
     0.f,
     "bve"},
    {"nq-bottom-edge-is-off",
     V,
     CSliderBase::kNQFreeClickMode,
     0.f,
     {10, 20},
     L,
     0.11f,
     std::nullopt,
     0.f,
     "bve"},
    {"nq-right-edge-is-off",
     H,
     CSliderBase::kNQFreeClickMode,
     0.5f,
     {110, 5},
     L,
     0.53f,
     std::nullopt,
     0.f,
     "bve"},
    {"nq-on-handle-middle",
     V,
     CSliderBase::kNQFreeClickMode,
     0.5f,
     {10, 55},
     L,
     0.5f,
     std::nullopt,
     0.f,
     "be"},
    // The global mode is "NQ free click", so "use global" behaves the same.
    {"use-global-is-nq", V, CSliderBase::kUseGlobal, 0.5f, {10, 55}, L, 0.5f, CPoint (10, 65), 0.6f, "bve"},
    {"use-global-jumps-off-handle",
     V,
     CSliderBase::kUseGlobal,
     0.f,
     {10, 80},
     L,
     0.71f,
     std::nullopt,
     0.f,
     "bve"},
    // "free click" jumps even on the handle.
    {"free-click-on-handle-jumps",
     V,
     CSliderBase::kFreeClickMode,
     0.5f,
     {10, 55},
     L,
     0.46f,
     std::nullopt,
     0.f,
     "bve"},
    // "touch" ignores presses off the handle and drags on it.
    {"touch-off-handle-ignored",
     V,
     CSliderBase::kTouchMode,
     0.5f,
     {10, 90},
     L,
     0.5f,
     CPoint (10, 30),
     0.5f,
     ""},
    {"touch-on-handle-drags",
     V,
     CSliderBase::kTouchMode,
     0.5f,
     {10, 55},
     L,
     0.5f,
     CPoint (10, 65),
     0.6f,
     "bve"},
    // "relative touch" moves by the pointer's travel wherever the press lands.
    {"relative-touch-off-handle",
     V,
     CSliderBase::kRelativeTouchMode,
     0.5f,
     {10, 90},
     L,
     0.5f,
     CPoint (10, 100),
     0.6f,
     "bve"},
    // The default-value gesture (control-click): anywhere in "NQ free click" and "free click",
    // on the handle only in the touch modes.
    {"nq-default-off-handle",
     V,
     CSliderBase::kNQFreeClickMode,
     0.5f,
     {10, 90},
     L | kControl,
     0.2f,
     CPoint (10, 30),
     0.2f,
     "bve"},
    {"free-click-default",
     V,
     CSliderBase::kFreeClickMode,
     0.5f,
     {10, 90},
     L | kControl,
     0.2f,
     std::nullopt,
     0.f,
     "bve"},
    {"touch-default-off-handle-ignored",
     V,
     CSliderBase::kTouchMode,
     0.5f,
     {10, 90},
     L | kControl,
     0.5f,
     std::nullopt,
     0.f,
     ""},
    {"touch-default-on-handle",
     V,
     CSliderBase::kTouchMode,
     0.5f,
     {10, 55},
     L | kControl,
     0.2f,
     std::nullopt,
     0.f,
     "bve"},
    {"relative-touch-default-off-handle-drags",
     V,
     CSliderBase::kRelativeTouchMode,
     0.5f,
     {10, 90},
     L | kControl,
     0.5f,
     std::nullopt,
     0.f,
     "be"},
    // The zoom modifier: the press only grabs; the drag moves a tenth as far.
    {"nq-zoom-on-handle",
     V,
     CSliderBase::kNQFreeClickMode,
     0.5f,
     {10, 55},
     L | kShift,
     0.5f,
     CPoint (10, 75),
     0.52f,
     "bve"},
    // Not the left button: not handled.
    {"right-button-ignored",
     V,
     CSliderBase::kNQFreeClickMode,
     0.5f,
     {10, 90},
     kRButton,
     0.5f,
     std::nullopt,
     0.f,
     ""},
};

class SliderPress : public ::testing::TestWithParam<PressCase>
{
};

TEST_P (SliderPress, ValueAndEditsFollowTheMode)
{
	const PressCase& c = GetParam ();
	SliderHarness h (c.axis, c.mode, c.start, 0.2f);
	h.press (c.press, c.buttons);
	EXPECT_FLOAT_EQ (h.slider->getValue (), c.afterPress);
	if (c.dragTo)
	{
		h.drag (*c.dragTo, c.buttons);
		EXPECT_FLOAT_EQ (h.slider->getValue (), c.afterDrag);
	}
	h.release (c.dragTo.value_or (c.press));
	EXPECT_EQ (h.recorder.log, c.log);
	EXPECT_FALSE (h.slider->isEditing ());
}

INSTANTIATE_TEST_SUITE_P (Modes, SliderPress, ::testing::ValuesIn (kPressCases),
                          [] (const auto& info)
                          {
	                          std::string n = info.param.name;
	                          for (char& ch : n)
		                          if (ch == '-')
			                          ch = '_';
	                          return n;
                          });

TEST (Slider, GrabValueIsComputedInSinglePrecision)
{
	SliderHarness h (V, CSliderBase::kNQFreeClickMode, 0.3f);
	h.slider->setViewSize (CRect (0.1, 0.1, 20.1, 120.1));
	for (const CPoint p : {CPoint (10, 30.7), CPoint (10, 90.3)})
	{
		const CCoord delta = h.slider->calculateDelta (p);
		EXPECT_EQ (delta, static_cast<double> (static_cast<float> (delta))) << p.y;
	}
}

TEST (Slider, HitTestUsesTheHandleOfTheCurrentValueEvenWithoutARectangle)
{
	SliderHarness h (V, CSliderBase::kNQFreeClickMode, 0.5f);
	// On the handle (50 to 70): the grab keeps the distance; off it: the jump value.
	EXPECT_FLOAT_EQ (h.slider->calculateDelta (CPoint (10, 55)), 5.f);
	EXPECT_FLOAT_EQ (h.slider->calculateDelta (CPoint (10, 70)), 9.f);
	CRect handle;
	h.slider->calculateDelta (CPoint (10, 55), &handle);
	EXPECT_EQ (handle, CRect (0, 50, 20, 70));
}

TEST (Slider, RampMovesTowardsThePointerStepByStep)
{
	SliderHarness h (V, CSliderBase::kRampMode, 0.f);
	h.press (CPoint (10, 60));
	EXPECT_FLOAT_EQ (h.slider->getValue (), 0.f) << "a ramp does not jump";
	for (int i = 0; i < 100; ++i)
		CVSTGUITimer::fireAllPending ();
	EXPECT_NEAR (h.slider->getValue (), 0.51f, 1e-5f);
	h.release (CPoint (10, 60));
	EXPECT_EQ (h.recorder.log.front (), 'b');
	EXPECT_EQ (h.recorder.log.back (), 'e');
}

TEST (Slider, CancelRestoresTheValueAtThePress)
{
	SliderHarness h (V, CSliderBase::kNQFreeClickMode, 0.25f);
	h.press (CPoint (10, 80));
	h.drag (CPoint (10, 100));
	EXPECT_NE (h.slider->getValue (), 0.25f);
	h.frame->platformOnMouseCancel ();
	EXPECT_FLOAT_EQ (h.slider->getValue (), 0.25f);
	EXPECT_EQ (h.recorder.log.back (), 'e');
	EXPECT_FALSE (h.slider->isEditing ());
}

TEST (Slider, WheelAndArrowKeysStepWithFineStepsUnderTheZoomModifier)
{
	SliderHarness h (V, CSliderBase::kNQFreeClickMode, 0.5f);
	h.slider->setWheelInc (0.1f);
	h.frame->platformOnMouseWheel (CPoint (10, 60), kMouseWheelAxisY, 1.f, 0);
	EXPECT_FLOAT_EQ (h.slider->getValue (), 0.6f);
	h.frame->platformOnMouseWheel (CPoint (10, 60), kMouseWheelAxisY, -1.f, kShift);
	EXPECT_FLOAT_EQ (h.slider->getValue (), 0.59f);
	EXPECT_EQ (h.recorder.log, "bvv") << "one gesture for the turns of the wheel";
	CVSTGUITimer::fireAllPending ();
	EXPECT_EQ (h.recorder.log, "bvve") << "ended after a pause";

	h.recorder.log.clear ();
	h.frame->setFocusView (h.slider);
	VstKeyCode up{0, VKEY_UP, 0};
	VstKeyCode fineDown{0, VKEY_DOWN, MODIFIER_SHIFT};
	EXPECT_TRUE (h.frame->platformOnKeyDown (up));
	EXPECT_FLOAT_EQ (h.slider->getValue (), 0.69f);
	EXPECT_TRUE (h.frame->platformOnKeyDown (fineDown));
	EXPECT_FLOAT_EQ (h.slider->getValue (), 0.68f);
	EXPECT_EQ (h.recorder.log, "bvebve");
}

TEST (Slider, TheGlobalModeRefusesUseGlobalThroughTheAssertionHandler)
{
	static std::string message;
	setAssertionHandler ([] (const char*, const char*, const char* desc) { message = desc; });
	CSliderBase::setGlobalMode (CSliderBase::kUseGlobal);
	setAssertionHandler (nullptr);
	EXPECT_EQ (message, "do not set the global mode to use global");
	EXPECT_EQ (CSliderBase::getGlobalMode (), CSliderBase::kNQFreeClickMode);
}

TEST (Slider, ACopyKeepsItsModeButNotTheTree)
{
	SliderHarness h (V, CSliderBase::kRampMode, 0.5f);
	auto copy = owned (new CSlider (*h.slider));
	EXPECT_EQ (copy->getSliderMode (), CSliderBase::kRampMode);
	EXPECT_FALSE (copy->isAttached ());
	EXPECT_FLOAT_EQ (copy->getValue (), 0.5f);
}

} // namespace
