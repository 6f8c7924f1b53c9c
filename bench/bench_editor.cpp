//------------------------------------------------------------------------
// How quickly the editor appears and answers: createView with the first
// full draw at 1x and 2x, the redraw after one parameter change (only the
// views that changed), a preset loaded from the panel, the decay display's
// redraw, and a resize with its full redraw.
//------------------------------------------------------------------------
#include "panel/decaydisplay.h"
#include "plugcontroller.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <benchmark/benchmark.h>

using namespace Steinberg;
using namespace VSTGUI;

namespace
{

struct Controller
{
	Controller ()
	{
		setResourceFolder (std::string (NQ_BUNDLE_PATH) + "/Contents/Resources");
		controller = new NQ::PlugController;
		controller->initialize (nullptr);
	}
	~Controller ()
	{
		controller->terminate ();
		controller->release ();
	}
	NQ::PlugController* controller;
};

void BM_EditorOpenAndFirstDraw (benchmark::State& state)
{
	Controller c;
	const double scale = static_cast<double> (state.range (0));
	for (auto _ : state)
	{
		IPlugView* view = c.controller->createView (Vst::ViewType::kEditor);
		auto* editor = static_cast<VST3Editor*> (view);
		editor->open (nullptr);
		auto context = getPlatformFactory ().createOffscreenContext (
		    editor->getFrame ()->getViewSize ().getSize (), scale);
		editor->getFrame ()->drawFrame (context);
		benchmark::DoNotOptimize (context->readPixels ().argb.data ());
		editor->close ();
		view->release ();
	}
}
BENCHMARK (BM_EditorOpenAndFirstDraw)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

void BM_EditorRedrawAfterOneParameterChange (benchmark::State& state)
{
	Controller c;
	IPlugView* view = c.controller->createView (Vst::ViewType::kEditor);
	auto* editor = static_cast<VST3Editor*> (view);
	editor->open (nullptr);
	CFrame* frame = editor->getFrame ();
	const double scale = static_cast<double> (state.range (0));
	auto context = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), scale);
	frame->drawFrame (context);
	frame->takeInvalidRects ();
	double value = 0.;
	for (auto _ : state)
	{
		value = value > 0.9 ? 0.05 : value + 0.01;
		c.controller->setParamNormalized (2, value);
		for (const CRect& r : frame->takeInvalidRects ())
			frame->platformDrawRect (context, r);
		context->flush ();
	}
	editor->close ();
	view->release ();
}
BENCHMARK (BM_EditorRedrawAfterOneParameterChange)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

/** An open headless editor drawn once, as the window keeps it. */
struct OpenEditor
{
	explicit OpenEditor (NQ::PlugController* controller, double scale)
	    : view (controller->createView (Vst::ViewType::kEditor)), editor (static_cast<VST3Editor*> (view))
	{
		editor->open (nullptr);
		frame = editor->getFrame ();
		context = getPlatformFactory ().createOffscreenContext (frame->getViewSize ().getSize (), scale);
		frame->drawFrame (context);
		frame->takeInvalidRects ();
	}
	~OpenEditor ()
	{
		editor->close ();
		view->release ();
	}
	void redraw ()
	{
		for (const CRect& r : frame->takeInvalidRects ())
			frame->platformDrawRect (context, r);
		context->flush ();
	}
	IPlugView* view;
	VST3Editor* editor;
	CFrame* frame;
	SharedPointer<COffscreenContext> context;
};

// The file read, the edits and the redraw of what they changed, alternating
// between two presets so every load changes something.
void BM_PresetLoadFromThePanel (benchmark::State& state)
{
	Controller c;
	OpenEditor open (c.controller, static_cast<double> (state.range (0)));
	const auto presets = c.controller->availablePresets ();
	size_t next = 0;
	std::string why;
	for (auto _ : state)
	{
		c.controller->loadPreset (presets[next], why);
		next = (next + 1) % 2;
		open.redraw ();
	}
}
BENCHMARK (BM_PresetLoadFromThePanel)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

void BM_DecayDisplayRedraw (benchmark::State& state)
{
	Controller c;
	OpenEditor open (c.controller, static_cast<double> (state.range (0)));
	NQ::DecayDisplay* display = nullptr;
	forEachView (open.frame,
	             [&] (CView* v)
	             {
		             if (auto* d = dynamic_cast<NQ::DecayDisplay*> (v))
			             display = d;
	             });
	CPoint topLeft = display->getViewSize ().getTopLeft ();
	display->localToFrame (topLeft);
	const CRect area (topLeft, display->getViewSize ().getSize ());
	for (auto _ : state)
	{
		open.frame->platformDrawRect (open.context, area);
		open.context->flush ();
	}
}
BENCHMARK (BM_DecayDisplayRedraw)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// A new size (100 % or 105 % of the design size at the scale, as one step of
// a drag on the grip or the host's window edge) and the full redraw at it.
void BM_ResizeAndFullRedraw (benchmark::State& state)
{
	Controller c;
	const double scale = static_cast<double> (state.range (0));
	OpenEditor open (c.controller, scale);
	bool larger = false;
	for (auto _ : state)
	{
		larger = !larger;
		ViewRect r (0, 0, static_cast<int32> (660 * scale * (larger ? 1.05 : 1.)),
		            static_cast<int32> (440 * scale * (larger ? 1.05 : 1.)));
		open.view->checkSizeConstraint (&r);
		open.view->onSize (&r);
		auto context = getPlatformFactory ().createOffscreenContext (open.frame->getViewSize ().getSize (),
		                                                             open.frame->getScaleFactor ());
		open.frame->drawFrame (context);
		benchmark::DoNotOptimize (context->readPixels ().argb.data ());
	}
}
BENCHMARK (BM_ResizeAndFullRedraw)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

} // namespace
