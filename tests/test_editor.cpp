// The plug-in's editor, built headless from the bundle's real UI description:
// its views and bindings, edits reaching the host, changes coming from the
// host, the about area, and what happens with a damaged description.
#include "edit_recorder.h"
#include "lv2ports.h"
#include "panel/decaydisplay.h"
#include "panel/factorypresets.h"
#include "panel/lv2presetfile.h"
#include "panel/presetbar.h"
#include "panel/presetmenumodel.h"
#include "panel/resizegrip.h"
#include "plugaboutcontroller.h"
#include "plugcontroller.h"
#include "plugids.h"

#include "public.sdk/source/common/memorystream.h"
#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/controls/cslider.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/vstguiinit.h"
#include "vstgui/uidescription/uidescription.h"
#include "vstgui/uidescription/uiviewfactory.h"
#include "vstgui/uidescription/viewcreator/slidercreator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace VSTGUI;

namespace
{

// The folder inside the built bundle with the UI description and its bitmaps. Tests set it as the
// resource folder before they ask for a view.
const std::string kResources = std::string (NQ_BUNDLE_PATH) + "/Contents/Resources";

// The module's platform: the about line's last word and the window type it opens in.
#if defined(_WIN32)
const std::string kVersionLine = "1.0.0, VST3 x86_64-win";
// The type the editor must accept on this platform, and next to it the other platform's type,
// which it must refuse.
const char* const kNativeWindow = kPlatformTypeHWND;
const char* const kForeignWindow = kPlatformTypeX11EmbedWindowID;
#else
const std::string kVersionLine = "1.0.0, VST3 x86_64-linux";
const char* const kNativeWindow = kPlatformTypeX11EmbedWindowID;
const char* const kForeignWindow = kPlatformTypeHWND;
#endif

// A fader and its value field share one tag, so the type decides which of the two is found.
// forEachView runs through the whole tree, hence the test on found to keep the first match. Gives
// null when nothing fits.
template <class T> T* findControl (CView* root, int32_t tag)
{
	T* found = nullptr;
	forEachView (root,
	             [&] (CView* v)
	             {
		             if (auto* t = dynamic_cast<T*> (v); t && !found && t->getTag () == tag)
			             found = t;
	             });
	return found;
}

// Like findControl but by type alone, for views of which the panel has one, such as the preset
// bar.
template <class T> T* findView (CView* root)
{
	T* found = nullptr;
	forEachView (root,
	             [&] (CView* v)
	             {
		             if (auto* t = dynamic_cast<T*> (v); t && !found)
			             found = t;
	             });
	return found;
}

/** The middle of a view, or a point relative to its top left, in frame coordinates. */
CPoint inFrame (CView* view, CPoint offset)
{
	// A view's size is given in its parent's coordinates, so the offset is added to its top left
	// before the conversion. An offset of (5, 5) in a view at (20, 30) is (25, 35) in the parent.
	CPoint p = view->getViewSize ().getTopLeft () + offset;
	return view->localToFrame (p);
}

/** A controller with the editor open headless, as a host would have it. */
class EditorTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Has to come before createView, which loads the description from this folder.
		setResourceFolder (kResources);
		controller = new NQ::PlugController;
		ASSERT_EQ (controller->initialize (nullptr), kResultOk);
		// A folder of this test's own for presets (mkdtemp is not on every
		// system); none are read until a test asks.
		std::random_device random;
		// create_directory returns false when the name is taken already, and the loop then draws
		// another number. So no two runs share a folder, and TearDown may delete the whole of it.
		do
			root = std::filesystem::temp_directory_path () / ("nq-presets-" + std::to_string (random ()));
		while (!std::filesystem::create_directory (root));
		controller->setPresetFolders ({});
		controller->setComponentHandler (&host);
		view = controller->createView (ViewType::kEditor);
		editor = dynamic_cast<VST3Editor*> (view);
		ASSERT_NE (editor, nullptr);
		// Opening without a parent window gives the frame with its views but nothing on a screen.
		ASSERT_TRUE (editor->open (nullptr));
		frame = editor->getFrame ();
		// Empties the list of areas to redraw that building the panel left behind, so a test sees
		// just what its own actions invalidate.
		frame->takeInvalidRects ();
	}
	// GoogleTest calls this even when an ASSERT in SetUp failed, so editor and view may be null.
	// The editor closes before its view is released, and both go before the controller they listen
	// to.
	void TearDown () override
	{
		if (editor)
			editor->close ();
		if (view)
			view->release ();
		controller->terminate ();
		controller->release ();
		std::filesystem::remove_all (root);
	}

	// These helpers enter where the platform's window would deliver its events, so hit testing,
	// focus and mouse capture take part in the tests.
	CMouseEventResult press (CPoint p, int32_t buttons = kLButton)
	{
		return frame->platformOnMouseDown (p, buttons);
	}
	void drag (CPoint p) { frame->platformOnMouseMoved (p, kLButton); }
	void release (CPoint p) { frame->platformOnMouseUp (p, kLButton); }
	// Sends one key per byte, which is right for ASCII text; a character of several bytes would
	// arrive in pieces.
	void type (const std::string& text)
	{
		for (char c : text)
		{
			VstKeyCode key{c, 0, 0};
			frame->platformOnKeyDown (key);
		}
	}
	void key (unsigned char virt)
	{
		VstKeyCode k{0, virt, 0};
		frame->platformOnKeyDown (k);
	}

	std::filesystem::path root;
	NQ::PlugController* controller{nullptr};
	IPlugView* view{nullptr};
	VST3Editor* editor{nullptr};
	CFrame* frame{nullptr};
	EditRecorder host;
};

TEST_F (EditorTest, EveryParameterHasABoundControlShowingItsValue)
{
	// Ids 0 to 8 are used as control tags. The value is compared as float because controls hold
	// floats while the controller holds doubles.
	for (int32_t id = 0; id <= 8; ++id)
	{
		auto* control = findControl<CControl> (frame, id);
		ASSERT_NE (control, nullptr) << "parameter " << id;
		EXPECT_FLOAT_EQ (control->getValueNormalized (),
		                 static_cast<float> (controller->getParamNormalized (static_cast<ParamID> (id))));
	}
	EXPECT_NE (findControl<COnOffButton> (frame, 0), nullptr) << "Bypass is a button";
	// Two lookups with one tag: parameter 1 to 8 must have both a fader and a field, and finding
	// one would not prove the other.
	for (int32_t id = 1; id <= 8; ++id)
	{
		EXPECT_NE (findControl<CSlider> (frame, id), nullptr) << id;
		EXPECT_NE (findControl<CTextEdit> (frame, id), nullptr) << id;
	}
}

TEST_F (EditorTest, ValueTextsAreTheParametersOwnStringsWithUnits)
{
	// The start value of each parameter as text. The controller's strings come without a unit,
	// which the field appends: "0.00" is shown as "0.00 dB".
	const std::pair<int32_t, const char*> expected[] = {{1, "0.00 dB"}, {2, "50 %"},     {3, "20.0 ms"},
	                                                    {4, "1.60 s"},  {5, "10000 m3"}, {6, "100 %"},
	                                                    {7, "75 %"},    {8, "2500 Hz"}};
	for (const auto& [id, text] : expected)
	{
		auto* edit = findControl<CTextEdit> (frame, id);
		ASSERT_NE (edit, nullptr);
		EXPECT_EQ (edit->getText ().getString (), text) << id;
	}
}

TEST_F (EditorTest, DraggingASliderReportsOneEditGestureToTheHost)
{
	auto* mix = findControl<CSlider> (frame, 2);
	ASSERT_NE (mix, nullptr);
	// Vertical, minimum at the bottom: at 0.5 the handle's top edge is half the travel down.
	const CCoord travel = mix->getHandleRange ();
	// The travel is the way the handle's top edge can go, so at 0.5 that edge lies half of it
	// down, in whole units. Five units further is on the handle, and a press there must not make
	// the value jump.
	const CCoord edge = std::trunc (0.5 * travel);
	const CPoint onHandle = inFrame (mix, CPoint (15, edge + 5));
	press (onHandle);
	EXPECT_EQ (host.summary (), "b2") << "on the handle the value stays";
	drag (onHandle + CPoint (0, travel / 4));
	release (onHandle + CPoint (0, travel / 4));
	// The recorder writes b for begin, p for perform with the value and e for end, followed by the
	// parameter's id. A quarter of the travel down takes 0.5 to 0.25.
	EXPECT_EQ (host.summary (), "b2 p2=0.25 e2");
	EXPECT_DOUBLE_EQ (controller->getParamNormalized (2), 0.25);
	EXPECT_EQ (findControl<CTextEdit> (frame, 2)->getText ().getString (), "25 %");
}

TEST_F (EditorTest, APressOffTheHandleJumpsThere)
{
	auto* size = findControl<CSlider> (frame, 5);
	host.events.clear ();
	const CPoint nearTop = inFrame (size, CPoint (15, 3));
	press (nearTop);
	release (nearTop);
	ASSERT_EQ (host.events.size (), 3u);
	// The handle's middle less one unit lands under the pointer: 3 - (8 - 1) above the top.
	const double expected =
	    static_cast<float> (1.f - static_cast<float> ((3. - 7.) / size->getHandleRange ()));
	// With the pointer at 3 the sum is 1 + 4 / range, which is above 1, so the value stops at 1.
	// The calculation is done in float because the slider works in float and the comparison is
	// exact.
	EXPECT_DOUBLE_EQ (host.events[1].value, std::min (1., expected));
	EXPECT_EQ (host.summary ().front (), 'b');
}

TEST_F (EditorTest, TheDefaultValueGestureRestoresTheParametersDefault)
{
	// Away from its default first, or the gesture would have nothing to restore.
	controller->setParamNormalized (7, 0.1);
	auto* damp = findControl<CSlider> (frame, 7);
	const CPoint anywhere = inFrame (damp, CPoint (15, 2));
	// The position in the fader must not matter: a control-click near the top gives 0.75 and not a
	// value near 1.
	press (anywhere, kLButton | kControl);
	EXPECT_EQ (host.summary (), "b7 p7=0.75 e7");
}

TEST_F (EditorTest, HostChangesMoveTheControlsWithoutEchoingAnEdit)
{
	auto* mix = findControl<CSlider> (frame, 2);
	auto* text = findControl<CTextEdit> (frame, 2);
	controller->setParamNormalized (2, 0.25);
	EXPECT_FLOAT_EQ (mix->getValue (), 0.25f);
	EXPECT_EQ (text->getText ().getString (), "25 %");
	EXPECT_TRUE (host.events.empty ());

	// Only the views of that parameter ask to be redrawn, and the preset
	// bar, whose name shows whether the settings still are the preset's.
	CRect dirty;
	// The areas are joined into one rectangle and compared below with the joined areas of the
	// three views expected to change. A redraw that reached beyond them would make the rectangle
	// larger.
	for (const CRect& r : frame->takeInvalidRects ())
		dirty.unite (r);
	CRect expected;
	CView* bar = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (dynamic_cast<NQ::PresetBar*> (v))
			             bar = v;
	             });
	ASSERT_NE (bar, nullptr);
	for (CView* v : {static_cast<CView*> (mix), static_cast<CView*> (text), bar})
	{
		CPoint tl = v->getViewSize ().getTopLeft ();
		v->localToFrame (tl);
		expected.unite (CRect (tl, v->getViewSize ().getSize ()));
	}
	EXPECT_EQ (dirty, expected);

	// A restored state moves them the same way.
	controller->setParamNormalized (0, 1.0);
	EXPECT_EQ (findControl<COnOffButton> (frame, 0)->getValue (), 1.f);
	// A control that reported a change coming from the host as an edit would send the value back
	// and could start a loop between the two.
	EXPECT_TRUE (host.events.empty ());
}

TEST_F (EditorTest, DecayDisplayFollowsTheParametersThatShapeTheDecay)
{
	NQ::DecayDisplay* display = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (auto* d = dynamic_cast<NQ::DecayDisplay*> (v))
			             display = d;
	             });
	ASSERT_NE (display, nullptr);
	CPoint tl = display->getViewSize ().getTopLeft ();
	display->localToFrame (tl);
	const CRect area (tl, display->getViewSize ().getSize ());
	// Takes the list of invalid areas and so empties it. Each call therefore tells of what
	// happened since the call before, which the last check of this test depends on.
	const auto redrawn = [&]
	{
		bool hit = false;
		for (const CRect& r : frame->takeInvalidRects ())
			hit = hit || r.rectOverlap (area);
		return hit;
	};

	// Longer Rvb Time: longer decay at every frequency.
	const double before = display->model ().t60At (1000.);
	controller->setParamNormalized (4, 0.8);
	EXPECT_TRUE (redrawn ());
	// The factor of 1.5 asks for a clear change: the curve must follow the time from its start
	// value of 1.60 s up to that at 0.8, not just be drawn again.
	EXPECT_GT (display->model ().t60At (1000.), before * 1.5);
	// More HFDamp: shorter highs, same lows.
	const double lows = display->model ().t60At (100.), highs = display->model ().t60At (8000.);
	controller->setParamNormalized (7, 1.0);
	EXPECT_TRUE (redrawn ());
	EXPECT_NEAR (display->model ().t60At (100.), lows, lows * 0.02);
	EXPECT_LT (display->model ().t60At (8000.), highs * 0.8);
	// Mix shapes nothing of the decay: the display stays as it is.
	controller->setParamNormalized (2, 0.9);
	EXPECT_FALSE (redrawn ());
}

//------------------------------------------------------------------------
// Sizes: the host may resize the editor between 75 % and 250 % of its
// design size, the aspect kept; the grip in the corner asks the host.

struct SizeCase
{
	// One proposal of a host and the size the editor should make of it, both in pixels at content
	// scale 1.
	const char* what;
	int32 width, height;    // what the host proposes
	int32 fittedW, fittedH; // what checkSizeConstraint makes of it
};
void PrintTo (const SizeCase& c, std::ostream* os)
{
	*os << c.what;
}

class EditorSize : public EditorTest, public ::testing::WithParamInterface<SizeCase>
{
};

// Follows the order a host uses: ask whether resizing is possible, let the editor correct the
// proposal, then give it the corrected size. The zoom must end up in the panel's settings as well,
// since those are what gets saved.
TEST_P (EditorSize, TheHostsProposalKeepsTheAspectWithinBounds)
{
	const SizeCase& c = GetParam ();
	EXPECT_EQ (view->canResize (), kResultTrue);
	ViewRect r (0, 0, c.width, c.height);
	ASSERT_EQ (view->checkSizeConstraint (&r), kResultTrue);
	EXPECT_EQ (r.getWidth (), c.fittedW);
	EXPECT_EQ (r.getHeight (), c.fittedH);
	// onSize with the fitted size takes it, and draws at that scale.
	ASSERT_EQ (view->onSize (&r), kResultTrue);
	ViewRect now;
	view->getSize (&now);
	EXPECT_EQ (now.getWidth (), c.fittedW);
	// The scale is the width over the design width: 990 / 660 = 1.5.
	EXPECT_NEAR (frame->getScaleFactor (), c.fittedW / 660., 1e-9);
	EXPECT_EQ (controller->panelSettings ().editorZoom, editor->getZoomFactor ());
}

INSTANTIATE_TEST_SUITE_P (Proposals, EditorSize,
                          ::testing::Values (SizeCase{"the design size", 660, 440, 660, 440},
                                             SizeCase{"one and a half times", 990, 660, 990, 660},
                                             SizeCase{"wider than the aspect", 1200, 660, 990, 660},
                                             SizeCase{"taller than the aspect", 990, 900, 990, 660},
                                             SizeCase{"below 75 %", 200, 100, 495, 330},
                                             SizeCase{"above 250 %", 4000, 4000, 1650, 1100}));

