//------------------------------------------------------------------------
// The preset bar at the top of the panel: the current preset's name (with
// a mark once the settings have moved away from it), buttons for the
// previous and next preset, and a menu on the name with the factory and
// the user's presets, "Save…" and the keep-Mix switch. The menu and the
// save box open over the panel, inside the editor's own window.
//------------------------------------------------------------------------
#pragma once

#include "parameterwatcher.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cvstguitimer.h"

#include <string>

namespace NQ
{

class PlugController;

class PresetBar : public VSTGUI::CView
{
public:
	struct Look
	{
		VSTGUI::CColor text{221, 226, 234};
		VSTGUI::CColor dim{138, 147, 163};
		VSTGUI::CColor accent{79, 179, 255};
		VSTGUI::CColor field{14, 16, 20};
		VSTGUI::CColor frame{52, 58, 69};
		VSTGUI::CColor panel{39, 44, 53};
		VSTGUI::SharedPointer<VSTGUI::CFontDesc> font;
	};

	PresetBar (const VSTGUI::CRect& size, PlugController* controller, const Look& look);
	~PresetBar () noexcept override;

	void draw (VSTGUI::CDrawContext* context) override;
	VSTGUI::CMouseEventResult onMouseDown (VSTGUI::CPoint& where,
	                                       const VSTGUI::CButtonState& buttons) override;
	bool removed (VSTGUI::CView* parent) override;

	/** What the bar shows in its name field now. */
	std::string shownText ();
	/** A short message in place of the name for a moment (a preset that
	    could not be read, a name that cannot be saved). */
	void showMessage (const std::string& text);
	/** The menu or save box open over the panel, or null. */
	VSTGUI::CView* openOverlay () const { return overlay; }
	void openMenu ();
	void openSaveBox ();
	void closeOverlay ();

	PlugController* getController () const { return controller; }
	const Look& getLook () const { return look; }

	/** The parts of the bar, in its own coordinates. */
	VSTGUI::CRect previousButton () const;
	VSTGUI::CRect nameField () const;
	VSTGUI::CRect nextButton () const;

private:
	void unwatch ();

	PlugController* controller;
	Look look;
	Steinberg::IPtr<ParameterWatcher> watcher;
	std::string message;
	VSTGUI::SharedPointer<VSTGUI::CVSTGUITimer> messageTimer;
	VSTGUI::CView* overlay{nullptr};
};

} // namespace NQ
