//------------------------------------------------------------------------
// The plug-in's editor in a real X11 window, opened through the VST 3
// interfaces from the built bundle as a Linux host opens it: what it shows
// against the headless render of the same state, mouse input through the X
// server reaching the host's component handler, host automation, content
// scale, and the editor's lifetime on the host's run loop.
//------------------------------------------------------------------------
#include "editorhost/editorwindow.h"
#include "editorhost/runloop.h"
#include "hostkit/host.h"
#include "panel/decaydisplay.h"
#include "panel_in_window.h"
#include "plugcontroller.h"
#include "plugstate.h"
#include "public.sdk/source/common/memorystream.h"
#include "x11_input.h"

#include "vstgui/lib/controls/cslider.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;
using editorhost::EditorWindow;
using editorhost::Image;
using editorhost::RunLoop;

namespace
{

const std::string kBundle = NQ_BUNDLE_PATH;
constexpr Vst::ParamID kMix = 2, kRvbTime = 4, kSize = 5;

//------------------------------------------------------------------------
// The host's component handler: records the editor's edits, then passes
// them on to the processor as the host would.
class EditRecorder : public Vst::IComponentHandler
{
public:
	struct Edit
	{
		char kind; // b(egin), p(erform), e(nd)
		Vst::ParamID id;
		Vst::ParamValue value;
	};
	explicit EditRecorder (Vst::IComponentHandler* next) : next (next) { FUNKNOWN_CTOR }
	virtual ~EditRecorder () = default;
	tresult PLUGIN_API beginEdit (Vst::ParamID id) override
	{
		edits.push_back ({'b', id, 0.});
		return next->beginEdit (id);
	}
	tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
	{
		edits.push_back ({'p', id, value});
		return next->performEdit (id, value);
	}
	tresult PLUGIN_API endEdit (Vst::ParamID id) override
	{
		edits.push_back ({'e', id, 0.});
		return next->endEdit (id);
	}
	tresult PLUGIN_API restartComponent (int32 flags) override { return next->restartComponent (flags); }
	DECLARE_FUNKNOWN_METHODS

	std::vector<Edit> edits;

private:
	Vst::IComponentHandler* next;
};
IMPLEMENT_FUNKNOWN_METHODS (EditRecorder, Vst::IComponentHandler, Vst::IComponentHandler::iid)

//------------------------------------------------------------------------
// The same editor built in this process without a window, from the bundle's
// UI description: the reference picture and the controls' geometry.
class Headless
{
public:
	Headless ()
	{
		VSTGUI::setResourceFolder (kBundle + "/Contents/Resources");
		controller = Steinberg::owned (new NQ::PlugController);
		controller->initialize (nullptr);
		// As a host does: the controller follows a new processor's state.
		MemoryStream state;
		NQ::writeState (&state, NQ::PlugState::startValues ());
		state.seek (0, IBStream::kIBSeekSet, nullptr);
		controller->setComponentState (&state);
	}
	~Headless ()
	{
		closeEditor ();
		controller->terminate ();
	}
	void set (Vst::ParamID id, double value) { controller->setParamNormalized (id, value); }

