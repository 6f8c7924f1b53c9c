#include "presetbar.h"
#include "plugcontroller.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/cviewcontainer.h"

#include <algorithm>

namespace NQ
{

using namespace VSTGUI;

namespace
{
// How long a message stands in place of the preset's name.
constexpr uint32_t kMessageMs = 2500;
constexpr CCoord kRow = 18.;
constexpr CCoord kMenuWidth = 240.;

CRect inFrameOf (const CView* view, CRect r)
{
	CPoint topLeft = r.getTopLeft ();
	view->localToFrame (topLeft);
	return CRect (topLeft, r.getSize ());
}

void fillRound (CDrawContext* context, const CRect& r, CCoord radius, const CColor& fill, const CColor& frame)
{
	auto path = owned (new CGraphicsPath);
	CRect inner = r;
	inner.inset (0.5, 0.5);
	path->addRoundRect (inner, radius);
	context->setFillColor (fill);
	context->drawGraphicsPath (path, CDrawContext::kPathFilled);
	context->setLineWidth (1.);
	context->setFrameColor (frame);
	context->drawGraphicsPath (path, CDrawContext::kPathStroked);
}

void triangle (CDrawContext* context, const CRect& r, int direction, const CColor& color)
{
	// direction: -1 left, +1 right, 0 down
	const CPoint c = r.getCenter ();
	auto path = owned (new CGraphicsPath);
	if (direction == 0)
	{
		path->beginSubpath (CPoint (c.x - 4, c.y - 2));
		path->addLine (CPoint (c.x + 4, c.y - 2));
		path->addLine (CPoint (c.x, c.y + 3));
	}
	else
	{
		const CCoord d = direction * 3.5;
		path->beginSubpath (CPoint (c.x - d, c.y - 5));
		path->addLine (CPoint (c.x - d, c.y + 5));
		path->addLine (CPoint (c.x + d, c.y));
	}
	path->closeSubpath ();
	context->setFillColor (color);
	context->drawGraphicsPath (path, CDrawContext::kPathFilled);
}

//------------------------------------------------------------------------
// The menu on the preset's name: a list over the panel; a click outside
// it closes it.
class PresetMenu : public CView
{
public:
	struct Item
	{
		enum Kind
		{
			kHeader,
			kPreset,
			kSave,
			kKeepMix
		} kind;
		std::string text;
		PresetEntry entry;
	};

	PresetMenu (const CRect& frameSize, PresetBar* bar) : CView (frameSize), bar (bar)
	{
		setWantsFocus (true);
		PlugController* c = bar->getController ();
		const auto presets = c->availablePresets ();
		items.push_back ({Item::kHeader, "FACTORY", {}});
		for (const auto& p : presets)
			if (p.factory)
				items.push_back ({Item::kPreset, p.name, p});
		items.push_back ({Item::kHeader, "YOUR PRESETS", {}});
		const auto users =
		    std::count_if (presets.begin (), presets.end (), [] (auto& p) { return !p.factory; });
		for (const auto& p : presets)
			if (!p.factory)
				items.push_back ({Item::kPreset, p.name, p});
		if (users == 0)
			items.push_back ({Item::kHeader, "none saved yet", {}});
		items.push_back ({Item::kSave, "Save\xE2\x80\xA6", {}});
		items.push_back ({Item::kKeepMix, "Keep Mix when loading", {}});

		const CRect field = inFrameOf (bar, bar->nameField ());
		const CCoord top = field.bottom + 2.;
		const CCoord room = frameSize.bottom - 8. - top;
		visibleRows =
		    std::max (1, std::min (static_cast<int> (items.size ()), static_cast<int> (room / kRow)));
		box = CRect (field.left, top, field.left + kMenuWidth, top + visibleRows * kRow + 8.);
		if (box.right > frameSize.right - 8.)
			box.offset (frameSize.right - 8. - box.right, 0.);
	}

	int rowAt (const CPoint& where) const
	{
		if (!box.pointInside (where))
			return -1;
		const int row = static_cast<int> ((where.y - box.top - 4.) / kRow);
		const int index = row + scroll;
		return row >= 0 && row < visibleRows && index < static_cast<int> (items.size ()) ? index : -1;
	}

