//------------------------------------------------------------------------
// UI descriptions of any content (a damaged install, a hand-edited file)
// into the loader, the view creators, the about sub-controller and the
// drawing: refused cleanly or built, drawn, written back and deleted.
//------------------------------------------------------------------------
#include "fuzzcheck.h"
#include "plugaboutcontroller.h"
#include "plugcontroller.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/vstguiinit.h"
#include "vstgui/uidescription/uidescription.h"

#include <cstdint>
#include <string>

namespace
{

using namespace VSTGUI;
using nqfuzz::check;

struct Host : IController
{
	void valueChanged (CControl*) override {}
	IController* createSubController (UTF8StringPtr name, const IUIDescription*) override
	{
		if (std::string (name) == "AboutController")
			return new NQ::PlugAboutController<NQ::PlugController>;
		return nullptr;
	}
};

// Pictures larger than this are not drawn: the point is the code, not the memory.
constexpr CCoord kMaxDrawnSide = 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static const bool once = []
	{
		setResourceFolder (NQ_RESOURCE_DIR);
		return true;
	}();
	(void)once;

	UIDescription description ("fuzzed");
	const std::string text (reinterpret_cast<const char*> (data), size);
	if (!description.parseText (text))
	{
		check (!description.getError ().empty (), "a refused description says why");
		return 0;
	}
	Host host;
	CView* view = description.createView ("view", &host);
	if (!view)
		return 0;
	auto* frame = new CFrame (view->getViewSize (), nullptr);
	frame->addView (view);
	frame->open (nullptr);
	forEachView (frame,
	             [&] (CView* v)
	             {
		             UIAttributes attributes;
		             if (v != frame)
			             check (description.getViewAttributes (v, attributes),
			                    "every made view writes its attributes back");
	             });
	const CPoint s = view->getViewSize ().getSize ();
	if (s.x >= 1 && s.y >= 1 && s.x <= kMaxDrawnSide && s.y <= kMaxDrawnSide)
		if (auto context = getPlatformFactory ().createOffscreenContext (s, 1.))
			frame->drawFrame (context);
	CPoint p (s.x / 2, s.y / 2);
	frame->platformOnMouseDown (p, kLButton);
	frame->platformOnMouseUp (p, kLButton);
	frame->close ();
	return 0;
}