	VSTGUI::VST3Editor* editor ()
	{
		if (!view)
		{
			view = owned (controller->createView (Vst::ViewType::kEditor));
			auto* e = dynamic_cast<VSTGUI::VST3Editor*> (view.get ());
			if (!e || !e->open (nullptr))
				return nullptr;
		}
		return dynamic_cast<VSTGUI::VST3Editor*> (view.get ());
	}
	void closeEditor ()
	{
		if (auto* e = view ? dynamic_cast<VSTGUI::VST3Editor*> (view.get ()) : nullptr)
			e->close ();
		view = nullptr;
	}
	Image render (double scale)
	{
		Image image;
		auto* e = editor ();
		if (!e)
			return image;
		auto context = VSTGUI::getPlatformFactory ().createOffscreenContext (
		    e->getFrame ()->getViewSize ().getSize (), scale);
		e->getFrame ()->drawFrame (context);
		const auto pixels = context->readPixels ();
		image.width = pixels.width;
		image.height = pixels.height;
		image.rgb = pixels.argb;
		for (auto& p : image.rgb)
			p &= 0xffffff;
		return image;
	}
	VSTGUI::CSlider* slider (Vst::ParamID id)
	{
		VSTGUI::CSlider* found = nullptr;
		if (auto* e = editor ())
			VSTGUI::forEachView (e->getFrame (),
			                     [&] (VSTGUI::CView* v)
			                     {
				                     if (auto* s = dynamic_cast<VSTGUI::CSlider*> (v);
				                         s && s->getTag () == static_cast<int32_t> (id))
					                     found = s;
			                     });
		return found;
	}
	template <class T> T* control (Vst::ParamID id)
	{
		T* found = nullptr;
		if (auto* e = editor ())
			VSTGUI::forEachView (e->getFrame (),
			                     [&] (VSTGUI::CView* v)
			                     {
				                     if (auto* c = dynamic_cast<T*> (v);
				                         c && c->getTag () == static_cast<int32_t> (id))
					                     found = c;
			                     });
		return found;
	}
	/** The frame rectangle that every control bound to id covers. */
	VSTGUI::CRect controlsOf (Vst::ParamID id)
	{
		VSTGUI::CRect all;
		if (auto* e = editor ())
			VSTGUI::forEachView (e->getFrame (),
			                     [&] (VSTGUI::CView* v)
			                     {
				                     auto* c = dynamic_cast<VSTGUI::CControl*> (v);
				                     if (c && c->getTag () == static_cast<int32_t> (id))
					                     all.unite (inFrame (c));
			                     });
		return all;
	}
	/** Where the decay display lies in the frame. */
	VSTGUI::CRect decayDisplay ()
	{
		VSTGUI::CRect r;
		if (auto* e = editor ())
			VSTGUI::forEachView (e->getFrame (),
			                     [&] (VSTGUI::CView* v)
			                     {
				                     if (dynamic_cast<NQ::DecayDisplay*> (v))
					                     r = inFrame (v);
			                     });
		return r;
	}
	static VSTGUI::CRect inFrame (VSTGUI::CView* v)
	{
		VSTGUI::CRect r = v->getViewSize ();
		VSTGUI::CPoint topLeft = r.getTopLeft ();
		v->localToFrame (topLeft);
		return r.setTopLeft (topLeft);
	}

private:
	IPtr<NQ::PlugController> controller;
	IPtr<IPlugView> view;
};

/** Pixels that differ, and the box around them. */
struct Difference
{
	int count{0};
	int left{1 << 30}, top{1 << 30}, right{-1}, bottom{-1};
};
Difference compare (const Image& a, const Image& b)
{
	Difference d;
	for (int y = 0; y < std::min (a.height, b.height); ++y)
		for (int x = 0; x < std::min (a.width, b.width); ++x)
			if (a.at (x, y) != b.at (x, y))
			{
				++d.count;
				d.left = std::min (d.left, x);
				d.top = std::min (d.top, y);
				d.right = std::max (d.right, x + 1);
				d.bottom = std::max (d.bottom, y + 1);
			}
	return d;
}

//------------------------------------------------------------------------
class X11Editor : public testing::Test
{
protected:
	void SetUp () override
	{
		if (!std::getenv ("DISPLAY"))
			GTEST_SKIP () << "no X server (run through scripts/with-xvfb.sh)";
		ASSERT_TRUE (host.open (kBundle)) << host.error ();
		recorder = owned (new EditRecorder (&host.handler ()));
		host.controller ()->setComponentHandler (recorder);
		loop = owned (new RunLoop);
		window = owned (new EditorWindow (*loop));
	}
	void TearDown () override
	{
		if (window)
			window->close ();
		if (host.controller ())
			host.controller ()->setComponentHandler (&host.handler ());
	}
	bool open (double scale = 1.)
	{
		EditorWindow::Options options;
		options.scale = scale;
		if (!window->open (host.controller (), options))
			return false;
		return window->waitUntilDrawn ();
	}
	/** Pointer to a point of the editor, in its units. */
	void moveTo (x11test::Input& input, double x, double y, double scale)
	{
		int ox = 0, oy = 0;
		ASSERT_TRUE (window->screenOrigin (ox, oy));
		input.moveTo (ox + static_cast<int> (std::lround (x * scale)),
		              oy + static_cast<int> (std::lround (y * scale)));
	}
	void deliver (x11test::Input& input)
	{
		input.sync ();
		window->settle ();
	}
	std::vector<EditRecorder::Edit> editsOf (Vst::ParamID id) const
	{
		std::vector<EditRecorder::Edit> out;
		for (const auto& e : recorder->edits)
			if (e.id == id)
				out.push_back (e);
		return out;
	}

