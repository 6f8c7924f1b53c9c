//------------------------------------------------------------------------
// The LV2 editor as a host opens it: the UI binary from the built bundle,
// instantiated with an X11 parent window of ours, driven by idle calls.
// What it shows against the headless render of the same values, a drag
// writing the port with touch, a port event moving the control, and open
// and close cycles leaving nothing behind. Then the GTK 3 widget the same
// way, in a GTK window of this process.
//------------------------------------------------------------------------
#include "editorhost/editorwindow.h"
#include "lv2ports.h"
#include "lv2values.h"
#include "panel/factorypresets.h"
#include "panel/presetbar.h"
#include "panel_in_window.h"
#include "plugcontroller.h"
#include "x11_input.h"

#include "vstgui/lib/controls/cslider.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <lv2/ui/ui.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool, ...) would rename its types.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#undef None
#undef Bool
#undef Status

#include <dirent.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

using namespace Steinberg;
using editorhost::Image;

namespace
{

const std::string kLv2Bundle = NQ_LV2_BUNDLE_PATH;
constexpr uint32_t kMix = NQ::kMixId, kRvbTime = NQ::kRvbTimeId, kSize = NQ::kSizeId;

/** The same editor built in this process without a window: the reference
    picture and the controls' geometry. */
class Headless
{
public:
	Headless ()
	{
		VSTGUI::setResourceFolder (kLv2Bundle + "/" + NQ::Lv2::kResourcesFolder);
		controller = Steinberg::owned (new NQ::PlugController);
		controller->initialize (nullptr);
		controller->setEdition (NQ::PlugController::Edition::Lv2);
		controller->setPresetFolders ({});
	}
	void setPresetFolders (const NQ::PresetFolders& folders) { controller->setPresetFolders (folders); }
	/** The preset bar, in the editor built here. */
	NQ::PresetBar* bar ()
	{
		NQ::PresetBar* found = nullptr;
		if (auto* e = editor ())
			VSTGUI::forEachView (e->getFrame (),
			                     [&] (VSTGUI::CView* v)
			                     {
				                     if (auto* b = dynamic_cast<NQ::PresetBar*> (v))
					                     found = b;
			                     });
		return found;
	}
	/** A part of the bar (its own coordinates) in the frame's. */
	VSTGUI::CPoint barPoint (const VSTGUI::CRect& part)
	{
		VSTGUI::CPoint p = part.getCenter ();
		return bar ()->localToFrame (p);
	}
	~Headless ()
	{
		if (auto* e = view ? dynamic_cast<VSTGUI::VST3Editor*> (view.get ()) : nullptr)
			e->close ();
		view = nullptr;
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
	Image render (double scale = 1.)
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
	/** The panel's background as a window shows it (0x00RRGGBB). */
	uint32_t background ()
	{
		auto* e = editor ();
		const VSTGUI::CColor c = e ? e->getFrame ()->getBackgroundColor () : VSTGUI::CColor ();
		return (uint32_t (c.red) << 16) | (uint32_t (c.green) << 8) | c.blue;
	}
	/** The slider bound to id, in frame coordinates. */
	VSTGUI::CRect sliderRect (Vst::ParamID id)
	{
		VSTGUI::CRect found;
		if (auto* e = editor ())
			VSTGUI::forEachView (e->getFrame (),
			                     [&] (VSTGUI::CView* v)
			                     {
				                     auto* s = dynamic_cast<VSTGUI::CSlider*> (v);
				                     if (s && s->getTag () == static_cast<int32_t> (id))
				                     {
					                     VSTGUI::CRect r = s->getViewSize ();
					                     VSTGUI::CPoint topLeft = r.getTopLeft ();
					                     s->localToFrame (topLeft);
					                     found = r.setTopLeft (topLeft);
				                     }
			                     });
		return found;
	}

private:
	IPtr<NQ::PlugController> controller;
	IPtr<IPlugView> view;
};

int countDifferences (const Image& a, const Image& b)
{
	if (a.width != b.width || a.height != b.height)
		return -1;
	int count = 0;
	for (size_t i = 0; i < a.rgb.size (); ++i)
		count += (a.rgb[i] & 0xffffff) != (b.rgb[i] & 0xffffff);
	return count;
}

size_t openDescriptors ()
{
	size_t n = 0;
	if (DIR* d = opendir ("/proc/self/fd"))
	{
		while (readdir (d))
			++n;
		closedir (d);
	}
	return n;
}

//------------------------------------------------------------------------
/** A host: its window, the UI binary, and what the UI asked of it. */
class Lv2UiHost : public testing::Test
{
protected:
	void SetUp () override
	{
		if (!std::getenv ("DISPLAY"))
			GTEST_SKIP () << "no X server (run through scripts/with-xvfb.sh)";
		// A home of the test's own, with no VST 3 folder and no LV2 presets:
		// the editor in the UI binary reads its user presets from there.
		std::random_device random;
		do
			home = std::filesystem::temp_directory_path () / ("nq-lv2ui-home-" + std::to_string (random ()));
		while (!std::filesystem::create_directory (home));
		if (const char* h = std::getenv ("HOME"))
			savedHome = h;
		setenv ("HOME", home.c_str (), 1);
		headless.setPresetFolders (NQ::PresetFolders::user ());
		xcb = xcb_connect (nullptr, nullptr);
		ASSERT_FALSE (xcb_connection_has_error (xcb));
		xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
		parent = xcb_generate_id (xcb);
		const uint32_t values[] = {screen->black_pixel};
		xcb_create_window (xcb, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1200, 900, 0,
		                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
		xcb_map_window (xcb, parent);
		xcb_flush (xcb);

		loadUi (NQ::Lv2::kUiBinaryName, NQ::Lv2::kUiUri, library, descriptor);
		ASSERT_NE (descriptor, nullptr);
		idleInterface =
		    static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
		ASSERT_NE (idleInterface, nullptr);
		uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
		ASSERT_NE (uiResize, nullptr);
	}
	/** A UI binary of the bundle, which describes exactly one UI. */
	static void loadUi (const char* binary, const char* uri, void*& lib, const LV2UI_Descriptor*& desc)
	{
		lib = dlopen ((kLv2Bundle + "/" + binary).c_str (), RTLD_NOW | RTLD_LOCAL);
		ASSERT_NE (lib, nullptr) << dlerror ();
		auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (lib, "lv2ui_descriptor"));
		ASSERT_NE (entry, nullptr);
		desc = entry (0);
		ASSERT_NE (desc, nullptr);
		EXPECT_STREQ (desc->URI, uri);
		EXPECT_EQ (entry (1), nullptr);
	}
	void TearDown () override
	{
		close ();
		if (library)
			dlclose (library);
		if (xcb)
		{
			xcb_destroy_window (xcb, parent);
			xcb_disconnect (xcb);
		}
		if (!home.empty ())
		{
			std::filesystem::remove_all (home);
			setenv ("HOME", savedHome.c_str (), 1);
		}
	}