TEST_F (EditorTest, TheCornerGripResizesWithTheAspectKept)
{
	CView* grip = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (dynamic_cast<NQ::ResizeGrip*> (v))
			             grip = v;
	             });
	ASSERT_NE (grip, nullptr);
	// Resizing changes the scale during the drag, while the pointer moves in window pixels. The
	// point is converted anew for each step; with the scale from the start the later steps would
	// land elsewhere.
	const auto at = [&] (CCoord x, CCoord y)
	{
		// Frame coordinates of a window pixel, at the scale of the moment.
		const double scale = frame->getScaleFactor ();
		return CPoint (x / scale, y / scale);
	};
	const CPoint start = inFrame (grip, CPoint (8, 8));
	// The start in window pixels, which stays valid for the whole drag whatever the scale becomes.
	const CCoord sx = start.x * frame->getScaleFactor (), sy = start.y * frame->getScaleFactor ();
	press (start);
	drag (at (sx + 66, sy + 10)); // pulled right further than down: the width leads
	// 660 + 66 = 726 pixels, and 726 / 660 = 1.1. The pull of 10 down would give just 1.02, so the
	// larger one decides.
	EXPECT_NEAR (editor->getZoomFactor (), 1.1, 1e-9);
	drag (at (sx + 66, sy + 88)); // now down further
	// 440 + 88 = 528 pixels, and 528 / 440 = 1.2, now more than the 1.1 of the width.
	EXPECT_NEAR (editor->getZoomFactor (), 1.2, 1e-9);
	drag (at (sx - 600, sy - 600));
	// Far past the smallest size: the zoom stops at its lower bound, and the same drag can still
	// go on to the upper one.
	EXPECT_EQ (editor->getZoomFactor (), 0.75);
	drag (at (sx + 5000, sy));
	EXPECT_EQ (editor->getZoomFactor (), 2.5);
	release (at (sx + 5000, sy));
	ViewRect r;
	view->getSize (&r);
	EXPECT_EQ (r.getWidth (), 1650);
	EXPECT_EQ (r.getHeight (), 1100);
	EXPECT_EQ (controller->panelSettings ().editorZoom, 2.5) << "kept for the next time it opens";
	EXPECT_TRUE (host.events.empty ()) << "a size is not an edit";
}

//------------------------------------------------------------------------
// The host's size wins: a size of any shape gets the largest panel of the
// aspect that fits, centred, with the panel's background around it. The
// panel asks the host through resizeView, takes its answer, and never asks
// because of a size the host gave.

/** A host's IPlugFrame whose answer to resizeView each test decides. */
class ScriptedHost : public IPlugFrame
{
public:
	DECLARE_FUNKNOWN_METHODS
	ScriptedHost () { FUNKNOWN_CTOR }
	virtual ~ScriptedHost (){FUNKNOWN_DTOR} tresult PLUGIN_API
	    resizeView (IPlugView* v, ViewRect* newSize) override
	{
		// The question is noted before the answer runs, because an answer may call back into the
		// view. Without an answer set, the host agrees but does not call onSize.
		asked.push_back (*newSize);
		return answer ? answer (v, *newSize) : kResultTrue;
	}
	std::function<tresult (IPlugView*, ViewRect)> answer;
	std::vector<ViewRect> asked;
};
IMPLEMENT_FUNKNOWN_METHODS (ScriptedHost, IPlugFrame, IPlugFrame::iid)

class HostSize : public EditorTest
{
protected:
	void SetUp () override
	{
		EditorTest::SetUp ();
		// Takes the place of a host's window. From here on the view has someone to ask, where the
		// plain fixture opens it without a frame.
		view->setFrame (&host);
	}
	void TearDown () override
	{
		// The frame is a member of this fixture, so the view is told to forget it while both still
		// exist; the base then closes and releases the view.
		if (view)
			view->setFrame (nullptr);
		EditorTest::TearDown ();
	}
	// The size the view reports to the host, that is the window's. It can be larger than the
	// panel, which getPanelSize gives.
	ViewRect size () const
	{
		ViewRect r;
		view->getSize (&r);
		return r;
	}
	tresult hostSize (int32 width, int32 height)
	{
		ViewRect r (0, 0, width, height);
		return view->onSize (&r);
	}
	/** What every size the editor ends at has in common. */
	void expectConsistent (const std::string& when)
	{
		// Called after each kind of resize. The window holds the panel, the frame drawn at its
		// scale is the panel's size, the scale is content scale times zoom, and the zoom is within
		// 0.75 and 2.5.
		const ViewRect window = size (), panel = editor->getPanelSize ();
		EXPECT_GE (window.getWidth (), panel.getWidth ()) << when;
		EXPECT_GE (window.getHeight (), panel.getHeight ()) << when;
		// The frame is the panel, drawn at its scale; the window around it is the platform's.
		EXPECT_NEAR (frame->getWidth () * frame->getScaleFactor (), panel.getWidth (), 0.5) << when;
		// One pixel is allowed here against half a pixel for the width, because the height follows
		// from the width and both are rounded.
		EXPECT_NEAR (frame->getHeight () * frame->getScaleFactor (), panel.getHeight (), 1.) << when;
		EXPECT_NEAR (frame->getScaleFactor (), editor->getContentScaleFactor () * editor->getZoomFactor (),
		             1e-12)
		    << when;
		EXPECT_GE (editor->getZoomFactor (), 0.75) << when;
		EXPECT_LE (editor->getZoomFactor (), 2.5) << when;
		// checkSizeConstraint leaves a size alone if it has the right shape and lies within the
		// bounds, so a panel that comes back unchanged is a proper one.
		ViewRect fitted = panel;
		view->checkSizeConstraint (&fitted);
		EXPECT_EQ (fitted.getWidth (), panel.getWidth ())
		    << when << ": the panel is a size of its own aspect";
		EXPECT_EQ (fitted.getHeight (), panel.getHeight ()) << when;
	}

	// Hides the EditRecorder of the same name in EditorTest. In these tests host is the one asked
	// for sizes; the edits still go to the recorder in the base.
	ScriptedHost host;
};

// Panel and window are listed apart, since the window may cover more than the panel in it.
struct HostSizeCase
{
	const char* what;
	int32 width, height;    // what the host gives
	int32 panelW, panelH;   // the panel in it
	int32 windowW, windowH; // what the editor's window covers
};
void PrintTo (const HostSizeCase& c, std::ostream* os)
{
	*os << c.what;
}

class HostSizes : public HostSize, public ::testing::WithParamInterface<HostSizeCase>
{
};

TEST_P (HostSizes, ThePanelTakesTheLargestSizeThatFitsAndTheWindowCoversTheHosts)
{
	const HostSizeCase& c = GetParam ();
	ASSERT_EQ (hostSize (c.width, c.height), kResultTrue);
	EXPECT_EQ (editor->getPanelSize ().getWidth (), c.panelW);
	EXPECT_EQ (editor->getPanelSize ().getHeight (), c.panelH);
	EXPECT_EQ (size ().getWidth (), c.windowW);
	EXPECT_EQ (size ().getHeight (), c.windowH);
	// At content scale 1 the panel's width over 660 is the zoom, so 900 pixels mean 1.3636.
	EXPECT_NEAR (editor->getZoomFactor (), c.panelW / 660., 1e-9);
	expectConsistent (c.what);
	EXPECT_TRUE (host.asked.empty ()) << "a size the host gave makes the panel ask for none";
}

// 1000 by 600 allows 1000 / 660 = 1.52 across and 600 / 440 = 1.36 down; the smaller gives a panel
// of 900 by 600 in a window of 1000 by 600. The window's own bounds work per side: at least 495
// and 330, at most 8192, so 3000 by 12 becomes 3000 by 330.
INSTANTIATE_TEST_SUITE_P (
    Sizes, HostSizes,
    ::testing::Values (HostSizeCase{"the panel's own size", 660, 440, 660, 440, 660, 440},
                       HostSizeCase{"wider: the height decides", 1000, 600, 900, 600, 1000, 600},
                       HostSizeCase{"taller: the width decides", 600, 700, 600, 400, 600, 700},
                       HostSizeCase{"smaller than the smallest panel", 300, 200, 495, 330, 495, 330},
                       HostSizeCase{"one pixel", 1, 1, 495, 330, 495, 330},
                       HostSizeCase{"a thin strip", 3000, 12, 495, 330, 3000, 330},
                       HostSizeCase{"larger than the largest panel", 2400, 1500, 1650, 1100, 2400, 1500},
                       HostSizeCase{"a hundred thousand square", 100000, 100000, 1650, 1100, 8192, 8192},
                       HostSizeCase{"a hundred thousand by one", 100000, 1, 495, 330, 8192, 330},
                       HostSizeCase{"one by a hundred thousand", 1, 100000, 495, 330, 495, 8192}));

TEST_F (HostSize, NoSizeOrANegativeOneIsRefusedAndChangesNothing)
{
	// A size that is neither the design size nor of its shape, so a refusal that fell back to a
	// default would be noticed.
	ASSERT_EQ (hostSize (1000, 600), kResultTrue);
	const ViewRect before = size ();
	// The last one has its right edge left of its left edge: 50 - 100 gives a width of -50 with a
	// height of 600. One bad side is enough for a refusal.
	for (const ViewRect& r : {ViewRect (0, 0, 0, 0), ViewRect (0, 0, 0, 500), ViewRect (0, 0, 800, 0),
	                          ViewRect (0, 0, -640, -480), ViewRect (100, 100, 50, 700)})
	{
		// onSize takes a pointer to a rectangle it may write to, and the list's elements are
		// const.
		ViewRect copy = r;
		EXPECT_EQ (view->onSize (&copy), kResultFalse);
		EXPECT_EQ (size ().getWidth (), before.getWidth ());
		EXPECT_EQ (size ().getHeight (), before.getHeight ());
	}
	EXPECT_EQ (view->onSize (nullptr), kInvalidArgument);
	expectConsistent ("after refusals");
}

TEST_F (HostSize, AStormOfSizesEndsAsTheLastAloneWouldWithoutAskingTheHost)
{
	// A fixed seed, so a failure comes back with the same sizes on the next run.
	std::mt19937 random (20);
	// The ranges go beyond the panel's bounds on both sides, 495 to 1650 across and 330 to 1100
	// down, so the storm keeps running into them.
	std::uniform_int_distribution<int32> width (1, 2600), height (1, 1700);
	int32 w = 0, h = 0;
	for (int i = 0; i < 500; ++i)
	{
		w = width (random);
		h = height (random);
		ASSERT_EQ (hostSize (w, h), kResultTrue);
	}
	EXPECT_TRUE (host.asked.empty ());
	expectConsistent ("after the storm");
	// A second editor given only the last size ends the same.
	const ViewRect stormed = size (), panel = editor->getPanelSize ();
	// The old editor is closed, separated from the frame and released before the new one is made.
	// The fixture's view, editor and frame are then set again, because TearDown and size () work
	// on them.
	editor->close ();
	view->setFrame (nullptr);
	view->release ();
	view = controller->createView (ViewType::kEditor);
	editor = dynamic_cast<VST3Editor*> (view);
	ASSERT_TRUE (editor && editor->open (nullptr));
	frame = editor->getFrame ();
	view->setFrame (&host);
	ASSERT_EQ (hostSize (w, h), kResultTrue);
	EXPECT_EQ (size ().getWidth (), stormed.getWidth ());
	EXPECT_EQ (size ().getHeight (), stormed.getHeight ());
	EXPECT_EQ (editor->getPanelSize ().getWidth (), panel.getWidth ());
	EXPECT_EQ (editor->getPanelSize ().getHeight (), panel.getHeight ());
}

TEST_F (HostSize, TheConstraintIsAFixedPointAtEveryContentScale)
{
	// Hosts that constrain each size of a drag, resize and constrain again settle at once.
	for (const float scale : {1.f, 1.5f, 2.f, 1.25f})
	{
		FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
		ASSERT_EQ (scaling->setContentScaleFactor (scale), kResultTrue);
		// The grid starts below zero and goes past the largest panel at scale 2, 3300 by 2200.
		// Steps of 37 and 53 bring up sizes that do not divide evenly, where rounding could make a
		// second pass move by a pixel.
		for (int32 w = -5; w < 7000; w += 37)
			for (int32 h = -5; h < 4500; h += 53)
			{
				ViewRect once (0, 0, w, h);
				view->checkSizeConstraint (&once);
				ViewRect twice = once;
				view->checkSizeConstraint (&twice);
				ASSERT_EQ (twice.getWidth (), once.getWidth ()) << w << "x" << h << " at " << scale;
				ASSERT_EQ (twice.getHeight (), once.getHeight ()) << w << "x" << h << " at " << scale;
				// The height may differ from two thirds of the width by rounding alone: a width of
				// 500 would ask for 333.33 and get 333.
				ASSERT_LE (std::abs (once.getHeight () - once.getWidth () * 2. / 3.), 0.5);
			}
	}
}

//------------------------------------------------------------------------
// The panel asks; what the host answers decides.

struct HostAnswer
{
	const char* what;
	// What the host does inside resizeView. It may call back into the view before it returns,
	// which is how a host confirms a size.
	std::function<tresult (IPlugView*, ViewRect)> answer;
	int32 panelW; // the panel after asking for 990 by 660 from 660 by 440
	int32 windowW, windowH;
};
void PrintTo (const HostAnswer& c, std::ostream* os)
{
	*os << c.what;
}

class HostAnswers : public HostSize, public ::testing::WithParamInterface<HostAnswer>
{
};

TEST_P (HostAnswers, ThePanelTakesWhatTheHostGivesAndAsksOnce)
{
	const HostAnswer& c = GetParam ();
	host.answer = c.answer;
	// From the start size of 660 by 440, a zoom of 1.5 makes the panel ask for 990 by 660.
	editor->requestZoomFactor (1.5);
	// The size the host sets while answering must not lead to another question, or the panel and a
	// stubborn host could go on asking and answering.
	ASSERT_EQ (host.asked.size (), 1u) << "one question, whatever the answer";
	EXPECT_EQ (host.asked[0].getWidth (), 990);
	EXPECT_EQ (host.asked[0].getHeight (), 660);
	EXPECT_EQ (editor->getPanelSize ().getWidth (), c.panelW);
	EXPECT_EQ (size ().getWidth (), c.windowW);
	EXPECT_EQ (size ().getHeight (), c.windowH);
	expectConsistent (c.what);
	// The zoom that is kept is the one the host allowed, not the one that was asked for.
	EXPECT_EQ (controller->panelSettings ().editorZoom, editor->getZoomFactor ());
}

// A host that agrees and at once gives the view the size it asked for, from within resizeView.
tresult confirm (IPlugView* v, ViewRect r)
{
	return v->onSize (&r);
}