	void draw (CDrawContext* context) override
	{
		const auto& look = bar->getLook ();
		fillRound (context, box, 4., look.panel, look.frame);
		PlugController* c = bar->getController ();
		context->setFont (look.font);
		for (int r = 0; r < visibleRows; ++r)
		{
			const int i = r + scroll;
			if (i >= static_cast<int> (items.size ()))
				break;
			const Item& item = items[static_cast<size_t> (i)];
			const CRect row (box.left + 4., box.top + 4. + r * kRow, box.right - 4.,
			                 box.top + 4. + (r + 1) * kRow);
			CRect text = row;
			text.left += item.kind == Item::kHeader ? 6. : 14.;
			bool current = item.kind == Item::kPreset && item.entry.path == c->currentPresetPath ();
			if (current)
			{
				CColor band = look.accent;
				band.alpha = 50;
				context->setFillColor (band);
				context->drawRect (row, kDrawFilled);
			}
			context->setFontColor (item.kind == Item::kHeader ? look.dim : current ? look.accent : look.text);
			std::string label = item.text;
			if (item.kind == Item::kKeepMix)
				label = (c->panelSettings ().keepMix ? "\xE2\x9C\x93 " : "    ") + label;
			context->drawString (label.c_str (), text, kLeftText);
		}
		setDirty (false);
	}

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		if (!(buttons & kLButton))
			return kMouseEventHandled;
		SharedPointer<CView> keep (this);
		const int i = rowAt (where);
		if (i < 0)
		{
			bar->closeOverlay (); // a click outside
			return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
		}
		const Item item = items[static_cast<size_t> (i)];
		PlugController* c = bar->getController ();
		switch (item.kind)
		{
			case Item::kHeader:
				return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
			case Item::kPreset:
			{
				bar->closeOverlay ();
				std::string why;
				if (!c->loadPreset (item.entry, why))
					bar->showMessage (why);
				bar->invalid ();
				break;
			}
			case Item::kSave:
				bar->openSaveBox ();
				break;
			case Item::kKeepMix:
				c->setKeepMix (!c->panelSettings ().keepMix);
				invalid ();
				bar->invalid ();
				break;
		}
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}

	bool onWheel (const CPoint&, const CMouseWheelAxis&, const float& distance, const CButtonState&) override
	{
		const int most = std::max (0, static_cast<int> (items.size ()) - visibleRows);
		scroll = std::clamp (scroll - (distance > 0 ? 1 : -1), 0, most);
		invalid ();
		return true;
	}

	int32_t onKeyDown (VstKeyCode& key) override
	{
		if (key.virt != VKEY_ESCAPE)
			return -1;
		bar->closeOverlay ();
		return 1;
	}

	const std::vector<Item>& getItems () const { return items; }

private:
	PresetBar* bar;
	std::vector<Item> items;
	CRect box;
	int visibleRows{1};
	int scroll{0};
};

//------------------------------------------------------------------------
// "Save…": a box over the panel with a field for the name.
class PresetSaveBox : public CViewContainer, public IControlListener
{
public:
	PresetSaveBox (const CRect& frameSize, PresetBar* bar) : CViewContainer (frameSize), bar (bar)
	{
		setTransparency (true);
		box = CRect (0, 0, 300, 112);
		box.offset (frameSize.getCenter ().x - 150., 60.);
		const auto& look = bar->getLook ();
		field = new CTextEdit (CRect (box.left + 16, box.top + 34, box.right - 16, box.top + 58), this, -1,
		                       bar->getController ()->presetName ().c_str ());
		field->setFont (look.font);
		field->setFontColor (look.text);
		field->setBackColor (look.field);
		field->setFrameColor (look.frame);
		field->setStyle (CParamDisplay::kRoundRectStyle);
		field->setRoundRectRadius (3.);
		field->setHoriAlign (kLeftText);
		field->setTextInset (CPoint (6, 0));
		addView (field);
	}

	bool attached (CView* parent) override
	{
		const bool ok = CViewContainer::attached (parent);
		if (auto* frame = getFrame ())
			frame->setFocusView (field);
		return ok;
	}

	CRect saveButton () const
	{
		return CRect (box.right - 150, box.bottom - 30, box.right - 84, box.bottom - 8);
	}
	CRect cancelButton () const
	{
		return CRect (box.right - 78, box.bottom - 30, box.right - 12, box.bottom - 8);
	}

	void drawBackgroundRect (CDrawContext* context, const CRect&) override
	{
		const auto& look = bar->getLook ();
		context->setFillColor (CColor (0, 0, 0, 110));
		context->drawRect (getViewSize (), kDrawFilled);
		fillRound (context, box, 6., look.panel, look.frame);
		context->setFont (look.font);
		context->setFontColor (look.accent);
		context->drawString ("SAVE PRESET AS",
		                     CRect (box.left + 16, box.top + 10, box.right - 16, box.top + 28), kLeftText);
		if (!error.empty ())
		{
			context->setFontColor (CColor (232, 72, 60));
			context->drawString (
			    error.c_str (), CRect (box.left + 16, box.top + 60, box.right - 16, box.top + 76), kLeftText);
		}
		for (const auto& [r, label] :
		     {std::pair{saveButton (), "Save"}, std::pair{cancelButton (), "Cancel"}})
		{
			fillRound (context, r, 3., look.field, look.frame);
			context->setFontColor (look.text);
			context->drawString (label, r, kCenterText);
		}
	}

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		SharedPointer<CView> keep (this);
		if (field->getViewSize ().pointInside (where))
			return CViewContainer::onMouseDown (where, buttons);
		if (saveButton ().pointInside (where))
			save ();
		else if (cancelButton ().pointInside (where) || !box.pointInside (where))
			bar->closeOverlay ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}