	hostkit::Host host;
	IPtr<EditRecorder> recorder;
	IPtr<RunLoop> loop;
	IPtr<EditorWindow> window;
	Headless headless;
};

//------------------------------------------------------------------------
class X11EditorScale : public X11Editor, public testing::WithParamInterface<double>
{
};

TEST_P (X11EditorScale, WindowShowsTheHeadlessRenderOfTheSameState)
{
	const double scale = GetParam ();
	host.setParameter (kSize, 0.3);
	headless.set (kSize, 0.3);
	ASSERT_TRUE (open (scale)) << window->error ();
	const Image shown = window->capture ();
	const Image reference = headless.render (scale);
	ASSERT_EQ (shown.width, reference.width);
	ASSERT_EQ (shown.height, reference.height);
	// The window draws with the same cairo and pango code into an image of
	// its own before copying it to the screen, so nothing may differ.
	const auto d = compare (shown, reference);
	EXPECT_EQ (d.count, 0) << "differences within " << d.left << "," << d.top << " - " << d.right << ","
	                       << d.bottom;
	if (d.count)
	{
		shown.writePNG (testing::TempDir () + "x11editor-shown.png");
		reference.writePNG (testing::TempDir () + "x11editor-reference.png");
	}
}

INSTANTIATE_TEST_SUITE_P (Scales, X11EditorScale, testing::Values (1., 1.5, 2.));

TEST_F (X11Editor, ContentScaleTwoIsTwiceTheSizeAndDrawnAtThatResolution)
{
	ASSERT_TRUE (open (1.)) << window->error ();
	const ViewRect one = window->viewSize ();
	const Image atOne = window->capture ();
	window->close ();
	ASSERT_TRUE (open (2.)) << window->error ();
	const ViewRect two = window->viewSize ();
	const Image atTwo = window->capture ();
	EXPECT_EQ (two.getWidth (), 2 * one.getWidth ());
	EXPECT_EQ (two.getHeight (), 2 * one.getHeight ());
	ASSERT_EQ (atTwo.width, 2 * atOne.width);
	ASSERT_EQ (atTwo.height, 2 * atOne.height);
	ASSERT_EQ (window->childWindows ().size (), 1u);

	// Crisp, not the scale-1 picture enlarged: many pixels differ from the
	// doubled scale-1 pixels (edges and text drawn at twice the resolution).
	Image doubled = atTwo;
	for (int y = 0; y < atTwo.height; ++y)
		for (int x = 0; x < atTwo.width; ++x)
			doubled.rgb[static_cast<size_t> (y) * atTwo.width + x] = atOne.at (x / 2, y / 2);
	EXPECT_GT (compare (atTwo, doubled).count, atTwo.width * atTwo.height / 100);
}

TEST_F (X11Editor, HostAndGripResizeKeepTheAspectAndDrawAtTheNewSize)
{
	ASSERT_TRUE (open ()) << window->error ();
	// The host drags its window's edge: the editor keeps its aspect.
	ASSERT_TRUE (window->resizeTo (1000, 660)); // wider than the aspect: the height decides
	window->settle ();
	ASSERT_TRUE (window->waitUntilDrawn ());
	Image shown = window->capture ();
	ASSERT_EQ (shown.width, 990);
	ASSERT_EQ (shown.height, 660);
	EXPECT_EQ (compare (shown, headless.render (1.5)).count, 0);

	// The user drags the corner grip 99 pixels in: a tenth narrower, the aspect kept.
	x11test::Input input;
	int ox = 0, oy = 0;
	ASSERT_TRUE (window->screenOrigin (ox, oy));
	const int gx = ox + 990 - 12, gy = oy + 660 - 12;
	input.moveTo (gx, gy);
	deliver (input);
	input.press ();
	deliver (input);
	input.moveTo (gx - 99, gy);
	deliver (input);
	input.release ();
	deliver (input);
	ASSERT_TRUE (window->waitUntilDrawn ());
	shown = window->capture ();
	EXPECT_EQ (shown.width, 891);
	EXPECT_EQ (shown.height, 594);
	EXPECT_EQ (compare (shown, headless.render (1.35)).count, 0);
	EXPECT_TRUE (recorder->edits.empty ());
}

/** The panel's background as the window shows it (0x00RRGGBB). */
uint32_t backgroundOf (VSTGUI::VST3Editor* editor)
{
	const VSTGUI::CColor c = editor->getFrame ()->getBackgroundColor ();
	return (uint32_t (c.red) << 16) | (uint32_t (c.green) << 8) | c.blue;
}

TEST_F (X11Editor, AHostWindowOfAnyShapeShowsThePanelCentredOnItsBackground)
{
	ASSERT_TRUE (open ()) << window->error ();
	const uint32_t background = backgroundOf (headless.editor ());
	// A host that sizes its window without asking the editor's constraint,
	// larger and smaller in turn: each time the largest panel of the aspect,
	// in the middle, and nothing of the picture before.
	struct Case
	{
		int width, height, panelW, panelH;
	};
	for (const Case& c : {Case{1000, 600, 900, 600}, Case{600, 700, 600, 400}, Case{1250, 660, 990, 660},
	                      Case{700, 467, 700, 467}, Case{660, 440, 660, 440}})
	{
		const std::string name = std::to_string (c.width) + "x" + std::to_string (c.height);
		ASSERT_TRUE (window->resizeTo (c.width, c.height, false)) << name;
		ASSERT_TRUE (window->waitUntilDrawn ()) << name;
		const Image shown = window->capture ();
		ASSERT_EQ (shown.width, c.width) << name;
		ASSERT_EQ (shown.height, c.height) << name;
		const Image panel = headless.render (c.panelW / 660.);
		const auto p = paneltest::place (shown, panel, (c.width - c.panelW) / 2, (c.height - c.panelH) / 2,
		                                 c.panelW, c.panelH, background);
		EXPECT_EQ (p.wrongPanel, 0) << name;
		EXPECT_EQ (p.wrongBackground, 0) << name;
		if (p.wrongPanel || p.wrongBackground)
			paneltest::keep (shown, panel, testing::TempDir () + "x11editor-" + name);
	}
	EXPECT_TRUE (recorder->edits.empty ());
}

TEST_F (X11Editor, TheGripInAWiderHostWindowAsksForThePanelsSizeAndTheWindowFollows)
{
	ASSERT_TRUE (open ()) << window->error ();
	const uint32_t background = backgroundOf (headless.editor ());
	ASSERT_TRUE (window->resizeTo (1000, 600, false));
	ASSERT_TRUE (window->waitUntilDrawn ());
	// The panel is 900 by 600 in the middle; its grip a tenth of its width in.
	const double scale = 900. / 660.;
	x11test::Input input;
	int ox = 0, oy = 0;
	ASSERT_TRUE (window->screenOrigin (ox, oy));
	const int gx = ox + 50 + static_cast<int> (std::lround (648 * scale));
	const int gy = oy + static_cast<int> (std::lround (428 * scale));
	input.moveTo (gx, gy);
	deliver (input);
	input.press ();
	deliver (input);
	input.moveTo (gx - 90, gy);
	deliver (input);
	input.release ();
	deliver (input);
	ASSERT_TRUE (window->waitUntilDrawn ());
	const Image shown = window->capture ();
	ASSERT_EQ (shown.width, 810);
	ASSERT_EQ (shown.height, 540);
	const Image panel = headless.render (810. / 660.);
	const auto p = paneltest::place (shown, panel, 0, 0, 810, 540, background);
	EXPECT_EQ (p.wrongPanel, 0);
	EXPECT_EQ (p.wrongBackground, 0);
	if (p.wrongPanel || p.wrongBackground)
		paneltest::keep (shown, panel, testing::TempDir () + "x11editor-grip-in-wide");
}

TEST_F (X11Editor, AttachWithoutTheHostsRunLoopIsRefusedAndLeavesNothing)
{
	EditorWindow::Options options;
	options.offerRunLoop = false;
	EXPECT_FALSE (window->open (host.controller (), options));
	EXPECT_EQ (window->error (), "the editor refused to attach");
	EXPECT_EQ (loop->eventHandlerCount (), 0u);
	EXPECT_EQ (loop->timerCount (), 0u);
	// The next editor, on a host with a run loop, opens as usual.
	ASSERT_TRUE (open ()) << window->error ();
}

TEST_F (X11Editor, OpensAndClosesFiftyTimesInOneProcess)
{
	for (int i = 0; i < 50; ++i)
	{
		ASSERT_TRUE (open ()) << "cycle " << i << ": " << window->error ();
		EXPECT_EQ (window->childWindows ().size (), 1u);
		EXPECT_GE (loop->eventHandlerCount (), 1u);
		window->close ();
		// removed() took every handler and timer of the editor off the run loop.
		EXPECT_EQ (loop->eventHandlerCount (), 0u) << "cycle " << i;
		EXPECT_EQ (loop->timerCount (), 0u) << "cycle " << i;
	}
}

TEST_F (X11Editor, IdleEditorDrawsNothingAndWakesOnlyForItsTimer)
{
	ASSERT_TRUE (open ()) << window->error ();
	const Image before = window->capture ();
	const auto calls = loop->callCount ();
	loop->runFor (1s);
	// The redraw timer (16 ms) is all that runs: no busy polling.
	EXPECT_LE (loop->callCount () - calls, 1000u / 16u + 4u);
	EXPECT_EQ (compare (window->capture (), before).count, 0);
}

TEST_F (X11Editor, HostAutomationMovesTheControlAndRedrawsOnlyIt)
{
	for (Vst::ParamID id : {kMix, kRvbTime})
	{
		host.setParameter (id, 0.2);
		headless.set (id, 0.2);
	}
	ASSERT_TRUE (open ()) << window->error ();
	const auto changedArea = [&] (Vst::ParamID id, double value)
	{
		const Image before = window->capture ();
		host.setParameter (id, value); // the host's automation, through the controller
		window->settle ();
		const Image after = window->capture ();
		headless.set (id, value);
		EXPECT_EQ (compare (after, headless.render (1.)).count, 0);
		return compare (before, after);
	};
	const auto within = [] (const Difference& d, const VSTGUI::CRect& r)
	{ return d.left >= r.left && d.top >= r.top && d.right <= r.right && d.bottom <= r.bottom; };

	// Mix: its fader and its value, nothing else.
	Difference d = changedArea (kMix, 0.9);
	ASSERT_GT (d.count, 0) << "the control did not move";
	EXPECT_TRUE (within (d, headless.controlsOf (kMix)));
	// Rvb Time: its own controls and the decay display, which draws it.
	d = changedArea (kRvbTime, 0.9);
	ASSERT_GT (d.count, 0);
	VSTGUI::CRect area = headless.controlsOf (kRvbTime);
	area.unite (headless.decayDisplay ());
	EXPECT_TRUE (within (d, area)) << d.left << "," << d.top << " - " << d.right << "," << d.bottom;
	EXPECT_TRUE (recorder->edits.empty ()); // automation is not an edit of the user's
}

//------------------------------------------------------------------------
// Presses on the editor's sliders in the mode they use by default, at both
// ends of the handle and off it, through the X server.
struct SliderCase
{
	const char* name;
	double scale;
	/** Where the press lands, from the handle's leading edge, in units. */
	double fromHandleEdge;
	/** A drag after the press, in units along the slider. */
	double drag;
};

void PrintTo (const SliderCase& c, std::ostream* os)
{
	*os << c.name;
}

class X11EditorSlider : public X11Editor, public testing::WithParamInterface<SliderCase>
{
};

TEST_P (X11EditorSlider, PressAndDragSendTheValuesOfTheSlidersMouseMode)
{
	const auto c = GetParam ();
	constexpr double start = 0.5;
	host.setParameter (kMix, start);
	headless.set (kMix, start);
	VSTGUI::CSlider* slider = headless.slider (kMix);
	ASSERT_TRUE (slider);
	ASSERT_FALSE (slider->isStyleHorizontal ());
	ASSERT_EQ (slider->getEffectiveSliderMode (), VSTGUI::CSliderBase::kNQFreeClickMode);
	ASSERT_TRUE (open (c.scale)) << window->error ();

	// The handle's geometry at the start value.
	const VSTGUI::CRect r = Headless::inFrame (slider);
	const double range = slider->getHandleRange ();
	const double handleLength = slider->getHandleSize ().y;
	ASSERT_EQ (handleLength, 16.) << "the cases below are placed for the panel's 16-unit handle";
	const double base = r.top + slider->getOffsetHandle ().y;
	const bool inverse = slider->isInverseStyle ();
	const double position = inverse ? 1. - slider->getValueNormalized () : slider->getValueNormalized ();
	const double edge = base + std::trunc (position * range);
	const double x = r.left + slider->getOffsetHandle ().x + slider->getHandleSize ().x / 2.;
	const double y = edge + c.fromHandleEdge;
	const bool onHandle = c.fromHandleEdge >= 0. && c.fromHandleEdge < handleLength;

	// The slider's rule: on the handle it keeps its distance to the pointer,
	// off it the handle's leading edge jumps to pointer - length / 2 + 1.
	const double grab = onHandle ? base + (y - edge) : base + handleLength / 2. - 1.;
	const auto expected = [&] (double pointer)
	{
		const double p = std::clamp ((pointer - grab) / range, 0., 1.);
		return inverse ? 1. - p : p;
	};

	x11test::Input input;
	moveTo (input, x, y, c.scale);
	deliver (input);
	recorder->edits.clear ();
	input.press ();
	deliver (input);
	moveTo (input, x, y + c.drag, c.scale);
	deliver (input);
	input.release ();
	deliver (input);

	const auto edits = editsOf (kMix);
	ASSERT_GE (edits.size (), 2u);
	EXPECT_EQ (edits.front ().kind, 'b');
	EXPECT_EQ (edits.back ().kind, 'e');
	std::vector<double> performed;
	for (const auto& e : edits)
		if (e.kind == 'p')
			performed.push_back (e.value);
	if (onHandle)
	{
		// The press leaves the value (up to the whole-unit edge): every value
		// sent lies between that and the drag's end.
		const double lo = std::min (expected (y), expected (y + c.drag)) - 1e-6;
		const double hi = std::max (expected (y), expected (y + c.drag)) + 1e-6;
		EXPECT_NEAR (expected (y), start, 1. / range) << c.name;
		for (double v : performed)
			EXPECT_TRUE (v >= lo && v <= hi) << c.name << ": " << v;
		if (performed.empty ()) // a press without a drag that changed nothing sends no value
			performed.push_back (host.controller ()->getParamNormalized (kMix));
	}
	else
	{
		// The press itself makes the handle jump.
		ASSERT_FALSE (performed.empty ());
		EXPECT_NEAR (performed.front (), expected (y), 1e-6) << c.name;
	}
	EXPECT_NEAR (performed.back (), expected (y + c.drag), 1e-6) << c.name;
	EXPECT_NEAR (host.controller ()->getParamNormalized (kMix), expected (y + c.drag), 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, X11EditorSlider,
    testing::Values (SliderCase{"on the handle, then a drag down", 1., 4., 20.},
                     SliderCase{"on the handle, then a drag up, at scale 2", 2., 4., -25.},
                     SliderCase{"off the handle above, then a drag", 1., -30., 10.},
                     SliderCase{"off the handle below, at scale 2", 2., 40., 0.},
                     SliderCase{"on the handle's far edge counts as off it", 1., 16., 0.},
                     SliderCase{"on the handle's last unit", 1., 15., 0.}),
    [] (const testing::TestParamInfo<SliderCase>& info) { return "case" + std::to_string (info.index); });

//------------------------------------------------------------------------
// Hosts embed either by XEmbed (the VST 3 SDK's editor host, GTK sockets:
// they read _XEMBED_INFO after attached() and pass the focus by message) or
// by a plain child window (JUCE maps a child without the property): typing
// reaches the host in both.
class X11EditorEmbedding : public X11Editor, public testing::WithParamInterface<bool>
{
};

TEST_P (X11EditorEmbedding, TypedValueFromTheKeyboardReachesTheHost)
{
	const bool xembed = GetParam ();
	auto* field = headless.control<VSTGUI::CTextEdit> (kRvbTime);
	ASSERT_TRUE (field);
	const VSTGUI::CRect r = Headless::inFrame (field);
	EditorWindow::Options options;
	options.scale = 1.5;
	options.xembed = xembed;
	ASSERT_TRUE (window->open (host.controller (), options)) << window->error ();
	ASSERT_TRUE (window->waitUntilDrawn ());
	if (xembed)
	{
		EXPECT_EQ (window->xembedVersion (), 0u);
		EXPECT_EQ (window->xembedFlags (), 1u); // XEMBED_MAPPED
		EXPECT_EQ (window->focusRequests (), 0);
	}

	x11test::Input input;
	moveTo (input, r.getCenter ().x, r.getCenter ().y, 1.5);
	input.press ();
	input.release ();
	deliver (input);
	// The field that starts editing asks the embedder for the keyboard.
	if (xembed)
	{
		EXPECT_GE (window->focusRequests (), 1);
	}
	const auto tap = [&] (uint32_t keysym)
	{
		const uint8_t code = input.keycodeOf (keysym);
		ASSERT_NE (code, 0) << std::hex << keysym;
		input.keyDown (code);
		input.keyUp (code);
	};
	for (int i = 0; i < 10; ++i)
		tap (0xff08); // BackSpace
	for (char ch : std::string ("2.5"))
		tap (static_cast<uint32_t> (ch));
	tap (0xff0d); // Return
	deliver (input);

	const auto edits = editsOf (kRvbTime);
	ASSERT_EQ (edits.size (), 3u);
	EXPECT_EQ (edits[0].kind, 'b');
	EXPECT_EQ (edits[1].kind, 'p');
	EXPECT_EQ (edits[2].kind, 'e');
	// Rvb Time runs exponentially from 0.6 to 8 s.
	EXPECT_NEAR (edits[1].value, std::log (2.5 / 0.6) / std::log (8.0 / 0.6), 1e-6);
}

INSTANTIATE_TEST_SUITE_P (Hosts, X11EditorEmbedding, testing::Values (true, false),
                          [] (const testing::TestParamInfo<bool>& info)
                          { return info.param ? "XEmbed" : "PlainChild"; });

// Through the X keyboard: a click selects the value so typing replaces it;
// Escape and text the parameter cannot read leave the value; Tab takes
// the text and moves to the next field.
TEST_F (X11Editor, ValueFieldsReplaceOnTypingRefuseBadTextAndTabOn)
{
	auto* rvb = headless.control<VSTGUI::CTextEdit> (kRvbTime);
	auto* damp = headless.control<VSTGUI::CTextEdit> (7);
	ASSERT_TRUE (rvb && damp);
	ASSERT_TRUE (open ()) << window->error ();
	x11test::Input input;
	const auto clickOn = [&] (VSTGUI::CTextEdit* field)
	{
		const VSTGUI::CRect r = Headless::inFrame (field);
		moveTo (input, r.getCenter ().x, r.getCenter ().y, 1.);
		input.press ();
		input.release ();
		deliver (input);
	};
	const auto tap = [&] (uint32_t keysym)
	{
		const uint8_t code = input.keycodeOf (keysym);
		ASSERT_NE (code, 0) << std::hex << keysym;
		input.keyDown (code);
		input.keyUp (code);
	};
	const auto typeText = [&] (const std::string& text)
	{
		for (char ch : text)
			tap (static_cast<uint32_t> (ch));
	};
	constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b, kTab = 0xff09;

	// Escape: nothing reaches the host.
	clickOn (rvb);
	typeText ("3");
	tap (kEscape);
	deliver (input);
	EXPECT_TRUE (editsOf (kRvbTime).empty ());
	// Text it cannot read: nothing either.
	clickOn (rvb);
	typeText ("fast");
	tap (kReturn);
	deliver (input);
	EXPECT_TRUE (editsOf (kRvbTime).empty ());
	// Typing replaces the selected value, and Tab takes it and moves on to HFDamp.
	clickOn (rvb);
	typeText ("3.2");
	tap (kTab);
	typeText ("40");
	tap (kReturn);
	deliver (input);
	const auto rvbEdits = editsOf (kRvbTime);
	ASSERT_EQ (rvbEdits.size (), 3u);
	EXPECT_NEAR (rvbEdits[1].value, std::log (3.2 / 0.6) / std::log (8.0 / 0.6), 1e-6);
	const auto dampEdits = editsOf (7);
	ASSERT_EQ (dampEdits.size (), 3u);
	EXPECT_NEAR (dampEdits[1].value, 0.40, 1e-6);
}

// A user without a mouse: the host hands the keyboard to the plug-in's
// window, and from there Tab, Shift+Tab, the arrows, Page Up/Down, Home/End,
// Space, Return and typing reach and set every control.
TEST_F (X11Editor, EveryControlIsReachedAndSetFromTheKeyboardAlone)
{
	ASSERT_TRUE (open ()) << window->error ();
	const auto children = window->childWindows ();
	ASSERT_FALSE (children.empty ());
	xcb_set_input_focus (window->connection (), XCB_INPUT_FOCUS_PARENT, children.front (), XCB_CURRENT_TIME);
	xcb_flush (window->connection ());
	x11test::Input input;
	const auto tap = [&] (uint32_t keysym, bool shift = false)
	{
		const uint8_t code = input.keycodeOf (keysym);
		const uint8_t shiftCode = input.keycodeOf (0xffe1); // Shift_L
		ASSERT_NE (code, 0) << std::hex << keysym;
		if (shift)
			input.keyDown (shiftCode);
		input.keyDown (code);
		input.keyUp (code);
		if (shift)
			input.keyUp (shiftCode);
		deliver (input);
	};
	constexpr uint32_t kTab = 0xff09, kReturn = 0xff0d, kSpace = 0x20, kUp = 0xff52, kDown = 0xff54,
	                   kRight = 0xff53, kHome = 0xff50, kEnd = 0xff57, kPageDown = 0xff56;
	constexpr Vst::ParamID kBypass = 0, kLevel = 1, kPredelay = 3, kLPCut = 8;
	auto* controller = host.controller ();
	const auto value = [&] (Vst::ParamID id) { return controller->getParamNormalized (id); };
	const auto lastEdit = [&] (Vst::ParamID id)
	{
		const auto edits = editsOf (id);
		std::string kinds;
		for (const auto& e : edits)
			kinds += e.kind;
		return kinds.size () >= 3 ? kinds.substr (kinds.size () - 3) : kinds;
	};

	// The preset bar first: Right loads the next preset.
	tap (kTab);
	tap (kRight);
	EXPECT_FALSE (recorder->edits.empty ()) << "the first preset's values reach the host";
	EXPECT_TRUE (editsOf (kBypass).empty ()) << "loading leaves Bypass";
	// Bypass: Space.
	tap (kTab);
	tap (kSpace);
	EXPECT_EQ (lastEdit (kBypass), "bpe");
	EXPECT_EQ (value (kBypass), 1.);
	// LPCut's fader: Up steps; its value: typed.
	tap (kTab);
	double before = value (kLPCut);
	tap (kUp);
	EXPECT_NEAR (value (kLPCut), before + 0.01, 1e-6);
	EXPECT_EQ (lastEdit (kLPCut), "bpe");
	tap (kTab);
	for (char ch : std::string ("5000"))
		tap (static_cast<uint32_t> (ch));
	tap (kReturn);
	EXPECT_NEAR (value (kLPCut), controller->plainParamToNormalized (kLPCut, 5000.), 1e-6);
	// Tab goes on from the field that was left: Predelay's fader, End to its top.
	tap (kTab);
	tap (kEnd);
	EXPECT_NEAR (value (kPredelay), 1., 1e-6);
	// Shift+Tab back past LPCut's value to its fader; Home to the bottom.
	tap (kTab, true);
	tap (kTab, true);
	tap (kHome);
	EXPECT_NEAR (value (kLPCut), 0., 1e-6);
	// Fourteen stops on, Level's fader: Page Down, then a typed value.
	for (int i = 0; i < 14; ++i)
		tap (kTab);
	before = value (kLevel);
	tap (kPageDown);
	EXPECT_NEAR (value (kLevel), before - 0.1, 1e-6);
	tap ('-');
	tap ('6');
	tap (kReturn);
	EXPECT_NEAR (value (kLevel), controller->plainParamToNormalized (kLevel, -6.), 1e-6);
	// The about button, then round to the preset bar: its menu by Return,
	// Down to the next preset, Return loads it.
	tap (kTab);
	tap (kSpace);
	tap (kTab);
	const size_t editsBefore = recorder->edits.size ();
	tap (kReturn);
	tap (kDown);
	tap (kReturn);
	EXPECT_GT (recorder->edits.size (), editsBefore) << "a preset loaded from the menu";
}

TEST_F (X11Editor, ClosingDuringADragEndsTheEditAndLeavesNothing)
{
	host.setParameter (kMix, 0.5);
	headless.set (kMix, 0.5);
	VSTGUI::CSlider* slider = headless.slider (kMix);
	ASSERT_TRUE (slider);
	const VSTGUI::CRect r = Headless::inFrame (slider);
	ASSERT_TRUE (open ()) << window->error ();

	x11test::Input input;
	moveTo (input, r.getCenter ().x, r.top + 10, 1.);
	deliver (input);
	input.press ();
	deliver (input);
	moveTo (input, r.getCenter ().x, r.top + 40, 1.);
	deliver (input);
	window->close (); // the host closes the editor with the button still down
	input.release ();
	input.sync ();
	loop->runFor (50ms);

	const auto edits = editsOf (kMix);
	ASSERT_FALSE (edits.empty ());
	EXPECT_EQ (edits.front ().kind, 'b');
	EXPECT_EQ (edits.back ().kind, 'e'); // the host is not left inside an edit
	EXPECT_EQ (loop->eventHandlerCount (), 0u);
	EXPECT_EQ (loop->timerCount (), 0u);
	ASSERT_TRUE (open ()) << window->error (); // and the next editor opens fine
}

} // namespace