INSTANTIATE_TEST_SUITE_P (
    Answers, HostAnswers,
    ::testing::Values (HostAnswer{"agrees and confirms", confirm, 990, 990, 660},
                       HostAnswer{"agrees without confirming",
                                  [] (IPlugView*, ViewRect) { return kResultTrue; }, 990, 990, 660},
                       HostAnswer{"refuses", [] (IPlugView*, ViewRect) { return kResultFalse; }, 660, 660,
                                  440},
                       HostAnswer{"gives another size of another shape",
                                  [] (IPlugView* v, ViewRect)
                                  {
	                                  // The height decides: 600 / 440 * 660 = 900, so the panel is
	                                  // 900 by 600 in a window of 1200 by 600. The return value
	                                  // says "agreed", but the size given in onSize is what
	                                  // counts.
	                                  ViewRect other (0, 0, 1200, 600);
	                                  v->onSize (&other);
	                                  return kResultTrue;
                                  },
                                  900, 1200, 600},
                       HostAnswer{"keeps its size and says so",
                                  [] (IPlugView* v, ViewRect)
                                  {
	                                  // Says yes but keeps the old size. The panel has to believe
	                                  // the size and not the answer.
	                                  ViewRect same (0, 0, 660, 440);
	                                  v->onSize (&same);
	                                  return kResultTrue;
                                  },
                                  660, 660, 440},
                       HostAnswer{"changes the content scale while asked",
                                  [] (IPlugView* v, ViewRect r)
                                  {
	                                  // The scale changes while the panel still waits for its
	                                  // answer. 990 pixels at content scale 2 are 495 units, hence
	                                  // the zoom of 0.75.
	                                  FUnknownPtr<IPlugViewContentScaleSupport> scaling (v);
	                                  scaling->setContentScaleFactor (2.f);
	                                  return v->onSize (&r);
                                  },
                                  // 990 by 660 at scale 2 is the panel at 0.75
                                  990, 990, 660}));

TEST_F (HostSize, TheGripAcceptsARefusal)
{
	host.answer = [] (IPlugView*, ViewRect) { return kResultFalse; };
	CView* grip = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (dynamic_cast<NQ::ResizeGrip*> (v))
			             grip = v;
	             });
	ASSERT_NE (grip, nullptr);
	const CPoint start = inFrame (grip, CPoint (8, 8));
	press (start);
	// The scale stays 1 since the host refuses each step, so these points need no conversion from
	// window pixels as in the test where the grip does resize.
	for (int i = 1; i <= 10; ++i)
		drag (CPoint (start.x + 20 * i, start.y + 20 * i));
	release (CPoint (start.x + 200, start.y + 200));
	EXPECT_EQ (host.asked.size (), 10u) << "asked once a step";
	// A grip that applied its size before asking would leave the zoom changed after the refusals.
	EXPECT_EQ (editor->getZoomFactor (), 1.);
	EXPECT_EQ (size ().getWidth (), 660);
	EXPECT_EQ (size ().getHeight (), 440);
	EXPECT_TRUE (this->host.asked.back ().getWidth () > 660);
}

TEST_F (HostSize, AContentScaleAfterAResizeEndsConsistent)
{
	// Gives a panel of 900 by 600, a zoom of 1.3636, in a wider window.
	ASSERT_EQ (hostSize (1000, 600), kResultTrue);
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
	// A host that takes the new size: the panel keeps its zoom, twice the pixels.
	host.answer = confirm;
	ASSERT_EQ (scaling->setContentScaleFactor (2.f), kResultTrue);
	EXPECT_EQ (host.asked.size (), 1u);
	// 900 pixels at scale 1 are 1800 at scale 2 with the same zoom. The panel asks for its own
	// size, so the strip beside it in the old window is gone afterwards.
	EXPECT_EQ (editor->getPanelSize ().getWidth (), 1800);
	EXPECT_EQ (size ().getWidth (), 1800);
	expectConsistent ("scale 2, host agreed");
	// A host that keeps its window: the panel fits it at the new scale.
	host.answer = [] (IPlugView*, ViewRect) { return kResultFalse; };
	ASSERT_EQ (scaling->setContentScaleFactor (1.f), kResultTrue);
	EXPECT_EQ (host.asked.size (), 2u);
	EXPECT_EQ (size ().getWidth (), 1800);
	EXPECT_EQ (size ().getHeight (), 1200);
	// The window stays at 1800 by 1200. At scale 1 its height would allow 1200 / 440 = 2.73, above
	// the bound, so the panel stops at 2.5 * 660 = 1650.
	EXPECT_EQ (editor->getPanelSize ().getWidth (), 1650) << "the largest panel, in the host's window";
	expectConsistent ("scale 1, host refused");
}

//------------------------------------------------------------------------
//------------------------------------------------------------------------
// The preset bar: the factory presets the plug-in carries, the user's of
// both formats from folders of the test's own.

class PresetBarTest : public EditorTest
{
protected:
	void SetUp () override
	{
		EditorTest::SetUp ();
		// Both lie inside the test's own root, which TearDown removes. Neither is created here; a
		// test that writes a preset brings its folder about.
		folders = {(root / "vst3").string (), (root / "lv2").string ()};
		controller->setPresetFolders (folders);
		forEachView (frame,
		             [&] (CView* v)
		             {
			             if (auto* b = dynamic_cast<NQ::PresetBar*> (v))
				             bar = b;
		             });
		ASSERT_NE (bar, nullptr);
	}
	// The bar's parts are given in the coordinates its own size uses. Taking off its top left
	// leaves the offset that inFrame expects.
	CPoint inBar (const CRect& part)
	{
		return inFrame (bar, part.getCenter () - bar->getViewSize ().getTopLeft ());
	}
	// Clicks the name and returns what opened. Null means that nothing opened or that it was
	// something other than the menu.
	NQ::PresetMenuView* openMenu ()
	{
		press (inBar (bar->nameField ()));
		return dynamic_cast<NQ::PresetMenuView*> (bar->openOverlay ());
	}
	const NQ::PresetMenuModel& model () { return bar->menuModel (); }
	/** The row of the open menu that shows text; -1 if none. */
	int row (const std::string& text)
	{
		// Headings and commands are rows too, so the index returned is that of the whole menu and
		// not of the list of presets. The first of two equal texts wins.
		const auto& rows = model ().rows ();
		for (size_t r = 0; r < rows.size (); ++r)
			if (rows[r].text == text)
				return static_cast<int> (r);
		return -1;
	}
	/** Clicks a row of the open menu, scrolled into view as the pointer would. */
	void click (int r)
	{
		auto* menu = dynamic_cast<NQ::PresetMenuView*> (bar->openOverlay ());
		ASSERT_NE (menu, nullptr);
		// Highlighting scrolls the row into view. Without it a row further down has an empty
		// rectangle and there is nothing to click on.
		bar->menuModel ().highlightRow (r);
		const CRect rect = menu->rowRect (r);
		ASSERT_FALSE (rect.isEmpty ()) << "row " << r << " out of view";
		press (rect.getCenter ());
	}
	/** A picture of the panel as it is, at 1x and 2x, to look at. */
	void writeRender (const std::string& name)
	{
		// The pictures go into the working directory, as name-1x.png and name-2x.png.
		for (double scale : {1., 2.})
		{
			auto context =
			    getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), scale);
			frame->drawFrame (context);
			EXPECT_TRUE (
			    context->writePNG (name + "-" + std::to_string (static_cast<int> (scale)) + "x.png"));
		}
	}
	std::map<ParamID, double> parameters ()
	{
		std::map<ParamID, double> v;
		for (ParamID id = 0; id < 9; ++id)
			v[id] = controller->getParamNormalized (id);
		return v;
	}
	// Looks a preset up by name. If it is missing the test is marked as failed, and the first
	// preset is returned so that the reference stays valid.
	const NQ::FactoryPreset& factory (const std::string& name)
	{
		for (const auto& f : NQ::factoryPresets ())
			if (f.name == name)
				return f;
		ADD_FAILURE () << "no factory preset " << name;
		return NQ::factoryPresets ().front ();
	}
	/** User presets of one format, "prefix NNN", each of another sound. */
	void writeUserPresets (int count, NQ::PresetEntry::Source format, const std::string& prefix)
	{
		// The number is padded to three digits, 7 becoming "007", so that sorting by name keeps
		// their order. count must not exceed 1000: a fourth digit would make 3 - number.size ()
		// wrap round.
		for (int i = 0; i < count; ++i)
		{
			NQ::PlugState state = NQ::PlugState::startValues ();
			// Each preset gets its own Size, 0.001 apart, because two of one name and sound would
			// be taken for copies, and so that the bar can tell them apart by their values.
			state.normValue[NQ::kSizeId - 1] = 0.001 * i;
			std::string number = std::to_string (i), path, why;
			const std::string name = prefix + " " + std::string (3 - number.size (), '0') + number;
			ASSERT_TRUE (format == NQ::PresetEntry::Source::Lv2
			                 ? NQ::Lv2Presets::write (folders.lv2, name, state, path, why)
			                 : NQ::PresetLibrary::write (folders.vst3, name, state, path, why))
			    << why;
		}
	}

	NQ::PresetFolders folders;
	NQ::PresetBar* bar{nullptr};
};

TEST_F (PresetBarTest, TheMenuListsTheFactoryPresetsAndLoadsOneAsOneGroupOfEdits)
{
	// With this the recorder offers a group to the controller and writes it as brackets, so the
	// summary shows whether the edits came as one step.
	host.offersGroups = true;
	const auto presets = controller->availablePresets ();
	ASSERT_EQ (presets.size (), 13u) << "the factory presets the plug-in carries";
	EXPECT_TRUE (std::all_of (presets.begin (), presets.end (), [] (auto& p) { return p.factory (); }));
	EXPECT_EQ (presets.front ().name, "Drum Room") << "in the table's order, small to large";
	EXPECT_EQ (bar->shownText (), "Default");

	const auto before = parameters ();
	ASSERT_NE (openMenu (), nullptr);
	EXPECT_TRUE (model ().isOpen ());
	writeRender ("editor-preset-menu");
	click (row ("Concert Hall"));
	EXPECT_EQ (bar->openOverlay (), nullptr);
	EXPECT_FALSE (model ().isOpen ());
	EXPECT_EQ (bar->shownText (), "Concert Hall");

	const NQ::PlugState& expected = factory ("Concert Hall").state;
	const std::string edits = host.summary ();
	// Starting and ending with the bracket means that no edit lies outside the group; a host can
	// then undo the loading in one step.
	EXPECT_EQ (edits.front (), '[');
	EXPECT_EQ (edits.back (), ']');
	for (ParamID id = 1; id < 9; ++id)
	{
		EXPECT_EQ (controller->getParamNormalized (id), expected.normValue[id - 1]) << id;
		// An edit only for what changed.
		const bool edited = edits.find ("b" + std::to_string (id) + " ") != std::string::npos;
		// The space after the id ends the search text at a whole entry. A parameter is expected
		// among the edits exactly if the preset's value differs from the one before.
		EXPECT_EQ (edited, before.at (id) != expected.normValue[id - 1]) << id << ": " << edits;
	}
	EXPECT_EQ (edits.find ("b0 "), std::string::npos) << "Bypass is left as it is";

	// A change of the user's marks the name; the menu marks the preset it was.
	controller->setParamNormalized (NQ::kRvbTimeId, 0.9);
	EXPECT_EQ (bar->shownText (), "Concert Hall *");
	openMenu ();
	// The loaded row is still the preset's though the values have moved on; that they have is told
	// apart by loadedChanged.
	EXPECT_EQ (model ().loaded (), row ("Concert Hall"));
	EXPECT_EQ (model ().highlighted (), row ("Concert Hall")) << "it opens where the bar is";
	EXPECT_TRUE (model ().loadedChanged ());
}

TEST_F (PresetBarTest, KeepMixLeavesMixAloneWhenAPresetLoads)
{
	openMenu ();
	click (row ("Keep Mix when loading"));
	EXPECT_TRUE (controller->panelSettings ().keepMix);
	EXPECT_TRUE (model ().keepMix ()) << "the menu stays open, its box ticked";
	press (CPoint (5, 430)); // a click outside closes the menu
	EXPECT_EQ (bar->openOverlay (), nullptr);

	controller->setParamNormalized (NQ::kMixId, 1.0);
	std::string why;
	// With no preset loaded, a step forward goes to the first of the list, Drum Room.
	ASSERT_TRUE (controller->stepPreset (+1, why)) << why;
	EXPECT_EQ (controller->getParamNormalized (NQ::kMixId), 1.0);
	EXPECT_EQ (host.summary ().find ("b2 "), std::string::npos) << host.summary ();
	// The kept Mix differs from the preset's, yet the name has no star: with Keep Mix on, Mix
	// takes no part in the comparison.
	EXPECT_EQ (bar->shownText (), "Drum Room") << "Mix kept is no change";
}

TEST_F (PresetBarTest, ArrowsStepThroughThePresetsRoundTheEnds)
{
	const auto presets = controller->availablePresets ();
	// From no preset, "next" gives the first; "previous" from there goes round to the last, and
	// once more to the one before it.
	press (inBar (bar->nextButton ()));
	EXPECT_EQ (bar->shownText (), presets.front ().name);
	press (inBar (bar->previousButton ()));
	EXPECT_EQ (bar->shownText (), presets.back ().name);
	press (inBar (bar->previousButton ()));
	EXPECT_EQ (bar->shownText (), presets[presets.size () - 2].name);
	// The bar has the keyboard after a click: the arrow keys step too.
	key (VKEY_RIGHT);
	EXPECT_EQ (bar->shownText (), presets.back ().name);
}

TEST_F (PresetBarTest, SavedPresetGoesToTheUsersFolderAndLoadsBackTheSameState)
{
	controller->setParamNormalized (NQ::kRvbTimeId, 0.81);
	controller->setParamNormalized (NQ::kSizeId, 0.33);
	const auto saved = parameters ();
	openMenu ();
	// The row's text ends in the single character for an ellipsis, three bytes in UTF-8, and not
	// in three dots.
	click (row ("Save\xE2\x80\xA6"));
	ASSERT_NE (bar->openOverlay (), nullptr);
	// The name field has the keyboard with its text selected: typing replaces it.
	type ("My Hall");
	writeRender ("editor-preset-save");
	// Return in the name field saves, closes the box and makes the new preset the current one.
	key (VKEY_RETURN);
	EXPECT_EQ (bar->openOverlay (), nullptr);
	EXPECT_TRUE (std::filesystem::exists (std::filesystem::path (folders.vst3) / "My Hall.vstpreset"));
	EXPECT_EQ (bar->shownText (), "My Hall");

	controller->setParamNormalized (NQ::kRvbTimeId, 0.1);
	EXPECT_EQ (bar->shownText (), "My Hall *");
	const auto presets = controller->availablePresets ();
	// The user's presets follow the factory's, and this is the one user preset, so it is the last.
	ASSERT_EQ (presets.back ().name, "My Hall");
	EXPECT_EQ (presets.back ().source, NQ::PresetEntry::Source::Vst3);
	std::string why;
	ASSERT_TRUE (controller->loadPreset (presets.back (), why)) << why;
	// Exact equality over the nine parameters: a preset's file keeps the doubles whole, and
	// loading puts back the ones that were saved.
	EXPECT_EQ (parameters (), saved);
}