	bool open (bool withParent = true)
	{
		resize = {this, [] (LV2UI_Feature_Handle h, int w, int hgt)
		          {
			          auto* self = static_cast<Lv2UiHost*> (h);
			          self->width = w;
			          self->height = hgt;
			          if (self->handle)
				          self->requests.push_back ({w, hgt});
			          return 0;
		          }};
		touch = {this, &Lv2UiHost::recordTouch};
		parentFeature = {LV2_UI__parent, reinterpret_cast<void*> (static_cast<uintptr_t> (parent))};
		resizeFeature = {LV2_UI__resize, &resize};
		touchFeature = {LV2_UI__touch, &touch};
		idleFeature = {LV2_UI__idleInterface, nullptr};
		const LV2_Feature* features[] = {withParent ? &parentFeature : &idleFeature, &resizeFeature,
		                                 &touchFeature, &idleFeature, nullptr};
		widget = nullptr;
		handle = descriptor->instantiate (descriptor, NQ::Lv2::kPluginUri, kLv2Bundle.c_str (),
		                                  &Lv2UiHost::recordWrite, this, &widget, features);
		if (!handle)
			return false;
		// Initial port values, as hosts send them after instantiation.
		for (uint32_t id = 0; id < NQ::kNumParams; ++id)
			portEvent (id, values.defaultPort (id));
		return true;
	}
	/** The host's side of port writes and touches: what the editor asked for. */
	static void recordWrite (LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format,
	                         const void* buffer)
	{
		auto* self = static_cast<Lv2UiHost*> (const_cast<void*> (c));
		if (format == 0 && size == sizeof (float))
		{
			float v = 0.f;
			std::memcpy (&v, buffer, sizeof v);
			self->writes.push_back ({port, v});
		}
	}
	static void recordTouch (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
	{
		static_cast<Lv2UiHost*> (h)->touches.push_back ({port, grabbed});
	}
	void close ()
	{
		if (handle)
			descriptor->cleanup (handle);
		handle = nullptr;
	}
	void portEvent (uint32_t port, float value)
	{
		descriptor->port_event (handle, port, sizeof value, 0, &value);
	}
	/** The host's idle calls for a while, with the X server's round trips in between. */
	void idle (std::chrono::milliseconds duration = std::chrono::milliseconds (300))
	{
		const auto end = std::chrono::steady_clock::now () + duration;
		while (std::chrono::steady_clock::now () < end)
		{
			std::free (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr));
			EXPECT_EQ (idleInterface->idle (handle), 0);
			// A host that follows: its window takes what the panel asked for,
			// and then it tells the editor the size it has, as Qtractor does.
			if (hostFollows && answered < requests.size ())
			{
				answered = requests.size ();
				hostSizes (requests.back ().first, requests.back ().second);
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
	}
	/** The host tells the editor its window's size. */
	int hostSizes (int w, int h) { return uiResize->ui_resize (handle, w, h); }
	/** The editor's window shows the panel w x h in its middle, drawn as the
	    headless render at that size, on the panel's background. */
	void expectPanel (uint32_t window, int w, int h, const std::string& name)
	{
		const Image shown = editorhost::captureWindow (xcb, window);
		const Image panel = headless.render (w / 660.);
		const auto p = paneltest::place (shown, panel, (shown.width - w) / 2, (shown.height - h) / 2, w, h,
		                                 headless.background ());
		EXPECT_EQ (p.wrongPanel, 0) << name;
		EXPECT_EQ (p.wrongBackground, 0) << name;
		if (p.wrongPanel || p.wrongBackground)
			paneltest::keep (shown, panel, testing::TempDir () + name);
	}
	std::pair<int, int> windowSize (uint32_t window)
	{
		auto* g = xcb_get_geometry_reply (xcb, xcb_get_geometry (xcb, window), nullptr);
		const std::pair<int, int> size =
		    g ? std::make_pair (int (g->width), int (g->height)) : std::make_pair (0, 0);
		std::free (g);
		return size;
	}
	/** Drags the panel's grip (its middle, at the panel's present scale) by dx, dy pixels. */
	void dragGrip (uint32_t window, double scale, int dx, int dy, const std::function<void ()>& turn)
	{
		const auto [w, h] = windowSize (window);
		const int pw = static_cast<int> (std::lround (660 * scale));
		const int ph = static_cast<int> (std::lround (pw * 2. / 3.));
		xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
		auto* at = xcb_translate_coordinates_reply (
		    xcb, xcb_translate_coordinates (xcb, window, screen->root, 0, 0), nullptr);
		ASSERT_NE (at, nullptr);
		const int x = at->dst_x + (w - pw) / 2 + static_cast<int> (std::lround (648 * scale));
		const int y = at->dst_y + (h - ph) / 2 + static_cast<int> (std::lround (428 * scale));
		std::free (at);
		x11test::Input input;
		input.moveTo (x, y);
		input.sync ();
		turn ();
		input.press ();
		input.sync ();
		turn ();
		for (int i = 1; i <= 4; ++i)
		{
			input.moveTo (x + dx * i / 4, y + dy * i / 4);
			input.sync ();
			turn ();
		}
		input.release ();
		input.sync ();
		turn ();
	}
	uint32_t child () const { return static_cast<uint32_t> (reinterpret_cast<uintptr_t> (widget)); }
	/** The window's pixels are the reference's; both are kept for a look when not. */
	void expectShows (uint32_t window, const Image& reference, const std::string& name)
	{
		const Image shown = editorhost::captureWindow (xcb, window);
		EXPECT_EQ (countDifferences (shown, reference), 0);
		if (countDifferences (shown, reference) != 0)
		{
			shown.writePNG (testing::TempDir () + name + "-shown.png");
			reference.writePNG (testing::TempDir () + name + "-reference.png");
		}
	}
	std::vector<uint32_t> children ()
	{
		std::vector<uint32_t> out;
		if (auto* tree = xcb_query_tree_reply (xcb, xcb_query_tree (xcb, parent), nullptr))
		{
			const xcb_window_t* w = xcb_query_tree_children (tree);
			out.assign (w, w + xcb_query_tree_children_length (tree));
			std::free (tree);
		}
		return out;
	}
	void screenPoint (double x, double y, int& sx, int& sy)
	{
		xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
		auto* r = xcb_translate_coordinates_reply (
		    xcb, xcb_translate_coordinates (xcb, child (), screen->root, 0, 0), nullptr);
		sx = (r ? r->dst_x : 0) + static_cast<int> (std::lround (x));
		sy = (r ? r->dst_y : 0) + static_cast<int> (std::lround (y));
		std::free (r);
	}

	xcb_connection_t* xcb{nullptr};
	uint32_t parent{0};
	void* library{nullptr};
	const LV2UI_Descriptor* descriptor{nullptr};
	const LV2UI_Idle_Interface* idleInterface{nullptr};
	const LV2UI_Resize* uiResize{nullptr};
	LV2UI_Handle handle{nullptr};
	LV2UI_Widget widget{nullptr};
	LV2UI_Resize resize{};
	LV2UI_Touch touch{};
	LV2_Feature parentFeature{}, resizeFeature{}, touchFeature{}, idleFeature{};
	int width{0}, height{0};
	// The sizes the panel asked the host for once open, and how the host answers.
	std::vector<std::pair<int, int>> requests;
	bool hostFollows{false};
	size_t answered{0};
	std::vector<std::pair<uint32_t, float>> writes;
	std::vector<std::pair<uint32_t, bool>> touches;
	/** Clicks a point of the editor (its own coordinates) through the X server. */
	void clickAt (const VSTGUI::CPoint& where)
	{
		int x = 0, y = 0;
		screenPoint (where.x, where.y, x, y);
		x11test::Input input;
		input.moveTo (x, y);
		input.sync ();
		idle (std::chrono::milliseconds (60));
		input.press ();
		input.sync ();
		idle (std::chrono::milliseconds (60));
		input.release ();
		input.sync ();
		idle (std::chrono::milliseconds (150));
	}

	std::filesystem::path home;
	std::string savedHome;
	const NQ::Lv2::PortValues values;
	Headless headless;
};

TEST_F (Lv2UiHost, EmbedsInTheParentAndShowsTheHeadlessRenderOfTheSameValues)
{
	ASSERT_TRUE (open ());
	const float size = 2500.f;
	portEvent (kSize, size);
	double normalized = 0.;
	ASSERT_TRUE (values.portToNormalized (kSize, size, normalized));
	headless.set (kSize, normalized);
	idle ();

	ASSERT_EQ (children (), std::vector<uint32_t>{child ()});
	const Image reference = headless.render ();
	EXPECT_EQ (width, reference.width);
	EXPECT_EQ (height, reference.height);
	expectShows (child (), reference, "lv2ui");
}

TEST_F (Lv2UiHost, APortEventMovesTheControl)
{
	ASSERT_TRUE (open ());
	idle ();
	const Image before = editorhost::captureWindow (xcb, child ());
	portEvent (kRvbTime, 4.f);
	idle ();
	const Image after = editorhost::captureWindow (xcb, child ());
	EXPECT_GT (countDifferences (before, after), 0);
	double normalized = 0.;
	ASSERT_TRUE (values.portToNormalized (kRvbTime, 4.f, normalized));
	headless.set (kRvbTime, normalized);
	EXPECT_EQ (countDifferences (after, headless.render ()), 0);
	// Nothing is written back for a value the host sent.
	EXPECT_TRUE (writes.empty ());
}

TEST_F (Lv2UiHost, ADragWritesThePortBetweenTouchBeginAndEnd)
{
	ASSERT_TRUE (open ());
	idle ();
	const VSTGUI::CRect r = headless.sliderRect (kMix);
	ASSERT_FALSE (r.isEmpty ());
	int x = 0, y = 0;
	screenPoint (r.getCenter ().x, r.getCenter ().y, x, y);

	x11test::Input input;
	input.moveTo (x, y);
	input.sync ();
	idle (std::chrono::milliseconds (100));
	input.press ();
	input.sync ();
	idle (std::chrono::milliseconds (100));
	input.moveTo (x, y - 40);
	input.sync ();
	idle (std::chrono::milliseconds (100));
	input.release ();
	input.sync ();
	idle (std::chrono::milliseconds (100));

	ASSERT_FALSE (writes.empty ());
	for (const auto& [port, value] : writes)
	{
		EXPECT_EQ (port, kMix);
		EXPECT_GE (value, 0.f);
		EXPECT_LE (value, 100.f);
	}
	// Up is more: the last value written is above the default of one half.
	EXPECT_GT (writes.back ().second, 50.f);
	ASSERT_GE (touches.size (), 2u);
	EXPECT_EQ (touches.front (), std::make_pair (kMix, true));
	EXPECT_EQ (touches.back (), std::make_pair (kMix, false));
}

// With only the LV2 edition installed (no VST 3 folder at all) the panel
// lists the factory presets the plug-in carries and loads one to the ports,
// each change between touches.
TEST_F (Lv2UiHost, ThePanelListsTheFactoryPresetsAndLoadsOneToThePorts)
{
	ASSERT_TRUE (open ());
	idle ();
	ASSERT_NE (headless.bar (), nullptr);
	clickAt (headless.barPoint (headless.bar ()->nameField ()));
	// The menu as the same editor built here shows it, with the same folders.
	headless.bar ()->openMenu ();
	auto* menu = dynamic_cast<NQ::PresetMenuView*> (headless.bar ()->openOverlay ());
	ASSERT_NE (menu, nullptr);
	const auto& rows = headless.bar ()->menuModel ().rows ();
	EXPECT_EQ (std::count_if (rows.begin (), rows.end (),
	                          [] (auto& r) { return r.kind == NQ::PresetMenuModel::Row::Kind::Preset; }),
	           13);
	expectShows (child (), headless.render (), "lv2ui-menu");

	int concert = -1;
	for (size_t r = 0; r < rows.size (); ++r)
		if (rows[r].text == "Concert Hall")
			concert = static_cast<int> (r);
	ASSERT_GE (concert, 0);
	writes.clear ();
	touches.clear ();
	clickAt (menu->rowRect (concert).getCenter ());

	const auto& preset = std::find_if (NQ::factoryPresets ().begin (), NQ::factoryPresets ().end (),
	                                   [] (auto& p) { return p.name == "Concert Hall"; })
	                         ->state;
	std::map<uint32_t, float> written;
	for (const auto& [port, value] : writes)
		written[port] = value;
	for (uint32_t id = NQ::kLevelId; id < NQ::kNumParams; ++id)
	{
		const float expected = values.normalizedToPort (id, preset.normValue[id - 1]);
		const bool moves = expected != values.defaultPort (id);
		EXPECT_EQ (written.count (id), moves ? 1u : 0u) << id;
		if (moves)
		{
			EXPECT_EQ (written[id], expected) << id;
			// Touched before and let go after its value.
			const auto begin = std::find (touches.begin (), touches.end (), std::make_pair (id, true));
			const auto end = std::find (touches.begin (), touches.end (), std::make_pair (id, false));
			EXPECT_TRUE (begin != touches.end () && end != touches.end () && begin < end) << id;
		}
	}
	EXPECT_EQ (written.count (NQ::kBypassId), 0u) << "Bypass is left as it is";
}

// A preset loaded from the host's own menu reaches the editor as port
// values: the bar shows its name.
TEST_F (Lv2UiHost, APresetTheHostLoadsShowsItsName)
{
	ASSERT_TRUE (open ());
	idle ();
	const auto& small = std::find_if (NQ::factoryPresets ().begin (), NQ::factoryPresets ().end (),
	                                  [] (auto& p) { return p.name == "Small Hall"; })
	                        ->state;
	for (uint32_t id = NQ::kLevelId; id < NQ::kNumParams; ++id)
	{
		// The value the bundle's preset gives the port, as the host sets it.
		const float port = values.normalizedToPort (id, small.normValue[id - 1]);
		portEvent (id, port);
		double normalized = 0.;
		ASSERT_TRUE (values.portToNormalized (id, port, normalized));
		headless.set (id, normalized);
	}
	idle ();
	ASSERT_NE (headless.bar (), nullptr);
	EXPECT_EQ (headless.bar ()->shownText (), "Small Hall");
	expectShows (child (), headless.render (), "lv2ui-host-preset");
	EXPECT_TRUE (writes.empty ());
}

TEST_F (Lv2UiHost, WithoutAParentWindowTheEditorIsRefused)
{
	EXPECT_FALSE (open (false));
	EXPECT_TRUE (children ().empty ());
	// The next host, with a parent, gets its editor.
	ASSERT_TRUE (open ());
	EXPECT_EQ (children ().size (), 1u);
}

TEST_F (Lv2UiHost, FiftyOpenAndCloseCyclesLeaveNothingBehind)
{
	ASSERT_TRUE (open ());
	idle (std::chrono::milliseconds (50));
	close ();
	const size_t descriptors = openDescriptors ();
	for (int i = 0; i < 50; ++i)
	{
		ASSERT_TRUE (open ()) << "cycle " << i;
		ASSERT_EQ (children ().size (), 1u) << "cycle " << i;
		idle (std::chrono::milliseconds (20));
		close ();
		EXPECT_TRUE (children ().empty ()) << "cycle " << i;
	}
	EXPECT_EQ (openDescriptors (), descriptors);
}

// The sizes the host gives, larger and smaller, of any shape: the largest
// panel of the aspect that fits, in the middle, the background around it.
TEST_F (Lv2UiHost, TheHostsSizeOfAnyShapeShowsThePanelCentredOnItsBackground)
{
	ASSERT_TRUE (open ());
	idle ();
	struct Case
	{
		int width, height, panelW, panelH;
	};
	for (const Case& c : {Case{1000, 600, 900, 600}, Case{600, 700, 600, 400}, Case{1100, 800, 1100, 733},
	                      Case{700, 467, 700, 467}, Case{660, 440, 660, 440}})
	{
		const std::string name = "lv2ui-" + std::to_string (c.width) + "x" + std::to_string (c.height);
		ASSERT_EQ (hostSizes (c.width, c.height), 0) << name;
		idle (std::chrono::milliseconds (150));
		EXPECT_EQ (windowSize (child ()), std::make_pair (c.width, c.height)) << name;
		expectPanel (child (), c.panelW, c.panelH, name);
	}
	EXPECT_TRUE (requests.empty ()) << "the host's sizes make the panel ask for none";
}

TEST_F (Lv2UiHost, TheGripAsksTheHostLargerAndSmallerAndTakesTheSizeItGives)
{
	hostFollows = true;
	ASSERT_TRUE (open ());
	idle ();
	const auto turn = [this] { idle (std::chrono::milliseconds (80)); };
	// A tenth and a half larger by the width...
	dragGrip (child (), 1., 99, 0, turn);
	idle ();
	ASSERT_FALSE (requests.empty ());
	EXPECT_EQ (requests.back (), std::make_pair (759, 506));
	EXPECT_EQ (windowSize (child ()), std::make_pair (759, 506));
	expectPanel (child (), 759, 506, "lv2ui-grip-larger");
	// ...then smaller than it opened.
	dragGrip (child (), 759. / 660., -198, 0, turn);
	idle ();
	EXPECT_EQ (requests.back (), std::make_pair (561, 374));
	EXPECT_EQ (windowSize (child ()), std::make_pair (561, 374));
	expectPanel (child (), 561, 374, "lv2ui-grip-smaller");
	EXPECT_TRUE (writes.empty ()) << "a size is not an edit";
}

TEST_F (Lv2UiHost, AHostThatKeepsItsSizeKeepsThePanelWhole)
{
	ASSERT_TRUE (open ());
	idle ();
	dragGrip (child (), 1., -132, -40, [this] { idle (std::chrono::milliseconds (80)); });
	idle ();
	ASSERT_FALSE (requests.empty ()) << "the panel asked";
	EXPECT_EQ (windowSize (child ()), std::make_pair (660, 440));
	expectPanel (child (), 660, 440, "lv2ui-host-keeps");
}

TEST_F (Lv2UiHost, AStormOfSizesGoodAndAbsurdEndsInTheLastWithoutAQuestionBack)
{
	ASSERT_TRUE (open ());
	idle ();
	std::mt19937 random (11);
	std::uniform_int_distribution<int> w (300, 1150), h (200, 850);
	const auto start = std::chrono::steady_clock::now ();
	for (int i = 0; i < 400; ++i)
	{
		hostSizes (w (random), h (random));
		if (i % 20 == 0)
			idleInterface->idle (handle);
	}
	// Sizes no window has: refused, or the panel at its bounds.
	EXPECT_NE (hostSizes (0, 0), 0);
	EXPECT_NE (hostSizes (-640, -480), 0);
	EXPECT_EQ (hostSizes (1, 1), 0);
	EXPECT_EQ (hostSizes (100000, 100000), 0);
	EXPECT_EQ (hostSizes (100000, 1), 0);
	idleInterface->idle (handle);
	EXPECT_EQ (hostSizes (1000, 600), 0);
	EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::seconds (5));
	idle ();
	EXPECT_TRUE (requests.empty ()) << "no size the host gave made the panel ask back";
	EXPECT_EQ (windowSize (child ()), std::make_pair (1000, 600));
	expectPanel (child (), 900, 600, "lv2ui-storm");
}

TEST_F (Lv2UiHost, AWindowSizedByTheEmbedderIsFilledAsTheHostsSize)
{
	// As suil's wrappers do: they size the editor's window to their widget.
	ASSERT_TRUE (open ());
	idle ();
	const uint32_t values[] = {1000, 600};
	xcb_configure_window (xcb, child (), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
	xcb_flush (xcb);
	idle ();
	EXPECT_EQ (windowSize (child ()), std::make_pair (1000, 600));
	expectPanel (child (), 900, 600, "lv2ui-embedder");
	EXPECT_TRUE (requests.empty ());
}

//------------------------------------------------------------------------
/** A GTK 3 host: a window of its own, the GTK 3 UI binary, GLib's main loop. */
class Lv2Gtk3UiHost : public Lv2UiHost
{
protected:
	void SetUp () override
	{
		Lv2UiHost::SetUp ();
		if (IsSkipped () || HasFatalFailure ())
			return;
		// No accessibility bus on a test server.
		setenv ("NO_AT_BRIDGE", "1", 1);
		ASSERT_TRUE (gtk_init_check (nullptr, nullptr));
		loadUi (NQ::Lv2::kGtk3UiBinaryName, NQ::Lv2::kGtk3UiUri, gtkLibrary, gtkDescriptor);
		ASSERT_NE (gtkDescriptor, nullptr);
	}
	void TearDown () override
	{
		closeGtk ();
		if (gtkLibrary)
			dlclose (gtkLibrary);
		Lv2UiHost::TearDown ();
	}
	/** Instantiates the widget and sends the ports' values before it has a
	    window, as hosts do; then shows it in a window. */
	bool openGtk (const std::vector<std::pair<uint32_t, float>>& ports)
	{
		touch = {static_cast<Lv2UiHost*> (this), &Lv2UiHost::recordTouch};
		touchFeature = {LV2_UI__touch, &touch};
		const LV2_Feature* features[] = {&touchFeature, nullptr};
		LV2UI_Widget gtkWidget = nullptr;
		gtkHandle = gtkDescriptor->instantiate (gtkDescriptor, NQ::Lv2::kPluginUri, kLv2Bundle.c_str (),
		                                        &Lv2UiHost::recordWrite, static_cast<Lv2UiHost*> (this),
		                                        &gtkWidget, features);
		if (!gtkHandle || !gtkWidget)
			return false;
		for (uint32_t id = 0; id < NQ::kNumParams; ++id)
		{
			const float v = values.defaultPort (id);
			gtkDescriptor->port_event (gtkHandle, id, sizeof v, 0, &v);
		}
		for (const auto& [port, v] : ports)
			gtkDescriptor->port_event (gtkHandle, port, sizeof v, 0, &v);
		socket = GTK_WIDGET (gtkWidget);
		window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
		gtk_container_add (GTK_CONTAINER (window), socket);
		gtk_widget_show_all (window);
		return true;
	}
	void closeGtk ()
	{
		if (gtkHandle)
			gtkDescriptor->cleanup (gtkHandle);
		gtkHandle = nullptr;
		if (window)
			gtk_widget_destroy (window);
		window = socket = nullptr;
		loop (std::chrono::milliseconds (50));
	}
	void loop (std::chrono::milliseconds duration = std::chrono::milliseconds (500))
	{
		const auto end = std::chrono::steady_clock::now () + duration;
		while (std::chrono::steady_clock::now () < end)
		{
			while (g_main_context_iteration (nullptr, FALSE))
				;
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		}
	}
	/** The editor's window: the socket's plug. */
	uint32_t plug () const
	{
		GdkWindow* w = socket ? gtk_socket_get_plug_window (GTK_SOCKET (socket)) : nullptr;
		return w ? static_cast<uint32_t> (gdk_x11_window_get_xid (w)) : 0;
	}

	void* gtkLibrary{nullptr};
	const LV2UI_Descriptor* gtkDescriptor{nullptr};
	LV2UI_Handle gtkHandle{nullptr};
	GtkWidget* window{nullptr};
	GtkWidget* socket{nullptr};
};

TEST_F (Lv2Gtk3UiHost, TheEditorBecomesTheSocketsPlugAndShowsTheValuesSentBeforeIt)
{
	ASSERT_TRUE (openGtk ({{kRvbTime, 4.f}}));
	loop ();
	ASSERT_NE (plug (), 0u) << "no editor window in the socket";
	double normalized = 0.;
	ASSERT_TRUE (values.portToNormalized (kRvbTime, 4.f, normalized));
	headless.set (kRvbTime, normalized);
	expectShows (plug (), headless.render (), "lv2gtk3ui");
}

TEST_F (Lv2Gtk3UiHost, ADragThroughTheSocketWritesThePort)
{
	ASSERT_TRUE (openGtk ({}));
	loop ();
	ASSERT_NE (plug (), 0u);
	const VSTGUI::CRect r = headless.sliderRect (kMix);
	ASSERT_FALSE (r.isEmpty ());
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
	auto* at = xcb_translate_coordinates_reply (
	    xcb, xcb_translate_coordinates (xcb, plug (), screen->root, 0, 0), nullptr);
	ASSERT_NE (at, nullptr);
	const int x = at->dst_x + static_cast<int> (std::lround (r.getCenter ().x));
	const int y = at->dst_y + static_cast<int> (std::lround (r.getCenter ().y));
	std::free (at);

	x11test::Input input;
	const std::chrono::milliseconds step (100);
	input.moveTo (x, y);
	input.sync ();
	loop (step);
	input.press ();
	input.sync ();
	loop (step);
	input.moveTo (x, y - 40);
	input.sync ();
	loop (step);
	input.release ();
	input.sync ();
	loop (step);

	ASSERT_FALSE (writes.empty ());
	EXPECT_EQ (writes.back ().first, kMix);
	EXPECT_GT (writes.back ().second, 50.f);
	ASSERT_GE (touches.size (), 2u);
	EXPECT_EQ (touches.front (), std::make_pair (kMix, true));
	EXPECT_EQ (touches.back (), std::make_pair (kMix, false));
}

TEST_F (Lv2Gtk3UiHost, OpenAndCloseCyclesLeaveNothingBehind)
{
	ASSERT_TRUE (openGtk ({}));
	loop (std::chrono::milliseconds (100));
	closeGtk ();
	const size_t descriptors = openDescriptors ();
	for (int i = 0; i < 10; ++i)
	{
		ASSERT_TRUE (openGtk ({})) << "cycle " << i;
		loop (std::chrono::milliseconds (60));
		EXPECT_NE (plug (), 0u) << "cycle " << i;
		closeGtk ();
	}
	EXPECT_EQ (openDescriptors (), descriptors);
}

// The widget's allocation is the host's size, larger and smaller, of any
// shape; the host's window never goes below the smallest panel.
TEST_F (Lv2Gtk3UiHost, TheWidgetFollowsTheHostsWindowLargerSmallerAndOfAnyShape)
{
	ASSERT_TRUE (openGtk ({}));
	loop ();
	ASSERT_NE (plug (), 0u);
	struct Case
	{
		int width, height, panelW, panelH;
	};
	for (const Case& c : {Case{1000, 600, 900, 600}, Case{600, 500, 600, 400}, Case{300, 200, 495, 330},
	                      Case{800, 800, 800, 533}, Case{660, 440, 660, 440}})
	{
		const std::string name = "lv2gtk3ui-" + std::to_string (c.width) + "x" + std::to_string (c.height);
		gtk_window_resize (GTK_WINDOW (window), c.width, c.height);
		loop (std::chrono::milliseconds (300));
		const auto [w, h] = windowSize (plug ());
		EXPECT_EQ (w, std::max (c.width, 495)) << name;
		EXPECT_EQ (h, std::max (c.height, 330)) << name;
		expectPanel (plug (), c.panelW, c.panelH, name);
	}
	EXPECT_TRUE (writes.empty ());
}

TEST_F (Lv2Gtk3UiHost, TheGripGrowsAndShrinksTheHostsWindow)
{
	ASSERT_TRUE (openGtk ({}));
	loop ();
	ASSERT_NE (plug (), 0u);
	const auto turn = [this] { loop (std::chrono::milliseconds (80)); };
	dragGrip (plug (), 1., 99, 0, turn);
	loop (std::chrono::milliseconds (300));
	int w = 0, h = 0;
	gtk_window_get_size (GTK_WINDOW (window), &w, &h);
	EXPECT_EQ (std::make_pair (w, h), std::make_pair (759, 506));
	EXPECT_EQ (windowSize (plug ()), std::make_pair (759, 506));
	expectPanel (plug (), 759, 506, "lv2gtk3ui-grip-larger");
	dragGrip (plug (), 759. / 660., -198, 0, turn);
	loop (std::chrono::milliseconds (300));
	gtk_window_get_size (GTK_WINDOW (window), &w, &h);
	EXPECT_EQ (std::make_pair (w, h), std::make_pair (561, 374));
	EXPECT_EQ (windowSize (plug ()), std::make_pair (561, 374));
	expectPanel (plug (), 561, 374, "lv2gtk3ui-grip-smaller");
	EXPECT_TRUE (writes.empty ());
}

} // namespace
