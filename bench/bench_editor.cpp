//------------------------------------------------------------------------
// How quickly the editor appears and answers: createView with the first
// full draw at 1x and 2x, and the redraw after one parameter change (only
// the views that changed).
//------------------------------------------------------------------------
#include "plugcontroller.h"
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

} // namespace