// Whoever sets the values (a restored project, the host's own preset menu,
// automation), the bar names the preset they equal; else the one loaded
// last, marked as changed.
TEST_F (PresetBarTest, TheNameIsThePresetTheValuesEqualWhoeverSetThem)
{
	// Builds a stream as a host would hand over from the processor, rewound so the controller
	// reads from its start.
	const auto stateOf = [] (const NQ::PlugState& s)
	{
		auto stream = Steinberg::owned (new MemoryStream);
		EXPECT_EQ (NQ::writeState (stream, s), kResultOk);
		stream->seek (0, IBStream::kIBSeekSet, nullptr);
		return stream;
	};
	// The state contains values and no name. The bar finds the name by comparing them with the
	// presets.
	ASSERT_EQ (controller->setComponentState (stateOf (factory ("Small Hall").state)), kResultOk);
	EXPECT_EQ (bar->shownText (), "Small Hall");
	controller->setParamNormalized (NQ::kMixId, 0.75);
	EXPECT_EQ (bar->shownText (), "Small Hall *");
	controller->setParamNormalized (NQ::kMixId, factory ("Small Hall").state.normValue[NQ::kMixId - 1]);
	EXPECT_EQ (bar->shownText (), "Small Hall");

	// Automation that moves every value to another preset's, one by one.
	for (ParamID id = 1; id < 9; ++id)
		controller->setParamNormalized (id, factory ("Chamber").state.normValue[id - 1]);
	// On the way the values were a mixture of two presets; the name is right once the last of them
	// has arrived.
	EXPECT_EQ (bar->shownText (), "Chamber");
	controller->setParamNormalized (NQ::kSizeId, 0.5);
	EXPECT_EQ (bar->shownText (), "Chamber *") << "the last preset the values were";
	// A value back from a host that keeps 32-bit floats, normalized or in the
	// parameter's unit, is the same; half the finest step of a fader's keys is not.
	const double size = factory ("Chamber").state.normValue[NQ::kSizeId - 1];
	Parameter* sizeParameter = controller->getParameterObject (NQ::kSizeId);
	// Rounding to float moves a value below 1 by less than 1e-7, which must still count as equal.
	controller->setParamNormalized (NQ::kSizeId, static_cast<float> (size));
	EXPECT_EQ (bar->shownText (), "Chamber");
	controller->setParamNormalized (
	    NQ::kSizeId, sizeParameter->toNormalized (static_cast<float> (sizeParameter->toPlain (size))));
	EXPECT_EQ (bar->shownText (), "Chamber");
	// A difference of 0.0005 is thousands of times larger than the rounding above, so the
	// comparison's tolerance has to lie between the two.
	controller->setParamNormalized (NQ::kSizeId, size + 0.0005);
	EXPECT_EQ (bar->shownText (), "Chamber *");
	// Bypass is no part of the sound.
	controller->setParamNormalized (NQ::kSizeId, factory ("Chamber").state.normValue[NQ::kSizeId - 1]);
	controller->setParamNormalized (NQ::kBypassId, 1.0);
	EXPECT_EQ (bar->shownText (), "Chamber");

	// The LV2 ports carry floats in each parameter's unit: values that reach
	// the processor as the preset's are the preset.
	const auto& large = factory ("Large Hall").state;
	for (ParamID id = 1; id < 9; ++id)
	{
		// Normalized to the parameter's unit, rounded to float there, and back. This loses digits
		// in another place than rounding the normalized value, most of all where the scale is not
		// linear.
		Parameter* p = controller->getParameterObject (id);
		const float port = static_cast<float> (p->toPlain (large.normValue[id - 1]));
		controller->setParamNormalized (id, p->toNormalized (port));
	}
	EXPECT_EQ (bar->shownText (), "Large Hall");
}

TEST_F (PresetBarTest, AnInstalledCopyOfAFactoryPresetIsListedOnce)
{
	std::string path, why;
	for (const auto& f : NQ::factoryPresets ())
	{
		// One copy of each factory preset in both formats. A copy has the same name and the same
		// sound as the factory's, and that pair is what leaves it out of the list.
		ASSERT_TRUE (NQ::PresetLibrary::write (folders.vst3, f.name, f.state, path, why)) << why;
		ASSERT_TRUE (NQ::Lv2Presets::write (folders.lv2, f.name, f.state, path, why)) << why;
	}
#ifdef NQ_LV2_BUNDLE_PATH
	// The LV2 bundle itself installed in the user's folder, with its presets.
	std::filesystem::copy (NQ_LV2_BUNDLE_PATH, std::filesystem::path (folders.lv2) / "nq-velaro-hall.lv2",
	                       std::filesystem::copy_options::recursive);
#endif
	// Same name, another sound: the user's own, listed beside the factory's.
	NQ::PlugState mine = factory ("Dark Hall").state;
	// One value changed is enough to make it another sound, so this one must not be hidden by the
	// factory's preset of the same name.
	mine.normValue[NQ::kMixId - 1] = 1.0;
	ASSERT_TRUE (NQ::PresetLibrary::write (folders.vst3, "Dark Hall", mine, path, why)) << why;
	controller->refreshPresets ();
	const auto presets = controller->availablePresets ();
	// The 13 of the factory and the changed Dark Hall; the copies add nothing.
	ASSERT_EQ (presets.size (), 14u);
	EXPECT_TRUE (
	    std::all_of (presets.begin (), presets.begin () + 13, [] (auto& p) { return p.factory (); }));
	EXPECT_EQ (presets.back ().name, "Dark Hall");
	EXPECT_EQ (presets.back ().source, NQ::PresetEntry::Source::Vst3);
}

TEST_F (PresetBarTest, APresetSavedInOneEditionLoadsInTheOthersPanel)
{
	if (!NQ::Lv2Presets::canRead ())
		GTEST_SKIP () << "no LV2 presets on this platform";
	// The other edition's panel: a controller of its own on the same folders.
	auto lv2 = Steinberg::owned (new NQ::PlugController);
	ASSERT_EQ (lv2->initialize (nullptr), kResultOk);
	// The edition decides in which format saveUserPreset writes. Both controllers read both
	// folders.
	lv2->setEdition (NQ::PlugController::Edition::Lv2);
	lv2->setPresetFolders (folders);
	EditRecorder lv2Host;
	lv2->setComponentHandler (&lv2Host);

	// VST 3 to LV2: the LV2 panel lists it and sends its values to the ports.
	controller->setParamNormalized (NQ::kPredelayId, 0.123);
	controller->setParamNormalized (NQ::kHFDampId, 0.456);
	std::string why;
	ASSERT_TRUE (controller->saveUserPreset ("From VST 3", why)) << why;
	lv2->refreshPresets ();
	const auto& inLv2 = lv2->availablePresets ();
	ASSERT_EQ (inLv2.size (), 14u);
	EXPECT_EQ (inLv2.back ().name, "From VST 3");
	ASSERT_TRUE (lv2->loadPreset (inLv2.back (), why)) << why;
	// Exact, though the preset went through a file and another controller. The preset carries more
	// than the ports' floats could.
	for (ParamID id = 1; id < 9; ++id)
		EXPECT_EQ (lv2->getParamNormalized (id), controller->getParamNormalized (id)) << id;
	EXPECT_EQ (lv2->presetStatus ().name, "From VST 3");

	// The same preset saved in both formats is listed once, in each edition's own.
	ASSERT_TRUE (lv2->saveUserPreset ("From VST 3", why)) << why;

	// LV2 to VST 3: the values the LV2 panel had, exactly.
	lv2->setParamNormalized (NQ::kLPCutId, 0.789);
	ASSERT_TRUE (lv2->saveUserPreset ("From LV2", why)) << why;
	// An LV2 preset is a folder, a bundle with its manifest, where a VST 3 preset is a single
	// file.
	EXPECT_TRUE (std::filesystem::is_directory (std::filesystem::path (folders.lv2) /
	                                            NQ::Lv2Presets::bundleName ("From LV2")));
	controller->refreshPresets ();
	const auto& inVst3 = controller->availablePresets ();
	const auto it =
	    std::find_if (inVst3.begin (), inVst3.end (), [] (auto& p) { return p.name == "From LV2"; });
	ASSERT_NE (it, inVst3.end ());
	EXPECT_EQ (it->source, NQ::PresetEntry::Source::Lv2);
	ASSERT_TRUE (controller->loadPreset (*it, why)) << why;
	for (ParamID id = 1; id < 9; ++id)
		EXPECT_EQ (controller->getParamNormalized (id), lv2->getParamNormalized (id)) << id;
	EXPECT_EQ (bar->shownText (), "From LV2");

	// Two of a name that sound different are both there, each saying which it is.
	controller->setParamNormalized (NQ::kMixId, 0.01);
	// This controller saves in the VST 3 format, so now a file and a bundle are both called "From
	// LV2", with different Mix values.
	ASSERT_TRUE (controller->saveUserPreset ("From LV2", why)) << why;
	controller->refreshPresets ();
	lv2->refreshPresets ();
	// Copies the entries instead of pointing into the controller's list, so a later refresh does
	// not affect them.
	const auto named = [] (NQ::PlugController* c, const std::string& name)
	{
		std::vector<NQ::PresetEntry> found;
		for (const auto& e : c->availablePresets ())
			if (e.name == name)
				found.push_back (e);
		return found;
	};
	// Same name and same sound in two formats count as one. Which of them is listed depends on who
	// looks: each edition prefers its own.
	ASSERT_EQ (named (controller, "From VST 3").size (), 1u);
	EXPECT_EQ (named (controller, "From VST 3")[0].source, NQ::PresetEntry::Source::Vst3);
	ASSERT_EQ (named (lv2, "From VST 3").size (), 1u);
	EXPECT_EQ (named (lv2, "From VST 3")[0].source, NQ::PresetEntry::Source::Lv2);
	const auto twins = named (controller, "From LV2");
	ASSERT_EQ (twins.size (), 2u);
	EXPECT_TRUE (twins[0].showFormat && twins[1].showFormat);
	openMenu ();
	const auto& rows = model ().rows ();
	EXPECT_EQ (std::count_if (rows.begin (), rows.end (),
	                          [] (auto& r) { return r.text == "From LV2" && !r.detail.empty (); }),
	           2);
	writeRender ("editor-preset-both-formats");
	// lv2Host was declared after lv2 and is destroyed before it, so the controller must let go of
	// it here.
	lv2->setComponentHandler (nullptr);
	lv2->terminate ();
}

TEST_F (PresetBarTest, FilesThatAreNoPresetOfOursAreLeftOutAndNothingChanges)
{
	namespace fs = std::filesystem;
	const fs::path vst3 = folders.vst3, lv2 = folders.lv2;
	fs::create_directories (vst3);
	// Binary mode keeps the bytes as they are; a translation of line ends would damage the files
	// in a way not intended.
	const auto write = [&] (const fs::path& file, const std::string& bytes)
	{
		fs::create_directories (file.parent_path ());
		std::ofstream (file, std::ios::binary) << bytes;
	};
	std::string good, path, why;
	// The damaged files below are made from this intact one, so each differs from a readable
	// preset by its one fault.
	ASSERT_TRUE (NQ::PresetLibrary::write (folders.vst3, "Good", factory ("Chamber").state, path, why));
	{
		std::ifstream in (path, std::ios::binary);
		good.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
	}
	write (vst3 / "Truncated.vstpreset", good.substr (0, good.size () / 2));
	std::string other = good;
	other[8] =
	    other[8] == '0' ? '1' : '0'; // another class identifier (hex text after "VST3" and the version)
	write (vst3 / "Other Plug-in.vstpreset", other);
	write (vst3 / "Text.vstpreset", "not a preset at all");
	write (vst3 / "Empty.vstpreset", "");
	// The chunk list's entry for the state, pointing before the file's start and past its end.
	const auto withStateAt = [&] (int64_t offset)
	{
		std::string bytes = good;
		// The chunk list stands at the end of a .vstpreset file, so the last "Comp" is the list's
		// entry. The four letters are followed by the 8-byte offset that the next lines replace.
		const auto entry = bytes.rfind ("Comp");
		EXPECT_NE (entry, std::string::npos);
		std::memcpy (&bytes[entry + 4], &offset, sizeof offset); // little-endian, as the format is
		return bytes;
	};
	write (vst3 / "Before The Start.vstpreset", withStateAt (-64));
	// Starts eight bytes before the end, so the state would begin inside the file and run out of
	// it.
	write (vst3 / "Past The End.vstpreset", withStateAt (static_cast<int64_t> (good.size ()) - 8));
	// So close to the largest number that adding the chunk's size would overflow; a check of the
	// form "offset + size <= length" must not be fooled by it.
	write (vst3 / "Far Past The End.vstpreset", withStateAt (INT64_MAX - 4));
	// Has a preset's extension but is a folder, which a search by name alone would try to open.
	fs::create_directory (vst3 / "Folder.vstpreset");
	// One being written while the list is read: the panel writes beside and renames.
	write (vst3 / ".Half.vstpreset.part", good.substr (0, 40));

	// LV2 bundles: one good, then another plug-in's, a damaged manifest, one
	// that points outside itself, one whose preset file is missing, a state of
	// the wrong size without port values, and one being written.
	ASSERT_TRUE (NQ::Lv2Presets::write (folders.lv2, "Good LV2", factory ("Chamber").state, path, why))
	    << why;
	const fs::path goodBundle = path;
	// An empty preset text means that no preset file is written, for the bundle whose manifest
	// names a file that is not there.
	const auto bundle = [&] (const std::string& name, const std::string& manifest, const std::string& preset)
	{
		write (lv2 / name / "manifest.ttl", manifest);
		if (!preset.empty ())
			write (lv2 / name / "p.ttl", preset);
	};
	const std::string prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
	                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
	                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
	const auto manifestFor = [&] (const std::string& plugin, const std::string& file)
	{
		return prefixes + "<" + file + "> a pset:Preset ; lv2:appliesTo <" + plugin + "> ; rdfs:seeAlso <" +
		       file + "> .\n";
	};
	std::string goodText, goodFile;
	// A bundle written by the plug-in holds its manifest and the preset's file. Whatever is not
	// the manifest is taken as the text to derive the damaged bundles from.
	for (const auto& e : fs::directory_iterator (goodBundle))
		if (e.path ().filename () != "manifest.ttl")
		{
			goodFile = e.path ().filename ().string ();
			std::ifstream in (e.path (), std::ios::binary);
			goodText.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
		}
	ASSERT_FALSE (goodText.empty ());
	const std::string ours = NQ::Lv2::kPluginUri;
	bundle ("other.preset.lv2", manifestFor ("urn:another:plugin", "p.ttl"), goodText);
	// 150 characters end inside the third prefix line, so the manifest breaks off before it says a
	// word about a preset.
	bundle ("broken.preset.lv2", manifestFor (ours, "p.ttl").substr (0, 150), goodText);
	// Names a preset file that exists and is good but lies in the neighbouring bundle: a bundle
	// may refer to its own files and no others.
	bundle ("outside.preset.lv2",
	        manifestFor (ours, "../" + goodBundle.filename ().string () + "/" + goodFile), "");
	bundle ("missing.preset.lv2", manifestFor (ours, "p.ttl"), "");
	std::string wrongSize = goodText;
	// Cuts out the port values, which a reader could fall back on, and then the first eight
	// characters of the quoted state. What remains has no complete set of values.
	wrongSize.replace (wrongSize.find ("lv2:port"),
	                   wrongSize.find ("state:state") - wrongSize.find ("lv2:port"), "");
	wrongSize.replace (wrongSize.find ("\"", wrongSize.find ("#state>")) + 1, 8, "");
	bundle ("wrong-size.preset.lv2", manifestFor (ours, "p.ttl"), wrongSize);
	bundle (".writing.preset.lv2.part", manifestFor (ours, "p.ttl"), goodText);

	controller->refreshPresets ();
	const auto presets = controller->availablePresets ();
	std::vector<std::string> own;
	for (const auto& p : presets)
		if (!p.factory ())
			own.push_back (p.name);
	// Two survive where LV2 presets can be read, one elsewhere. The list is compared as a whole,
	// so an extra entry fails the test as well as a missing one.
	if (NQ::Lv2Presets::canRead ())
		EXPECT_EQ (own, (std::vector<std::string>{"Good", "Good LV2"}));
	else
		EXPECT_EQ (own, (std::vector<std::string>{"Good"}));

	// A preset that goes away between the list and the click: a message, nothing else.
	openMenu ();
	const auto before = parameters ();
	// The open menu still shows the row, since its list was read before; the loss is found when
	// the file is opened.
	fs::remove (vst3 / "Good.vstpreset");
	click (row ("Good"));
	EXPECT_NE (bar->shownText ().find ("cannot read"), std::string::npos) << bar->shownText ();
	// The file is read before anything is changed, so a failure leaves neither a half-loaded sound
	// nor an edit in the host.
	EXPECT_EQ (parameters (), before);
	EXPECT_TRUE (host.events.empty ());
}