	// Return in the field takes the name.
	void valueChanged (CControl*) override { save (); }

	void save ()
	{
		if (saving)
			return;
		// Closing the box below removes it from the frame; it lives on until this returns.
		SharedPointer<CView> keep (this);
		saving = true;
		const std::string name =
		    field->isEditingText () ? field->getEditText () : std::string (field->getText ().getString ());
		std::string why;
		if (bar->getController ()->saveUserPreset (name, why))
		{
			bar->closeOverlay ();
			bar->invalid ();
		}
		else
		{
			error = why;
			invalid ();
			if (auto* frame = getFrame ())
				frame->setFocusView (field);
		}
		saving = false;
	}

	CTextEdit* getField () const { return field; }

private:
	PresetBar* bar;
	CRect box;
	CTextEdit* field{nullptr};
	std::string error;
	bool saving{false};
};

} // namespace

//------------------------------------------------------------------------
PresetBar::PresetBar (const CRect& size, PlugController* controller, const Look& look)
    : CView (size), controller (controller), look (look)
{
	std::vector<Steinberg::Vst::ParamID> all;
	for (Steinberg::Vst::ParamID id = 0; id < 9; ++id)
		all.push_back (id);
	watcher = Steinberg::owned (new ParameterWatcher (controller, all, [this] { invalid (); }));
}

PresetBar::~PresetBar () noexcept
{
	unwatch ();
	if (messageTimer)
		messageTimer->stop ();
}

void PresetBar::unwatch ()
{
	if (watcher)
		watcher->stop ();
	watcher = nullptr;
}

bool PresetBar::removed (CView* parent)
{
	unwatch ();
	if (messageTimer)
		messageTimer->stop ();
	closeOverlay ();
	return CView::removed (parent);
}

CRect PresetBar::previousButton () const
{
	return CRect (size.left, size.top, size.left + 24, size.bottom);
}

CRect PresetBar::nextButton () const
{
	return CRect (size.right - 24, size.top, size.right, size.bottom);
}

CRect PresetBar::nameField () const
{
	return CRect (size.left + 28, size.top, size.right - 28, size.bottom);
}

std::string PresetBar::shownText ()
{
	if (!message.empty ())
		return message;
	// A changed setting marks the name, as editors mark an unsaved file.
	return controller->presetName () + (controller->presetModified () ? " *" : "");
}

void PresetBar::showMessage (const std::string& text)
{
	message = text;
	if (!messageTimer)
		messageTimer = owned (new CVSTGUITimer (
		    [this] (CVSTGUITimer* t)
		    {
			    t->stop ();
			    message.clear ();
			    invalid ();
		    },
		    kMessageMs, false));
	messageTimer->stop ();
	messageTimer->start ();
	invalid ();
}

void PresetBar::draw (CDrawContext* context)
{
	for (const CRect& b : {previousButton (), nextButton ()})
	{
		fillRound (context, b, 3., look.field, look.frame);
		triangle (context, b, b == previousButton () ? -1 : 1, look.dim);
	}
	const CRect field = nameField ();
	fillRound (context, field, 3., look.field, look.frame);
	CRect text = field;
	text.inset (8., 0.);
	text.right -= 12.;
	context->setFont (look.font);
	context->setFontColor (message.empty () ? look.text : CColor (232, 72, 60));
	context->drawString (shownText ().c_str (), text, kCenterText);
	triangle (context, CRect (field.right - 18, field.top, field.right - 6, field.bottom), 0, look.dim);
	setDirty (false);
}

CMouseEventResult PresetBar::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	std::string why;
	if (previousButton ().pointInside (where) || nextButton ().pointInside (where))
	{
		if (!controller->stepPreset (previousButton ().pointInside (where) ? -1 : 1, why))
			showMessage (why);
		invalid ();
	}
	else if (nameField ().pointInside (where))
		openMenu ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void PresetBar::openMenu ()
{
	closeOverlay ();
	CFrame* frame = getFrame ();
	if (!frame)
		return;
	overlay = new PresetMenu (CRect (0, 0, frame->getWidth (), frame->getHeight ()), this);
	frame->addView (overlay);
	frame->setFocusView (overlay);
	overlay->invalid ();
}

void PresetBar::openSaveBox ()
{
	closeOverlay ();
	CFrame* frame = getFrame ();
	if (!frame)
		return;
	overlay = new PresetSaveBox (CRect (0, 0, frame->getWidth (), frame->getHeight ()), this);
	frame->addView (overlay);
	overlay->invalid ();
}

void PresetBar::closeOverlay ()
{
	if (!overlay)
		return;
	CView* gone = std::exchange (overlay, nullptr);
	if (CFrame* frame = getFrame ())
	{
		frame->invalidRect (CRect (0, 0, frame->getWidth (), frame->getHeight ()));
		frame->removeView (gone);
	}
}

} // namespace NQ
