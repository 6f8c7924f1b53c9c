//------------------------------------------------------------------------
// The preset bar at the top of the panel: the current preset's name (with
// a mark once the settings have moved away from it), buttons for the
// previous and next preset, and a menu on the name with the factory and
// the user's presets, "Save…" and the keep-Mix switch. The menu and the
// save box open over the panel, inside the editor's own window; the menu
// fits the panel at any size, its list scrolling under a scroll bar.
//------------------------------------------------------------------------
#pragma once

#include "parameterwatcher.h"
#include "presetmenumodel.h"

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
		/** The menu's group headings. */
		VSTGUI::SharedPointer<VSTGUI::CFontDesc> headingFont;
		/** The menu's measures, from the UI description. */
		VSTGUI::CCoord menuWidth{240.};
		VSTGUI::CCoord menuRowHeight{18.};
		/** The menu keeps this far from the panel's edges. */
		VSTGUI::CCoord menuMargin{8.};
	};

	PresetBar (const VSTGUI::CRect& size, PlugController* controller, const Look& look);
	~PresetBar () noexcept override;

	void draw (VSTGUI::CDrawContext* context) override;
	VSTGUI::CMouseEventResult onMouseDown (VSTGUI::CPoint& where,
	                                       const VSTGUI::CButtonState& buttons) override;
	/** Return, Space or Down open the menu; Left and Right step. */
	int32_t onKeyDown (VSTGUI::VstKeyCode& key) override;
	bool attached (VSTGUI::CView* parent) override;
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
	/** Closes the menu or the save box; the keyboard goes back to the bar
	    (focusBack) if nothing else has it. */
	void closeOverlay (bool focusBack = true);
	/** The menu's rows and state, open or closed. */
	const PresetMenuModel& menuModel () const { return menu; }
	PresetMenuModel& menuModel () { return menu; }

	PlugController* getController () const { return controller; }
	const Look& getLook () const { return look; }

	/** The parts of the bar, in its own coordinates. */
	VSTGUI::CRect previousButton () const;
	VSTGUI::CRect nameField () const;
	VSTGUI::CRect nextButton () const;

	/** A group of the two buttons and the name, which opens the menu. */
	enum Part : int32_t
	{
		kPreviousPart = 1,
		kNamePart,
		kNextPart
	};
	bool getAccessibleInfo (int32_t part, VSTGUI::AccessibleInfo& info) override;
	void getAccessibleParts (int32_t part, std::vector<int32_t>& parts) override;
	bool doAccessibleAction (int32_t part, VSTGUI::AccessibleAction action, const std::string& text) override;
	int32_t getAccessibleFocusPart () const override { return kNamePart; }

private:
	void unwatch ();
	void followValues ();
	void step (int direction);
	/** Tells assistive technology when what the name field shows changed. */
	void nameChanged ();

	PlugController* controller;
	Look look;
	PresetMenuModel menu;
	Steinberg::IPtr<ParameterWatcher> watcher;
	std::string message;
	std::string lastShown;
	VSTGUI::SharedPointer<VSTGUI::CVSTGUITimer> messageTimer;
	VSTGUI::CView* overlay{nullptr};
};

/** The open menu over the panel: the model's rows, laid out to fit. */
class PresetMenuView : public VSTGUI::CView
{
public:
	PresetMenuView (const VSTGUI::CRect& frameSize, PresetBar* bar);

	/** The menu's box, and a row's rectangle in it (empty for a row of the
	    list scrolled out of view), in the frame's coordinates. */
	const VSTGUI::CRect& box () const { return boxRect; }
	VSTGUI::CRect rowRect (int row) const;
	/** The scroll bar's track and thumb; empty when the list fits. */
	VSTGUI::CRect scrollTrack () const;
	VSTGUI::CRect scrollThumb () const;
	int rowAt (const VSTGUI::CPoint& where) const;

	void draw (VSTGUI::CDrawContext* context) override;
	VSTGUI::CMouseEventResult onMouseDown (VSTGUI::CPoint& where,
	                                       const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseMoved (VSTGUI::CPoint& where,
	                                        const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseUp (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	bool onWheel (const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
	              const VSTGUI::CButtonState& buttons) override;
	int32_t onKeyDown (VSTGUI::VstKeyCode& key) override;

	/** Does what a click or Return on the row does. */
	void activate (int row);

	/** The menu as a group: the list of presets (with its headings), then
	    "Save…" and "Keep Mix"; a row's part is its index plus kFirstRowPart. */
	static constexpr int32_t kListPart = 1;
	static constexpr int32_t kFirstRowPart = 2;
	bool getAccessibleInfo (int32_t part, VSTGUI::AccessibleInfo& info) override;
	void getAccessibleParts (int32_t part, std::vector<int32_t>& parts) override;
	bool doAccessibleAction (int32_t part, VSTGUI::AccessibleAction action, const std::string& text) override;
	int32_t getAccessibleFocusPart () const override;

private:
	void layout ();
	/** Tells assistive technology where the highlight went, if it moved. */
	void highlightMoved (int before);

	PresetBar* bar;
	std::vector<PresetEntry> presets;
	VSTGUI::CRect boxRect;
	VSTGUI::CRect listRect;
	VSTGUI::CRect footerRect;
	/** Where a drag of the scroll bar's thumb started, or below 0. */
	VSTGUI::CCoord dragStartY{-1.};
	int dragStartFirst{0};
};

} // namespace NQ