// Names in any script, very long ones, a file name that is no UTF-8, and
// hundreds of presets: listed, shown cut to fit, nothing else changes.
TEST_F (PresetBarTest, NamesInAnyScriptAndHundredsOfPresetsAreListed)
{
	const std::vector<std::string> names = {
	    "\xD0\x91\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x88\xD0\xBE\xD0\xB9 \xD0\xB7\xD0\xB0\xD0\xBB", // Большой зал
	    "\xD7\x90\xD7\x95\xD7\x9C\xD7\x9D \xD7\x92\xD7\x93\xD7\x95\xD7\x9C", // אולם גדול
	    "\xE5\xA4\xA7\xE3\x83\x9B\xE3\x83\xBC\xE3\x83\xAB",                  // 大ホール
	    "A very long name that goes on and on past the menu's edge!"};
	std::string why;
	for (const auto& name : names)
	{
		// Each save writes a file whose name is the preset's, so this also tries the names as file
		// names.
		ASSERT_TRUE (controller->saveUserPreset (name, why)) << why;
		EXPECT_EQ (bar->shownText (), name);
	}
	// One preset is saved as the LV2 edition would, then the edition is set back for the refusals
	// that follow.
	controller->setEdition (NQ::PlugController::Edition::Lv2);
	ASSERT_TRUE (controller->saveUserPreset (names[1] + " LV2", why)) << why;
	controller->setEdition (NQ::PlugController::Edition::Vst3);
	EXPECT_FALSE (controller->saveUserPreset (std::string (65, 'x'), why)) << "a name too long for a file";
	EXPECT_FALSE (why.empty ());
	// 0xC3 opens a character of two bytes, but 0x28 is a plain "(" and cannot be the second.
	EXPECT_FALSE (controller->saveUserPreset ("\xC3\x28", why)) << "no UTF-8";
	// 13 of the factory, the four names, the one in LV2 format where those can be read, and the
	// 300 written below.
	size_t expected = 13u + names.size () + (NQ::Lv2Presets::canRead () ? 1 : 0) + 300;
#if !defined(_WIN32)
	// A file named elsewhere in another encoding (Windows names files in
	// UTF-16 and has no such): shown with a replacement character.
	std::string path;
	ASSERT_TRUE (NQ::PresetLibrary::write (folders.vst3, "Latin", factory ("Chamber").state, path, why));
	// The byte 0xF6 is "ö" in Latin-1 but no valid UTF-8 on its own. File systems that treat names
	// as bytes accept it.
	std::filesystem::rename (path, std::filesystem::path (folders.vst3) / "Sch\xF6n.vstpreset");
	++expected;
#endif
	writeUserPresets (300, NQ::PresetEntry::Source::Vst3, "User");

	controller->refreshPresets ();
	const auto presets = controller->availablePresets ();
	EXPECT_EQ (presets.size (), expected);
#if !defined(_WIN32)
	EXPECT_TRUE (std::any_of (presets.begin (), presets.end (),
	                          [] (auto& p) { return p.name == "Sch\xEF\xBF\xBDn"; }));
#endif
	// None of the 300 "User" presets has this Size, as theirs end at 0.299, so the values do not
	// happen to name one of them.
	controller->setParamNormalized (NQ::kSizeId, 0.777);
	auto* menu = openMenu ();
	ASSERT_NE (menu, nullptr);
	// The last of the user's, by the keyboard: names in other scripts sort after Latin.
	bar->menuModel ().highlightLast ();
	// The last row is Keep Mix and the one above it is Save; two steps up reach the last preset of
	// the list.
	bar->menuModel ().moveHighlight (-1);
	bar->menuModel ().moveHighlight (-1);
	EXPECT_EQ (model ().rows ()[static_cast<size_t> (model ().highlighted ())].text, names[2]);
	EXPECT_FALSE (menu->rowRect (model ().highlighted ()).isEmpty ());
	// Lights the name that is too long for the menu, so that the picture shows how it is cut.
	bar->menuModel ().highlightRow (row (names[3]));
	writeRender ("editor-preset-names");
	click (row (names[0]));
	EXPECT_EQ (bar->shownText (), names[0]);
}

TEST_F (PresetBarTest, NamesAndFoldersThatCannotBeWrittenAreRefusedInTheBox)
{
	openMenu ();
	click (row ("Save\xE2\x80\xA6"));
	// A slash would lead into another folder, so it is refused as part of a name.
	type ("a/b");
	key (VKEY_RETURN);
	EXPECT_NE (bar->openOverlay (), nullptr) << "the box stays, saying why";

	// A file where each edition's folder should be.
	for (auto edition : {NQ::PlugController::Edition::Vst3, NQ::PlugController::Edition::Lv2})
	{
		const std::filesystem::path folder =
		    edition == NQ::PlugController::Edition::Vst3 ? folders.vst3 : folders.lv2;
		// Clears what may be there and puts a plain file of that name in its place, so the folder
		// cannot be created. It is removed again at the end of the round.
		std::filesystem::remove_all (folder);
		std::ofstream (folder) << "x";
		controller->setEdition (edition);
		std::string why;
		EXPECT_FALSE (controller->saveUserPreset ("Fine Name", why));
		EXPECT_FALSE (why.empty ());
		std::filesystem::remove (folder);
	}
}

//------------------------------------------------------------------------
// The menu at every size the panel takes, with 13 factory and 40 user
// presets: every row lies inside the panel and can be reached by the
// pointer (scrolling with the wheel or the scroll bar) and the keyboard.

/** Whether inner lies wholly inside outer. */
bool inside (const CRect& outer, const CRect& inner)
{
	// An empty rectangle counts as outside, because rowRect returns one for a row that is scrolled
	// out of view.
	return !inner.isEmpty () && inner.left >= outer.left && inner.right <= outer.right &&
	       inner.top >= outer.top && inner.bottom <= outer.bottom;
}

class PresetMenuSize : public PresetBarTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (PresetMenuSize, EveryRowFitsThePanelAndCanBeReached)
{
	// Twenty of each format where LV2 presets are read, else forty .vstpreset files.
	const bool both = NQ::Lv2Presets::canRead ();
	writeUserPresets (both ? 20 : 40, NQ::PresetEntry::Source::Vst3, "Mine");
	if (both)
		writeUserPresets (20, NQ::PresetEntry::Source::Lv2, "Ours");
	// The zoom is set before the menu opens, so the menu is laid out for the size under test.
	ASSERT_TRUE (editor->setZoomFactor (GetParam ()));
	// No preset written here has this Size: theirs end at 0.039.
	controller->setParamNormalized (NQ::kSizeId, 0.999);
	auto* menu = openMenu ();
	ASSERT_NE (menu, nullptr);
	const auto& rows = model ().rows ();
	// The factory's heading and its 13 presets, the user's heading and 40 presets, then the
	// commands Save and Keep Mix: 57 rows.
	ASSERT_EQ (rows.size (), 1u + 13 + 1 + 40 + 2);
	const CRect panel (0, 0, frame->getWidth (), frame->getHeight ());
	const CRect box = menu->box ();
	EXPECT_TRUE (inside (panel, box));
	EXPECT_LT (model ().visibleRows (), model ().listRows ()) << "the list scrolls";
	EXPECT_TRUE (inside (box, menu->scrollTrack ())) << "under a scroll bar";

	// The keyboard reaches every row the list has, and the commands.
	bar->menuModel ().highlightFirst ();
	std::set<int> reached;
	// As many steps as there are rows. Since headings are skipped the last row is reached two
	// steps early, and the remaining Down keys must leave the highlight there.
	for (int i = 0; i < static_cast<int> (rows.size ()); ++i)
	{
		const int r = model ().highlighted ();
		reached.insert (r);
		const CRect rect = menu->rowRect (r);
		EXPECT_FALSE (rect.isEmpty ()) << r;
		EXPECT_TRUE (inside (box, rect)) << r;
		key (VKEY_DOWN);
	}
	EXPECT_EQ (reached.size (), rows.size () - 2) << "all but the two headings";
	EXPECT_EQ (model ().highlighted (), static_cast<int> (rows.size ()) - 1) << "Keep Mix last";

	// The wheel scrolls the list to its end and back; the commands stay in view.
	const int last = model ().listRows () - 1;
	int turns = 0;
	// The limit of 100 turns ends the loop if the wheel does nothing; the check after it then
	// fails instead of the test hanging.
	while (menu->rowRect (last).isEmpty () && turns < 100)
	{
		frame->platformOnMouseWheel (box.getCenter (), kMouseWheelAxisY, -1.f, 0);
		++turns;
	}
	EXPECT_FALSE (menu->rowRect (last).isEmpty ());
	for (int r : {model ().listRows (), model ().listRows () + 1})
		EXPECT_TRUE (inside (box, menu->rowRect (r)));
	// The scroll bar's thumb dragged to the top shows the first rows again.
	const CRect thumb = menu->scrollThumb ();
	press (thumb.getCenter ());
	// Much further than the panel is high, so the scrolling must stop at the first row by itself.
	drag (thumb.getCenter () - CPoint (0, 1000));
	release (thumb.getCenter () - CPoint (0, 1000));
	EXPECT_EQ (model ().firstVisible (), 0);
	writeRender ("editor-preset-menu-" + std::to_string (static_cast<int> (GetParam () * 100)));

	// A click on the last preset, scrolled into view, loads it.
	bar->menuModel ().scrollTo (last);
	// Copied before the click, because rows refers to the model's own list and the click closes
	// the menu.
	const std::string name = rows[static_cast<size_t> (last)].text;
	click (last);
	EXPECT_EQ (bar->shownText (), name);
}

// The two bounds of the zoom and the design size; the smallest is where the rows have the least
// room.
INSTANTIATE_TEST_SUITE_P (Zooms, PresetMenuSize, ::testing::Values (0.75, 1.0, 2.5));

TEST_F (PresetBarTest, TheKeyboardWorksTheMenu)
{
	openMenu ();
	EXPECT_EQ (model ().highlighted (), -1) << "no preset loaded yet";
	key (VKEY_DOWN);
	// Row 0 is a heading, which the highlight passes over.
	EXPECT_EQ (model ().highlighted (), row ("Drum Room")) << "past the heading";
	key (VKEY_UP);
	EXPECT_EQ (model ().highlighted (), row ("Drum Room")) << "the top stays";
	key (VKEY_END);
	EXPECT_EQ (model ().rows ()[static_cast<size_t> (model ().highlighted ())].kind,
	           NQ::PresetMenuModel::Row::Kind::KeepMix);
	key (VKEY_UP);
	key (VKEY_UP);
	// One step up from Keep Mix is Save. The next passes the line that stands in for the missing
	// user presets and their heading, and lands on the last factory preset.
	EXPECT_EQ (model ().highlighted (), row ("Wash 8s")) << "past \"none saved yet\" and the heading";
	key (VKEY_HOME);
	EXPECT_EQ (model ().highlighted (), row ("Drum Room"));
	key (VKEY_NEXT); // Page Down on X11
	// More than one row further, so it was a page and not a single step.
	EXPECT_GT (model ().highlighted (), row ("Drum Room") + 1);
	key (VKEY_PAGEUP);
	EXPECT_EQ (model ().highlighted (), row ("Drum Room"));
	// Type-ahead: "ca" is Cathedral, though "c" alone is Chamber.
	type ("c");
	// The first of the presets in list order that starts with "c". The "a" right after it is added
	// to the search rather than starting a new one.
	EXPECT_EQ (model ().highlighted (), row ("Chamber"));
	type ("a");
	EXPECT_EQ (model ().highlighted (), row ("Cathedral"));
	key (VKEY_ESCAPE);
	EXPECT_EQ (bar->openOverlay (), nullptr);
	EXPECT_TRUE (host.events.empty ()) << "Escape loads nothing";
	EXPECT_EQ (frame->getFocusView (), bar) << "the keyboard is back on the bar";

	// Return on the bar opens the menu, Return in it loads.
	key (VKEY_RETURN);
	ASSERT_NE (bar->openOverlay (), nullptr);
	type ("sm");
	key (VKEY_RETURN);
	EXPECT_EQ (bar->openOverlay (), nullptr);
	EXPECT_EQ (bar->shownText (), "Small Hall");
	// Open again: the loaded preset is lit and marked.
	key (VKEY_DOWN);
	EXPECT_EQ (model ().highlighted (), row ("Small Hall"));
	EXPECT_EQ (model ().loaded (), row ("Small Hall"));
	EXPECT_FALSE (model ().loadedChanged ());
}

TEST_F (PresetBarTest, ThePointerLightsTheRowUnderIt)
{
	auto* menu = openMenu ();
	ASSERT_NE (menu, nullptr);
	const int r = row ("Bright Hall");
	// Takes the highlight away first, so that it can only come from the pointer.
	bar->menuModel ().highlightRow (-1);
	CPoint over = menu->rowRect (r).getCenter ();
	// No button is held: moving over a row is enough.
	frame->platformOnMouseMoved (over, 0);
	EXPECT_EQ (model ().highlighted (), r);
	// Over a heading the row lit stays.
	CPoint heading = menu->rowRect (0).getCenter ();
	frame->platformOnMouseMoved (heading, 0);
	EXPECT_EQ (model ().highlighted (), r);
	writeRender ("editor-preset-menu-pointer");
}

// The model alone: type-ahead's second, and the same letter again.
TEST (PresetMenuModel, TypeAheadStartsAgainAfterASecondAndCyclesOnOneLetter)
{
	std::vector<NQ::PresetEntry> presets;
	// Three names begin with S, so a repeated "s" has somewhere to go. The last name begins with a
	// capital É in UTF-8.
	for (const char* name : {"Small Hall", "Strings Hall", "Sparse Hall", "Chamber", "\xC3\x89glise"})
		presets.push_back ({name, NQ::PresetEntry::Source::Factory, {}, {}, {}, false});
	NQ::PresetMenuModel model;
	// -1 says that no preset is loaded, so nothing is lit when the search begins.
	model.open (presets, -1, false, false);
	const auto at = [&] { return model.rows ()[static_cast<size_t> (model.highlighted ())].text; };
	// The second argument is the time in milliseconds, passed in so that the test need not wait.
	// 300 after the last key still belongs to the same search, 1400 does not.
	EXPECT_TRUE (model.typeAhead (U's', 10000));
	EXPECT_EQ (at (), "Small Hall");
	EXPECT_TRUE (model.typeAhead (U's', 10300));
	EXPECT_EQ (at (), "Strings Hall");
	// The capital counts as the same letter, so this is the third "s" and moves on to the third
	// name.
	EXPECT_TRUE (model.typeAhead (U'S', 10600));
	EXPECT_EQ (at (), "Sparse Hall");
	EXPECT_TRUE (model.typeAhead (U'c', 12000)) << "a second later: a new search";
	EXPECT_EQ (at (), "Chamber");
	EXPECT_TRUE (model.typeAhead (U'\u00E9', 14000)) << "case folded beyond ASCII";
	EXPECT_EQ (at (), "\xC3\x89glise");
	EXPECT_FALSE (model.typeAhead (U'x', 16000));
	EXPECT_EQ (at (), "\xC3\x89glise") << "nothing found: the highlight stays";
}

TEST_F (EditorTest, TellsTheHostWhichParameterIsUnderThePointer)
{
	FUnknownPtr<IParameterFinder> finder (view);
	ASSERT_TRUE (finder);
	for (int32_t id : {0, 3, 8})
	{
		CView* control = findControl<CControl> (frame, id);
		const CPoint p = inFrame (control, CPoint (2, 2));
		// A number that is no parameter's id, to show that findParameter really wrote the result.
		ParamID found = 12345;
		EXPECT_EQ (finder->findParameter (static_cast<int32> (p.x), static_cast<int32> (p.y), found),
		           kResultTrue);
		EXPECT_EQ (found, static_cast<ParamID> (id));
	}
	ParamID none = 12345;
	EXPECT_EQ (finder->findParameter (2, 2, none), kResultFalse) << "the title is no parameter";
}

TEST_F (EditorTest, TypingAValueParsesItThroughTheParameter)
{
	auto* rvb = findControl<CTextEdit> (frame, 4);
	const CPoint field = inFrame (rvb, CPoint (10, 10));
	press (field);
	release (field);
	ASSERT_TRUE (rvb->isEditingText ());
	// More than the six characters of "1.60 s": the first takes the selected text and the rest
	// meet an empty field, which must do no harm.
	for (int i = 0; i < 10; ++i)
		key (VKEY_BACK);
	type ("2.5");
	key (VKEY_RETURN);
	// Rvb Time runs from 0.6 to 8 s on a logarithmic scale, so 2.5 s is ln (4.167) / ln (13.33) =
	// 0.551.
	const double expected = std::log (2.5 / 0.6) / std::log (8.0 / 0.6);
	ASSERT_EQ (host.events.size (), 3u);
	EXPECT_NEAR (host.events[1].value, expected, 1e-6);
	// The field shows the parameter's own text for the value and not the characters typed.
	EXPECT_EQ (rvb->getText ().getString (), "2.50 s");

	// Text the parameter refuses leaves the value as it was, and reports nothing.
	host.events.clear ();
	press (field);
	for (int i = 0; i < 10; ++i)
		key (VKEY_BACK);
	type ("fast");
	key (VKEY_RETURN);
	// No begin either: the text is read before a gesture is opened, so the host does not see an
	// empty edit.
	EXPECT_TRUE (host.events.empty ());
	EXPECT_EQ (rvb->getText ().getString (), "2.50 s");

	// Escape drops what was typed.
	press (field);
	type ("9");
	key (VKEY_ESCAPE);
	EXPECT_TRUE (host.events.empty ());
	EXPECT_FALSE (rvb->isEditingText ());
}

//------------------------------------------------------------------------
// Value fields behave as text fields do: the click selects the value, keys
// move the caret and select, Return takes the text, Escape drops it, Tab
// moves on.

/** One key of a field's editing: a character, or a virtual key with modifiers. */
struct FieldKey
{
	// Either character or virt is set and the other is 0; modifier goes with both.
	int32_t character;
	unsigned char virt;
	unsigned char modifier;
};
constexpr FieldKey kLeft{0, VKEY_LEFT, 0}, kRight{0, VKEY_RIGHT, 0}, kHome{0, VKEY_HOME, 0},
    kEnd{0, VKEY_END, 0}, kBack{0, VKEY_BACK, 0}, kDel{0, VKEY_DELETE, 0},
    kShiftLeft{0, VKEY_LEFT, MODIFIER_SHIFT}, kShiftRight{0, VKEY_RIGHT, MODIFIER_SHIFT},
    kShiftHome{0, VKEY_HOME, MODIFIER_SHIFT}, kCtrlA{'a', 0, MODIFIER_CONTROL};

// The two selection numbers are equal when nothing is selected and then give the caret's place,
// counted from 0 at the start of the text.
struct FieldCase
{
	const char* name;
	std::vector<FieldKey> keys; // after the click that starts editing "1.60 s"
	const char* text;           // what the field then holds
	size_t selectionStart, selectionEnd;
};
void PrintTo (const FieldCase& c, std::ostream* os)
{
	*os << c.name;
}

// The text "1.60 s" has six places, 0 to 6. Right after the click gives up the selection at its
// end, so a "0" typed there leaves the caret at 7. Four times Shift+Right from the start selects
// "1.60", and typing "2.5" over it leaves "2.5 s" with the caret at 3.
const FieldCase kFieldCases[] = {
    {"the click selects all, so typing replaces", {{'3', 0, 0}}, "3", 1, 1},
    {"Right goes to the end", {kRight, {'0', 0, 0}}, "1.60 s0", 7, 7},
    {"Left goes to the start", {kLeft, {'2', 0, 0}}, "21.60 s", 1, 1},
    {"Backspace takes the selection", {kBack}, "", 0, 0},
    {"Backspace at the end takes one character", {kEnd, kBack}, "1.60 ", 5, 5},
    {"Delete at the start takes one character", {kHome, kDel}, ".60 s", 0, 0},
    {"Shift+Left selects backwards", {kEnd, kShiftLeft, kShiftLeft}, "1.60 s", 4, 6},
    {"Shift+Right selects forwards", {kHome, kShiftRight, kShiftRight, kShiftRight}, "1.60 s", 0, 3},
    {"Shift+Home selects to the start", {kEnd, kLeft, kShiftHome}, "1.60 s", 0, 5},
    {"typing replaces a Shift selection",
     {kHome, kShiftRight, kShiftRight, kShiftRight, kShiftRight, {'2', 0, 0}, {'.', 0, 0}, {'5', 0, 0}},
     "2.5 s",
     3,
     3},
    {"Ctrl+A selects all again", {kEnd, kCtrlA}, "1.60 s", 0, 6},
};

class ValueField : public EditorTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P (ValueField, KeysEditAndSelectLikeATextField)
{
	const FieldCase& c = GetParam ();
	auto* rvb = findControl<CTextEdit> (frame, 4);
	const CPoint field = inFrame (rvb, CPoint (10, 10));
	press (field);
	release (field);
	ASSERT_TRUE (rvb->isEditingText ());
	// The cases count their positions in this text, so it must be the start value with its unit.
	ASSERT_EQ (rvb->getEditText (), "1.60 s");
	for (const FieldKey& k : c.keys)
	{
		VstKeyCode code{k.character, k.virt, k.modifier};
		frame->platformOnKeyDown (code);
	}
	EXPECT_EQ (rvb->getEditText (), c.text);
	EXPECT_EQ (rvb->getSelectionStart (), c.selectionStart);
	EXPECT_EQ (rvb->getSelectionEnd (), c.selectionEnd);
	EXPECT_TRUE (host.events.empty ()) << "nothing reaches the host before Return";
}

INSTANTIATE_TEST_SUITE_P (Keys, ValueField, ::testing::ValuesIn (kFieldCases));

TEST_F (EditorTest, ATypedValueReplacesTheOldOneAsOneEdit)
{
	auto* rvb = findControl<CTextEdit> (frame, 4);
	const CPoint field = inFrame (rvb, CPoint (10, 10));
	press (field);
	release (field);
	type ("3.2");
	key (VKEY_RETURN);
	// The expected value is printed with the format the recorder uses in its summary, six
	// significant digits. The exact string shows that there is one begin, one perform and one end.
	EXPECT_EQ (
	    host.summary (), "b4 p4=" +
	                         []
	                         {
		                         char v[32];
		                         std::snprintf (v, sizeof (v), "%.6g",
		                                        std::log (3.2 / 0.6) / std::log (8.0 / 0.6));
		                         return std::string (v);
	                         }() +
	                         " e4");
	EXPECT_EQ (rvb->getText ().getString (), "3.20 s");
	EXPECT_FALSE (rvb->isEditingText ());
	EXPECT_EQ (frame->getFocusView (), nullptr);

	// With the unit kept, the parameter reads it too: "3.20 s" becomes "5 s".
	host.events.clear ();
	press (field);
	// Home gives up the selection that the click made. Four times Shift+Right then selects "3.20"
	// and leaves " s" standing.
	key (VKEY_HOME);
	for (int i = 0; i < 4; ++i)
	{
		VstKeyCode shiftRight{0, VKEY_RIGHT, MODIFIER_SHIFT};
		frame->platformOnKeyDown (shiftRight);
	}
	type ("5");
	EXPECT_EQ (rvb->getEditText (), "5 s");
	key (VKEY_RETURN);
	ASSERT_EQ (host.events.size (), 3u) << host.summary ();
	EXPECT_NEAR (host.events[1].value, std::log (5. / 0.6) / std::log (8.0 / 0.6), 1e-6);
	EXPECT_EQ (rvb->getText ().getString (), "5.00 s");
}

TEST_F (EditorTest, TextTheParameterCannotReadIsRefusedVisiblyAndBriefly)
{
	auto* rvb = findControl<CTextEdit> (frame, 4);
	const CPoint field = inFrame (rvb, CPoint (10, 10));
	press (field);
	type ("fast");
	key (VKEY_RETURN);
	EXPECT_TRUE (host.events.empty ());
	EXPECT_EQ (rvb->getText ().getString (), "1.60 s");
	EXPECT_FALSE (rvb->isEditingText ());
	// Asked before the timer is fired below, as the mark goes away by itself.
	ASSERT_TRUE (rvb->isShowingRefusal ());

	// The refusal is drawn: the field's edge turns red for a moment.
	auto context = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), 1.);
	frame->drawFrame (context);
	const auto pixels = context->readPixels ();
	// The middle of the field's upper edge, a little inside its border, where no character is
	// drawn.
	const CPoint edge = inFrame (rvb, CPoint (rvb->getWidth () / 2., 1.5));
	// The image is stored row by row, so a pixel lies at y * width + x. Red is in bits 16 to 23
	// and green in bits 8 to 15: much red with little green is the refusal's colour.
	const uint32_t p =
	    pixels.argb[static_cast<size_t> (edge.y) * pixels.width + static_cast<size_t> (edge.x)];
	EXPECT_GT ((p >> 16) & 0xFF, 150u) << std::hex << p;
	EXPECT_LT ((p >> 8) & 0xFF, 120u) << std::hex << p;

	// Runs the pending timers at once instead of waiting for them; the one that ends the refusal
	// is among them.
	CVSTGUITimer::fireAllPending ();
	EXPECT_FALSE (rvb->isShowingRefusal ());
}

TEST_F (EditorTest, TabTakesTheTextAndWalksEveryControlInSignalOrder)
{
	// The preset bar, Bypass, then each fader and its value: INPUT (LPCut,
	// Predelay), ROOM (Size, Diffusion), DECAY (Rvb Time, HFDamp), OUTPUT
	// (Mix, Level); last the about button.
	auto* bar = findView<NQ::PresetBar> (frame);
	auto* bypass = findControl<COnOffButton> (frame, 0);
	COnOffButton* about = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             // The about button belongs to no parameter and has a negative tag, which
		             // tells it from Bypass, the other button of this class.
		             if (auto* b = dynamic_cast<COnOffButton*> (v); b && b->getTag () < 0)
			             about = b;
	             });
	ASSERT_TRUE (bar && bypass && about);
	// The expected order is written out by hand and not taken from the panel, so a view moved in
	// the description shows up here. It has 2 + 8 * 2 + 1 = 19 stops.
	std::vector<CView*> order{bar, bypass};
	for (int32_t tag : {8, 3, 5, 6, 4, 7, 2, 1})
	{
		order.push_back (findControl<CSlider> (frame, tag));
		order.push_back (findControl<CTextEdit> (frame, tag));
	}
	order.push_back (about);

	auto* first = findControl<CTextEdit> (frame, 8);
	const CPoint field = inFrame (first, CPoint (10, 10));
	press (field);
	release (field);
	type ("1000");
	VstKeyCode tab{0, VKEY_TAB, 0};
	frame->platformOnKeyDown (tab);
	// Just the beginning is compared, since this test is about the edit being made when Tab leaves
	// the field and not about its value.
	EXPECT_EQ (host.summary ().substr (0, 5), "b8 p8") << "Tab takes the typed value";
	const size_t start =
	    static_cast<size_t> (std::find (order.begin (), order.end (), first) - order.begin ());
	// The first Tab was sent above, so round i checks the stop reached and then sends the next.
	// After 19 rounds the focus has gone all the way round and one stop further.
	for (size_t i = 1; i <= order.size (); ++i)
	{
		CView* expected = order[(start + i) % order.size ()];
		ASSERT_EQ (frame->getFocusView (), expected) << "stop " << i;
		if (auto* now = dynamic_cast<CTextEdit*> (expected))
		{
			EXPECT_TRUE (now->isEditingText ());
			EXPECT_EQ (now->getSelectionEnd () - now->getSelectionStart (), now->getEditText ().size ())
			    << "the whole value is selected";
		}
		frame->platformOnKeyDown (tab);
	}
	EXPECT_EQ (frame->getFocusView (), order[(start + 1) % order.size ()]) << "round at the end";
	VstKeyCode shiftTab{0, VKEY_TAB, MODIFIER_SHIFT};
	frame->platformOnKeyDown (shiftTab);
	// The first goes back to the field where the test began, the second to the stop before it, its
	// fader.
	frame->platformOnKeyDown (shiftTab);
	EXPECT_EQ (frame->getFocusView (), order[(start + order.size () - 1) % order.size ()]);
}

TEST_F (EditorTest, AfterReturnTabGoesOnFromTheFieldThatWasLeft)
{
	auto* rvb = findControl<CTextEdit> (frame, 4);
	press (inFrame (rvb, CPoint (10, 10)));
	type ("2");
	key (VKEY_RETURN);
	ASSERT_EQ (frame->getFocusView (), nullptr);
	key (VKEY_TAB);
	// Return leaves no view focused, yet Tab does not start from the top: the frame goes on from
	// the field of parameter 4, after which comes the fader of parameter 7.
	EXPECT_EQ (frame->getFocusView (), findControl<CSlider> (frame, 7)) << "HFDamp's fader, after Rvb Time";
}

TEST_F (EditorTest, AFaderTakesArrowsPagesEndsAndTypingGoesToItsValue)
{
	auto* slider = findControl<CSlider> (frame, 4);
	auto* field = findControl<CTextEdit> (frame, 4);
	frame->setFocusView (slider);
	const float start = slider->getValueNormalized ();
	const struct
	{
		unsigned char virt;
		float expected;
	} keys[] = {{VKEY_UP, start + 0.01f},
	            {VKEY_PAGEUP, start + 0.11f},
	            {VKEY_NEXT, start + 0.01f},
	            {VKEY_PAGEDOWN, start - 0.09f},
	            {VKEY_END, 1.f},
	            {VKEY_HOME, 0.f}};
	for (const auto& k : keys)
	{
		host.events.clear ();
		key (k.virt);
		EXPECT_NEAR (slider->getValueNormalized (), k.expected, 1e-5) << int (k.virt);
		EXPECT_EQ (host.summary ().substr (0, 2), "b4") << "one edit per key";
		EXPECT_EQ (host.summary ().substr (host.summary ().size () - 2), "e4");
	}
	// A digit on the fader starts its value field with it.
	host.events.clear ();
	type ("5");
	// The fader hands the keyboard to its field, and the digit is the field's first character in
	// place of the old value.
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_EQ (field->getEditText (), "5");
	key (VKEY_RETURN);
	EXPECT_EQ (field->getText ().getString (), "5.00 s");
	EXPECT_NEAR (slider->getValueNormalized (), std::log (5. / 0.6) / std::log (8.0 / 0.6), 1e-5);
}

TEST_F (EditorTest, AClickInAFieldBeingEditedPlacesTheCaretAndADragSelects)
{
	auto* rvb = findControl<CTextEdit> (frame, 4);
	press (inFrame (rvb, CPoint (10, 10)));
	// Drawn once, so the field knows where its characters are.
	auto context = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), 1.);
	frame->drawFrame (context);
	const CCoord y = rvb->getHeight () / 2.;
	// Left of the first character, so the caret goes to 0 and the selection that the first click
	// made is gone.
	press (inFrame (rvb, CPoint (1, y)));
	EXPECT_EQ (rvb->getSelectionStart (), 0u);
	EXPECT_EQ (rvb->getSelectionEnd (), 0u);
	// Dragging to the right edge takes the selection from the caret to the end of the text.
	drag (inFrame (rvb, CPoint (rvb->getWidth () - 1, y)));
	release (inFrame (rvb, CPoint (rvb->getWidth () - 1, y)));
	EXPECT_EQ (rvb->getSelectionStart (), 0u);
	EXPECT_EQ (rvb->getSelectionEnd (), rvb->getEditText ().size ());
	type ("2");
	EXPECT_EQ (rvb->getEditText (), "2");
	// Left and Shift+End select the "2" again, so that the pictures show a selection.
	key (VKEY_LEFT);
	VstKeyCode shiftEnd{0, VKEY_END, MODIFIER_SHIFT};
	frame->platformOnKeyDown (shiftEnd);
	for (double scale : {1., 2.})
	{
		auto shot = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), scale);
		frame->drawFrame (shot);
		EXPECT_TRUE (shot->writePNG ("editor-typing-" + std::to_string (static_cast<int> (scale)) + "x.png"));
	}
}

TEST_F (EditorTest, TheFocusedControlShowsARingAndArrowKeysStillMoveAFader)
{
	auto* mix = findControl<CSlider> (frame, 2);
	// Draws the whole panel anew, so that two images can be compared pixel by pixel.
	const auto render = [&]
	{
		auto context = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), 1.);
		frame->drawFrame (context);
		return context->readPixels ();
	};
	const auto before = render ();
	press (inFrame (mix, CPoint (mix->getWidth () / 2., 2)));
	release (inFrame (mix, CPoint (mix->getWidth () / 2., 2)));
	ASSERT_EQ (frame->getFocusView (), mix);
	const auto after = render ();
	// A pixel just outside the fader's left edge, halfway down, changed.
	const CPoint outside = inFrame (mix, CPoint (-1, mix->getHeight () / 2.));
	// Both images have the same width, so one index serves for both. The pixel lies outside the
	// fader, where its handle, which the click may have moved, cannot be the cause of the change.
	const size_t i = static_cast<size_t> (outside.y) * before.width + static_cast<size_t> (outside.x);
	EXPECT_NE (before.argb[i], after.argb[i]);

	host.events.clear ();
	key (VKEY_UP);
	EXPECT_EQ (host.summary ().substr (0, 2), "b2");
}

TEST_F (EditorTest, BypassButtonTogglesTheBypassParameter)
{
	auto* bypass = findControl<COnOffButton> (frame, 0);
	const CPoint p = inFrame (bypass, CPoint (10, 10));
	press (p);
	// The button switches on the press already, with a complete gesture; no release is sent.
	EXPECT_EQ (host.summary (), "b0 p0=1 e0");
	press (p);
	EXPECT_EQ (host.summary (), "b0 p0=1 e0 b0 p0=0 e0");
}

/** The about area's button and label in the real editor. */
TEST_F (EditorTest, AboutLabelShowsTheVersionLineWhileTheButtonIsOn)
{
	COnOffButton* button = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (auto* b = dynamic_cast<COnOffButton*> (v); b && b->getTag () < 0)
			             button = b;
	             });
	ASSERT_NE (button, nullptr);
	// The label is looked for among the neighbours of the button, because other labels on the
	// panel have nothing to do with it.
	auto* area = dynamic_cast<CViewContainer*> (button->getParentView ());
	ASSERT_NE (area, nullptr);
	CTextLabel* label = nullptr;
	area->forEachChild (
	    [&] (CView* v)
	    {
		    if (auto* l = dynamic_cast<CTextLabel*> (v))
			    label = l;
	    });
	ASSERT_NE (label, nullptr);

	// The line is empty until it is asked for, whatever title the description gives the label.
	EXPECT_EQ (label->getText ().getString (), "");
	const CPoint p = inFrame (button, CPoint (9, 9));
	press (p);
	EXPECT_EQ (label->getText ().getString (), kVersionLine);
	press (p);
	EXPECT_EQ (label->getText ().getString (), "");
	EXPECT_TRUE (host.events.empty ()) << "the about button is no parameter";
}

TEST (EditorCreation, OnlyTheNameEditorGivesAnEditorAndItSetsLinearKnobs)
{
	setResourceFolder (kResources);
	auto* controller = new NQ::PlugController;
	controller->initialize (nullptr);
	// The name must match exactly: another case, a trailing space or an empty name gives no
	// editor.
	for (const char* name : {"Editor", "editor2", "", "editor "})
		EXPECT_EQ (controller->createView (name), nullptr) << '"' << name << '"';
	EXPECT_EQ (controller->createView (nullptr), nullptr);
	// Set to another mode first, so that the linear mode found below must come from creating the
	// editor.
	controller->setKnobMode (kCircularMode);
	IPlugView* view = controller->createView ("editor");
	ASSERT_NE (view, nullptr);
	EXPECT_EQ (EditController::getHostKnobMode (), kLinearMode);
	ViewRect size;
	EXPECT_EQ (view->getSize (&size), kResultTrue);
	EXPECT_EQ (size.getWidth (), 660);
	EXPECT_EQ (size.getHeight (), 440);
	EXPECT_EQ (view->isPlatformTypeSupported (kNativeWindow), kResultTrue);
	EXPECT_EQ (view->isPlatformTypeSupported (kForeignWindow), kResultFalse);
	// The window type is right but there is no parent window, so the view must refuse rather than
	// open.
	EXPECT_EQ (view->attached (nullptr, kNativeWindow), kResultFalse);
	view->release ();
	controller->terminate ();
	controller->release ();
}

TEST (EditorCreation, ManyEditorsOpenAndCloseInOneProcess)
{
	setResourceFolder (kResources);
	auto* controller = new NQ::PlugController;
	controller->initialize (nullptr);
	for (int i = 0; i < 20; ++i)
	{
		IPlugView* view = controller->createView ("editor");
		auto* editor = dynamic_cast<VST3Editor*> (view);
		ASSERT_TRUE (editor && editor->open (nullptr));
		// Changes a value while the editor listens; the change after close tries the same with the
		// views gone but the view object still held.
		controller->setParamNormalized (2, i / 20.);
		editor->close ();
		controller->setParamNormalized (2, 0.5); // no editor listens any more
		view->release ();
	}
	controller->terminate ();
	controller->release ();
}

//------------------------------------------------------------------------
// The about sub-controller on descriptions of our own: creation order and
// deletion order.

/** Writes what happens to the about area's views and its controller. */
std::string gLifeLog;

struct LoggedAbout : NQ::PlugAboutController<NQ::PlugController>
{
	explicit LoggedAbout (bool buttonStartsOn) : buttonStartsOn (buttonStartsOn) {}
	~LoggedAbout () override { gLifeLog += "controller;"; }
	// Switches the button on before the base class sees it, as a description with the button
	// already on would. The controls are watched from here on, so that their end is written to the
	// log.
	CView* verifyView (CView* view, const UIAttributes& a, const IUIDescription* d) override
	{
		if (auto* b = dynamic_cast<COnOffButton*> (view); b && buttonStartsOn)
			b->setValue (1.f);
		if (dynamic_cast<CControl*> (view))
			view->registerViewListener (&deletions);
		return NQ::PlugAboutController<NQ::PlugController>::verifyView (view, a, d);
	}
	// Lives in the controller, so the views must be deleted before it. The order of the log
	// entries is the proof of that.
	struct Deletions : ViewListenerAdapter
	{
		void viewWillDelete (CView* view) override
		{
			gLifeLog += dynamic_cast<COnOffButton*> (view) ? "button;" : "label;";
			view->unregisterViewListener (this);
		}
	} deletions;
	bool buttonStartsOn;
};

struct AboutHost : IController
{
	explicit AboutHost (bool buttonStartsOn) : buttonStartsOn (buttonStartsOn) {}
	void valueChanged (CControl*) override {}
	IController* createSubController (UTF8StringPtr name, const IUIDescription*) override
	{
		// For another name there is no sub-controller. The object made here is deleted with the
		// views it serves, as the log shows, and not by the host.
		return std::string (name) == "AboutController" ? new LoggedAbout (buttonStartsOn) : nullptr;
	}
	bool buttonStartsOn;
};

// The children are created in the order of the text, so the argument decides whether the
// controller meets the button or the label first.
std::string aboutDescription (bool buttonFirst)
{
	const std::string button = R"("COnOffButton": {"attributes": {"origin": "0, 0", "size": "10, 10"}})";
	const std::string label =
	    R"("CTextLabel": {"attributes": {"origin": "20, 0", "size": "100, 10", "title": "x"}})";
	const std::string first = buttonFirst ? button : label;
	const std::string second = buttonFirst ? label : button;
	return R"({"vstgui-ui-description": {"version": "1", "templates": {"view": {
	  "attributes": {"class": "CViewContainer", "size": "200, 20", "sub-controller": "AboutController"},
	  "children": {)" +
	       first + ", " + second + "}}}}}";
}

// Plain pointers into the tree, valid until the root is forgotten.
struct AboutViews
{
	CViewContainer* area;
	COnOffButton* button{nullptr};
	CTextLabel* label{nullptr};
};

AboutViews findAbout (CView* root)
{
	AboutViews v{dynamic_cast<CViewContainer*> (root)};
	forEachView (root,
	             [&] (CView* view)
	             {
		             if (auto* b = dynamic_cast<COnOffButton*> (view))
			             v.button = b;
		             else if (auto* l = dynamic_cast<CTextLabel*> (view))
			             v.label = l;
	             });
	return v;
}

TEST (AboutController, ButtonCreatedBeforeTheLabelLeavesItEmptyUntilTheFirstChange)
{
	UIDescription description ("inline");
	ASSERT_TRUE (description.parseText (aboutDescription (true)));
	AboutHost host (true);
	gLifeLog.clear ();
	CView* root = description.createView ("view", &host);
	ASSERT_NE (root, nullptr);
	AboutViews v = findAbout (root);
	ASSERT_TRUE (v.button && v.label);
	EXPECT_EQ (v.button->getValue (), 1.f);
	EXPECT_EQ (v.label->getText ().getString (), "")
	    << "the label's title is replaced even though the button is on";
	v.button->setValue (0.f);
	// Setting the value does not tell the listener; this call does, as a click would.
	v.button->valueChanged ();
	EXPECT_EQ (v.label->getText ().getString (), "");
	v.button->setValue (1.f);
	v.button->valueChanged ();
	EXPECT_EQ (v.label->getText ().getString (), kVersionLine);

	// Gives up the one reference to the tree, which deletes the views and then their controller.
	root->forget ();
	EXPECT_EQ (gLifeLog, "button;label;controller;") << "children go first, then the controller";
}

TEST (AboutController, LabelFirstShowsTheButtonsStateAndDiesAfterItsViews)
{
	UIDescription description ("inline");
	ASSERT_TRUE (description.parseText (aboutDescription (false)));
	AboutHost host (true);
	gLifeLog.clear ();
	CView* root = description.createView ("view", &host);
	ASSERT_NE (root, nullptr);
	AboutViews v = findAbout (root);
	// The label was known when the button came, so the button's state could be shown at once. In
	// the other order that waits for the first change.
	EXPECT_EQ (v.label->getText ().getString (), kVersionLine);
	root->forget ();
	// The views go in the order in which they were created, and the controller is still last.
	EXPECT_EQ (gLifeLog, "label;button;controller;");
}

TEST (AboutController, ANotANumberButtonValueCountsAsOff)
{
	UIDescription description ("inline");
	ASSERT_TRUE (description.parseText (aboutDescription (false)));
	AboutHost host (false);
	CView* root = description.createView ("view", &host);
	AboutViews v = findAbout (root);
	// A second controller, fed by hand with views from a description. It lives on this stack and
	// not in the tree, so it outlasts the views.
	NQ::PlugAboutController<NQ::PlugController> about;
	about.verifyView (v.label, {}, nullptr);
	about.verifyView (v.button, {}, nullptr);
	v.button->setValue (1.f);
	// Called directly on this controller, because the button's own listener is not what is tested
	// here.
	about.valueChanged (v.button);
	EXPECT_EQ (v.label->getText ().getString (), kVersionLine);
	root->forget (); // the about controller above is told and forgets both views
	EXPECT_EQ (about.getControlListener ("x"), &about);
}

//------------------------------------------------------------------------
// The slider's "mode" attribute.

CView* sliderFrom (UIDescription& description, const std::string& attributes)
{
	// The extra attributes follow the size, so they have to begin with a comma. The caller owns
	// the returned root and has to forget it.
	const std::string text = R"({"vstgui-ui-description": {"version": "1", "templates": {"view": {
	  "attributes": {"class": "CViewContainer", "size": "100, 100"},
	  "children": {"CSlider": {"attributes": {"origin": "0, 0", "size": "20, 100")" +
	                         attributes + "}}}}}}}";
	EXPECT_TRUE (description.parseText (text));
	return description.createView ("view", nullptr);
}

// writtenBack is the name the view factory gives for the slider's mode, which need not be the text
// that was read.
struct ModeCase
{
	const char* attributes;
	CSliderBase::Mode mode;
	const char* writtenBack;
};

TEST (SliderModeAttribute, ReadsTheNamesExactlyAndWritesBackTheSlidersOwnMode)
{
	// Names are matched with their case, and an unknown one leaves the global mode. "free-click"
	// gives free click for "true" and touch for other text. Where both are given "mode" wins, in
	// whichever order they stand.
	const ModeCase cases[] = {
	    {"", CSliderBase::kUseGlobal, "use global"},
	    {R"(, "mode": "ramp")", CSliderBase::kRampMode, "ramp"},
	    {R"(, "mode": "NQ free click")", CSliderBase::kNQFreeClickMode, "NQ free click"},
	    {R"(, "mode": "touch")", CSliderBase::kTouchMode, "touch"},
	    {R"(, "mode": "relative touch")", CSliderBase::kRelativeTouchMode, "relative touch"},
	    {R"(, "mode": "Ramp")", CSliderBase::kUseGlobal, "use global"},
	    {R"(, "mode": "nq free click")", CSliderBase::kUseGlobal, "use global"},
	    {R"(, "free-click": "true")", CSliderBase::kFreeClickMode, "free click"},
	    {R"(, "free-click": "yes")", CSliderBase::kTouchMode, "touch"},
	    {R"(, "free-click": "true", "mode": "ramp")", CSliderBase::kRampMode, "ramp"},
	    {R"(, "mode": "ramp", "free-click": "true")", CSliderBase::kRampMode, "ramp"},
	};
	for (const auto& c : cases)
	{
		UIDescription description ("inline");
		CView* root = sliderFrom (description, c.attributes);
		ASSERT_NE (root, nullptr) << c.attributes;
		auto* slider = dynamic_cast<CSlider*> (static_cast<CViewContainer*> (root)->getView (0));
		ASSERT_NE (slider, nullptr);
		EXPECT_EQ (slider->getSliderMode (), c.mode) << c.attributes;
		UIAttributes back;
		// Asks the factory for the slider's attributes as the description would be saved, so
		// reading and writing are checked against each other.
		ASSERT_TRUE (description.getViewAttributes (slider, back));
		ASSERT_NE (back.getAttributeValue ("mode"), nullptr);
		EXPECT_EQ (*back.getAttributeValue ("mode"), c.writtenBack) << c.attributes;
		root->forget ();
	}
}

TEST (SliderModeAttribute, IsAListOfTheSixNamesInOrder)
{
	const IViewCreator* creator = UIViewFactory::instance ().getCreator ("CSlider");
	ASSERT_NE (creator, nullptr);
	EXPECT_EQ (creator->getAttributeType ("mode"), IViewCreator::kListType);
	ConstStringPtrList values;
	ASSERT_TRUE (creator->getPossibleListValues ("mode", values));
	std::vector<std::string> names;
	for (auto* v : values)
		names.push_back (*v);
	EXPECT_EQ (names, (std::vector<std::string>{"touch", "relative touch", "free click", "NQ free click",
	                                            "ramp", "use global"}));
	StringList attributes;
	UIViewFactory::instance ().getAttributeNames ("CSlider", attributes);
	// The place of a name in the list of attributes; a name that is missing gives the list's
	// length.
	auto at = [&] (const char* n)
	{ return std::find (attributes.begin (), attributes.end (), n) - attributes.begin (); };
	// Attributes are applied in this order, so the later "mode" overrides what "free-click" has
	// set.
	EXPECT_LT (at ("free-click"), at ("mode")) << "the older boolean is read first";
}

//------------------------------------------------------------------------
// A damaged description: no editor, a message, and the host goes on.

class DamagedDescription : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// The test's name keeps the folders of two tests apart.
		folder = std::filesystem::temp_directory_path () /
		         ("nq-uidesc-" + std::to_string (::testing::UnitTest::GetInstance ()->random_seed ()) + "-" +
		          ::testing::UnitTest::GetInstance ()->current_test_info ()->name ());
		// Clears what an interrupted run may have left, since copying onto existing files is an
		// error.
		std::filesystem::remove_all (folder);
		std::filesystem::copy (kResources, folder, std::filesystem::copy_options::recursive);
		std::ifstream in (folder / "plug.uidesc");
		std::stringstream s;
		s << in.rdbuf ();
		original = s.str ();
		// From here on views are built from the copy, so the bundle's own description stays as it
		// is.
		setResourceFolder (folder.string ());
	}
	void TearDown () override
	{
		// The resource folder holds for the whole process; without setting it back, later tests
		// would look in a folder that is gone.
		setResourceFolder (kResources);
		std::filesystem::remove_all (folder);
	}
	void write (const std::string& text)
	{
		std::ofstream out (folder / "plug.uidesc", std::ios::binary | std::ios::trunc);
		out << text;
	}
	static std::string replaced (std::string text, const std::string& from, const std::string& to)
	{
		const auto at = text.find (from);
		// If the text to be damaged is no longer in the description the case must fail here, as it
		// would otherwise run with an intact one. The first occurrence alone is replaced.
		EXPECT_NE (at, std::string::npos) << from;
		if (at != std::string::npos)
			text.replace (at, from.size (), to);
		return text;
	}
	// Creating the view is where the description is read, so it need not be opened. The controller
	// is new each time and reads the file as it is now.
	bool editorOpens ()
	{
		auto* controller = new NQ::PlugController;
		controller->initialize (nullptr);
		IPlugView* view = controller->createView ("editor");
		const bool opened = view != nullptr;
		if (view)
			view->release ();
		controller->terminate ();
		controller->release ();
		return opened;
	}

	std::filesystem::path folder;
	std::string original;
};

TEST_F (DamagedDescription, TheIntactCopyOpens)
{
	// Shows that the copy as such works, so that a missing editor in the next test comes from the
	// damage.
	EXPECT_TRUE (editorOpens ());
}

TEST_F (DamagedDescription, GivesNoEditor)
{
	// Each case breaks one thing, from the text as a whole to a single attribute. The nested
	// brackets test the depth of a parser that calls itself: 5000 levels must be refused and not
	// exhaust the stack.
	const std::pair<const char*, std::string> cases[] = {
	    {"empty", ""},
	    {"truncated", original.substr (0, original.size () / 2)},
	    {"malformed", "{{{ not json"},
	    {"not a description", R"({"something": {}})"},
	    {"unknown class", replaced (original, "\"CTextEdit\"", "\"CTextEditor\"")},
	    {"missing template", replaced (original, "\"view\": {", "\"view2\": {")},
	    {"missing bitmap", replaced (original, "fader_cap.png", "no_such_file.png")},
	    {"unknown bitmap name",
	     replaced (original, "\"handle-bitmap\": \"fader_cap\"", "\"handle-bitmap\": \"nope\"")},
	    {"bad size", replaced (original, "\"660, 440\"", "\"660, tall\"")},
	    {"bad colour", replaced (original, "\"#15181dff\"", "\"#15181dzz\"")},
	    {"bad orientation",
	     replaced (original, "\"orientation\": \"vertical\"", "\"orientation\": \"sideways\"")},
	    {"unknown font", replaced (original, "\"font\": \"value\"", "\"font\": \"nofont\"")},
	    {"children in a slider", replaced (original, "\"wheel-inc-value\": \"0.01\",",
	                                       "\"wheel-inc-value\": \"0.01\"}, \"children\": {\"CView\": {}}, "
	                                       "\"x\": {\"y\": \"z\",")},
	    {"deep nesting", std::string (5000, '[') + std::string (5000, ']')},
	};
	for (const auto& [name, text] : cases)
	{
		write (text);
		EXPECT_FALSE (editorOpens ()) << name;
	}
	std::filesystem::remove (folder / "plug.uidesc");
	EXPECT_FALSE (editorOpens ()) << "missing file";
}

//------------------------------------------------------------------------
// What assistive technology reads: the tree projected from the views (the
// platform bridges serve it; the Windows one is tested under wine).

/** The tree below an element, one line per element, indented by depth. */
void outline (const AccessibleElement& e, int depth, std::vector<std::string>& lines)
{
	AccessibleInfo info;
	// An element that cannot be described is left out together with what lies below it.
	if (!Accessibility::describe (e, info))
		return;
	// Indexed by the role's number, so the names must stand in the order of the AccessibleRole
	// values.
	static const char* const roles[] = {"none",   "panel",  "group",     "text",   "image",
	                                    "button", "toggle", "check box", "slider", "edit",
	                                    "combo",  "list",   "list item"};
	std::string line (static_cast<size_t> (depth * 2), ' ');
	line += std::string (roles[static_cast<int> (info.role)]) + " \"" + info.name + "\"";
	if (!info.value.empty ())
		line += " = " + info.value;
	lines.push_back (line);
	for (const AccessibleElement& child : Accessibility::children (e))
	{
		// Going up must lead back to where the walk came from; a screen reader moves in both
		// directions.
		EXPECT_EQ (Accessibility::parent (child), e) << line;
		outline (child, depth + 1, lines);
	}
}

TEST_F (EditorTest, TheAccessibleTreeNamesEveryControlByItsParameter)
{
	std::vector<std::string> lines;
	// Part 0 stands for the view itself. Other numbers name parts within a view, such as the
	// buttons and the name in the preset bar.
	outline ({frame, 0}, 0, lines);
	std::string all;
	for (const auto& l : lines)
		all += l + "\n";
	// The groups and their order follow the Tab order. Fader and field of a parameter have the
	// same name and value and differ in their role.
	const std::vector<std::string> expected = {"panel \"nq VELARO Hall\"",
	                                           "  text \"nq VELARO\"",
	                                           "  text \"HALL REVERB\"",
	                                           "  group \"Preset\"",
	                                           "    button \"Previous preset\"",
	                                           "    combo \"Preset\" = Default",
	                                           "    button \"Next preset\"",
	                                           "  toggle \"Bypass\"",
	                                           "  group \"INPUT\"",
	                                           "    slider \"LPCut\" = 2500 Hz",
	                                           "    edit \"LPCut\" = 2500 Hz",
	                                           "    slider \"Predelay\" = 20.0 ms",
	                                           "    edit \"Predelay\" = 20.0 ms",
	                                           "  group \"ROOM\"",
	                                           "    slider \"Size\" = 10000 m3",
	                                           "    edit \"Size\" = 10000 m3",
	                                           "    slider \"Diffusion\" = 100 %",
	                                           "    edit \"Diffusion\" = 100 %",
	                                           "  group \"DECAY\"",
	                                           "    slider \"Rvb Time\" = 1.60 s",
	                                           "    edit \"Rvb Time\" = 1.60 s",
	                                           "    slider \"HFDamp\" = 75 %",
	                                           "    edit \"HFDamp\" = 75 %",
	                                           "  group \"OUTPUT\"",
	                                           "    slider \"Mix\" = 50 %",
	                                           "    edit \"Mix\" = 50 %",
	                                           "    slider \"Level\" = 0.00 dB",
	                                           "    edit \"Level\" = 0.00 dB",
	                                           "  image \"Decay time\"",
	                                           "  toggle \"About\"",
	                                           "  text \"MERLOQ Soft\""};
	EXPECT_EQ (lines, expected) << all;

	// The version line is read while it is shown.
	COnOffButton* about = nullptr;
	forEachView (frame,
	             [&] (CView* v)
	             {
		             if (auto* b = dynamic_cast<COnOffButton*> (v); b && b->getTag () < 0)
			             about = b;
	             });
	// Works the button as a screen reader would, without the mouse.
	ASSERT_TRUE (Accessibility::perform ({about, 0}, AccessibleAction::kDefault));
	lines.clear ();
	outline ({frame, 0}, 0, lines);
	ASSERT_GE (lines.size (), 2u);
	// The shown line comes after the About button and before the last text of the panel, so it is
	// the last but one.
	EXPECT_EQ (lines[lines.size () - 2], "  text \"" + kVersionLine + "\"");
}

TEST_F (EditorTest, AValueSetByAScreenReaderIsReadAsTypedText)
{
	auto* slider = findControl<CSlider> (frame, 4);
	auto* field = findControl<CTextEdit> (frame, 4);
	const AccessibleElement fader{slider, 0};
	ASSERT_TRUE (Accessibility::perform (fader, AccessibleAction::kSetValue, "3.2"));
	char expected[32];
	// The summary is one begin, one perform and one end with the value on the logarithmic scale,
	// the same as when 3.2 is typed into the field.
	std::snprintf (expected, sizeof (expected), "b4 p4=%.6g e4", std::log (3.2 / 0.6) / std::log (8.0 / 0.6));
	EXPECT_EQ (host.summary (), expected) << "one edit, as typed text";
	AccessibleInfo info;
	ASSERT_TRUE (Accessibility::describe (fader, info));
	EXPECT_EQ (info.value, "3.20 s");
	EXPECT_EQ (info.description, "0.60 s to 8.00 s");
	EXPECT_EQ (field->getText ().getString (), "3.20 s") << "the value field follows";

	// Refused: nothing changes, nothing reaches the host.
	for (const char* bad : {"fast", "", "nan"})
	{
		host.events.clear ();
		EXPECT_FALSE (Accessibility::perform (fader, AccessibleAction::kSetValue, bad)) << bad;
		EXPECT_FALSE (Accessibility::perform ({field, 0}, AccessibleAction::kSetValue, bad)) << bad;
		EXPECT_TRUE (host.events.empty ()) << bad;
		EXPECT_EQ (field->getText ().getString (), "3.20 s") << bad;
	}
	// Out of range: clamped, as typed text is.
	for (const char* high : {"99", "1e999"})
	{
		ASSERT_TRUE (Accessibility::perform ({field, 0}, AccessibleAction::kSetValue, high));
		EXPECT_EQ (field->getText ().getString (), "8.00 s");
	}
	ASSERT_TRUE (Accessibility::perform (fader, AccessibleAction::kSetValue, "0.1 s"));
	// 0.1 s lies below the range and ends at its lower bound of 0.6 s, which is 0 normalized.
	EXPECT_NEAR (slider->getValueNormalized (), 0., 1e-6);
}

TEST_F (EditorTest, TheMenuIsAListWhoseItemsAreSelectedAndLoaded)
{
	auto* bar = findView<NQ::PresetBar> (frame);
	// The bar is one view that draws several controls; this part is its name field, which appears
	// as a combo box.
	const AccessibleElement name{bar, NQ::PresetBar::kNamePart};
	AccessibleInfo info;
	ASSERT_TRUE (Accessibility::describe (name, info));
	EXPECT_TRUE (info.state & AccessibleState::kCollapsed);
	ASSERT_TRUE (Accessibility::perform (name, AccessibleAction::kDefault));
	auto* menu = dynamic_cast<NQ::PresetMenuView*> (bar->openOverlay ());
	ASSERT_TRUE (menu);
	ASSERT_TRUE (Accessibility::describe (name, info));
	EXPECT_TRUE (info.state & AccessibleState::kExpanded);
	// The open menu has the keyboard, and a screen reader has to be told so in order to follow.
	EXPECT_EQ (Accessibility::focus (frame).view, menu);

	const auto top = Accessibility::children ({frame, 0});
	ASSERT_EQ (top.back (), (AccessibleElement{menu, 0})) << "the menu is read last, over the panel";
	const auto parts = Accessibility::children ({menu, 0});
	// The list of presets, the Save button and the Keep Mix box, in this order.
	ASSERT_EQ (parts.size (), 3u);
	const auto rows = Accessibility::children (parts[0]);
	std::vector<std::string> names;
	AccessibleElement smallHall;
	for (const auto& r : rows)
		if (Accessibility::describe (r, info) && info.role == AccessibleRole::kListItem)
		{
			names.push_back (info.name);
			if (info.name == "Small Hall")
				smallHall = r;
		}
	EXPECT_EQ (names.size (), NQ::factoryPresets ().size ());
	ASSERT_TRUE (smallHall);
	ASSERT_TRUE (Accessibility::describe (parts[1], info));
	EXPECT_EQ (info.role, AccessibleRole::kButton);
	ASSERT_TRUE (Accessibility::describe (parts[2], info));
	EXPECT_EQ (info.role, AccessibleRole::kCheckBox);

	// Selecting moves the highlight and loads nothing yet; the default action further down does
	// the loading.
	ASSERT_TRUE (Accessibility::perform (smallHall, AccessibleAction::kSelect));
	ASSERT_TRUE (Accessibility::describe (smallHall, info));
	EXPECT_TRUE (info.state & AccessibleState::kSelected);
	// The focus is the lit row and not the menu as a whole, so that its name is read out.
	EXPECT_EQ (Accessibility::focus (frame), smallHall);
	ASSERT_TRUE (Accessibility::perform (smallHall, AccessibleAction::kDefault));
	EXPECT_EQ (bar->openOverlay (), nullptr) << "loading closes the menu";
	ASSERT_TRUE (Accessibility::describe (name, info));
	EXPECT_EQ (info.value, "Small Hall");
	EXPECT_FALSE (host.events.empty ()) << "the preset's values reached the host";
}

//------------------------------------------------------------------------
// Rendering: the whole editor into an image at 1x and 2x.

TEST_F (EditorTest, RendersCrispAtOneAndTwoTimes)
{
	for (double scale : {1., 2.})
	{
		auto context = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), scale);
		ASSERT_TRUE (context);
		frame->drawFrame (context);
		const auto pixels = context->readPixels ();
		// The context takes the size in units and the scale apart, so the image has 1320 by 880
		// pixels at 2x.
		EXPECT_EQ (pixels.width, 660 * scale);
		EXPECT_EQ (pixels.height, 440 * scale);
		// Opaque everywhere, and far from one flat colour.
		size_t opaque = 0;
		std::set<uint32_t> colours;
		for (uint32_t p : pixels.argb)
		{
			// Adds 1 for a pixel whose alpha, the top eight bits, is full. A gap in the background
			// would leave the sum short.
			opaque += (p >> 24) == 0xFF;
			colours.insert (p);
		}
		EXPECT_EQ (opaque, pixels.argb.size ());
		// An empty or failed drawing would have a handful of colours; smooth edges, text and
		// bitmaps bring far more.
		EXPECT_GT (colours.size (), 200u);
		const std::string name = "editor-" + std::to_string (static_cast<int> (scale)) + "x.png";
		EXPECT_TRUE (context->writePNG (name));
	}
}

} // namespace
