/*
 * Draws the preset bar, with its two step buttons and the name field between them, and runs the
 * boxes it opens over the whole frame: the preset menu and the box that asks for a name to save
 * under. The bar keeps the menu's model and at most one open overlay; both boxes reach the
 * controller and the look through the bar and ask it to close them. A choice in the menu or a
 * click on a step button goes to the controller, and a reason for failure comes back as a message
 * in place of the name. Parameter changes return through the watcher, which repaints the bar. The
 * model has to be opened before the menu view is built, and the overlay has to be closed while the
 * bar still has its frame.
 */
#include "presetbar.h"
#include "plugcontroller.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/cviewcontainer.h"

#include <algorithm>
#include <chrono>

namespace NQ
{

using namespace VSTGUI;

namespace
{
// How long a message stands in place of the preset's name.
constexpr uint32_t kMessageMs = 2500;
// The menu's inner spacing: its padding, the indent of names after the
// mark, the scroll bar's width.
constexpr CCoord kPad = 4., kIndent = 22., kScrollBar = 5.;

// Converts only the corner and carries the size over unchanged. The bar's rectangles are in its
// parent's coordinates, while the menu lies directly in the frame, so the two can't be compared
// without this.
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
	// Half a unit inwards puts the middle of the 1-wide outline on the path, so the stroke covers
	// the outermost unit inside r and doesn't spill over its edge.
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
		// The sign of d turns the arrow round: for -1 it is -3.5, so the upright side lies 3.5
		// right of the centre and the tip 3.5 left of it.
		const CCoord d = direction * 3.5;
		path->beginSubpath (CPoint (c.x - d, c.y - 5));
		path->addLine (CPoint (c.x - d, c.y + 5));
		path->addLine (CPoint (c.x + d, c.y));
	}
	path->closeSubpath ();
	context->setFillColor (color);
	context->drawGraphicsPath (path, CDrawContext::kPathFilled);
}

/** A check mark in a square of side s at its centre: a path, since the
    typeface has no glyph for one. */
void checkMark (CDrawContext* context, const CPoint& centre, CCoord s, const CColor& color, CCoord width)
{
	auto path = owned (new CGraphicsPath);
	// The points are fractions of s, with y growing downwards. For s = 10 the stroke runs from
	// (-3.6, +0.2) through the low corner (-1, +2.8) up to (+3.8, -3), seen from the centre.
	path->beginSubpath (CPoint (centre.x - s * 0.36, centre.y + s * 0.02));
	path->addLine (CPoint (centre.x - s * 0.1, centre.y + s * 0.28));
	path->addLine (CPoint (centre.x + s * 0.38, centre.y - s * 0.3));
	context->setLineWidth (width);
	context->setFrameColor (color);
	context->drawGraphicsPath (path, CDrawContext::kPathStroked);
}

/** text cut with an ellipsis to fit width in the context's font. */
std::string fitted (CDrawContext* context, const std::string& text, CCoord width)
{
	if (context->getStringWidth (text.c_str ()) <= width)
		return text;
	std::string cut = text;
	while (!cut.empty ())
	{
		// Back by one character: past UTF-8's continuation bytes.
		do
			cut.pop_back ();
		while (!cut.empty () && (static_cast<unsigned char> (cut.back ()) & 0xC0) == 0x80);
		if (!cut.empty () && static_cast<unsigned char> (cut.back ()) >= 0xC0)
			cut.pop_back ();
		// The ellipsis is three bytes of UTF-8 and is measured together with the cut text, so what
		// is returned fits as a whole. If not even the ellipsis fits, it is returned alone, wider
		// than asked for.
		const std::string candidate = cut + "\xE2\x80\xA6";
		if (context->getStringWidth (candidate.c_str ()) <= width)
			return candidate;
	}
	return "\xE2\x80\xA6";
}

// The steady clock doesn't jump when the system's time is set. Only differences between two
// results mean anything.
uint64_t nowMs ()
{
	return static_cast<uint64_t> (std::chrono::duration_cast<std::chrono::milliseconds> (
	                                  std::chrono::steady_clock::now ().time_since_epoch ())
	                                  .count ());
}

} // namespace

//------------------------------------------------------------------------
// The menu on the preset's name: a box over the panel from under the name
// to the panel's bottom edge at most. The list scrolls inside it; "Save…"
// and "Keep Mix" stay at its foot. A click outside closes it.
PresetMenuView::PresetMenuView (const CRect& frameSize, PresetBar* bar)
    : CView (frameSize), bar (bar), presets (bar->getController ()->availablePresets ())
{
	// Without this the view isn't one that takes the keyboard, which openMenu gives it right after
	// adding it. The layout that follows reads the row count from the model, so the model must
	// already be open.
	setWantsFocus (true);
	layout ();
}

// Sizes the box from the model's row count and tells the model how many rows show, which its
// scrolling then works with. Works in frame coordinates, starting 2 below the name field.
void PresetMenuView::layout ()
{
	const auto& look = bar->getLook ();
	PresetMenuModel& model = bar->menuModel ();
	const CCoord row = look.menuRowHeight, margin = look.menuMargin;
	const CRect panel = getViewSize ();
	const CRect field = inFrameOf (bar, bar->nameField ());
	const CCoord top = field.bottom + 2.;
	const CCoord footer = 2 * row + kPad + 1.;
	const CCoord room = panel.bottom - margin - top - 2 * kPad - footer;
	// With rows of 20, a margin of 8, the box's top at 40 and the panel's bottom at 400, the
	// footer takes 45 and the room is 400 - 8 - 40 - 8 - 45 = 299, which gives 14 rows and a box
	// ending at 373. At least one row is kept, even where the panel has no room for it.
	const int fits = std::max (1, static_cast<int> (room / row));
	model.setVisibleRows (std::min (model.listRows (), fits));

	const CCoord width = std::min (look.menuWidth, panel.getWidth () - 2 * margin);
	boxRect =
	    CRect (field.left, top, field.left + width, top + 2 * kPad + model.visibleRows () * row + footer);
	if (boxRect.right > panel.right - margin)
		boxRect.offset (panel.right - margin - boxRect.right, 0.);
	// Comes after the shift to the left: it only acts when the name field itself begins left of
	// the margin, and the width chosen above still leaves the right margin free.
	boxRect.offset (std::max (0., panel.left + margin - boxRect.left), 0.);
	listRect = CRect (boxRect.left + kPad, boxRect.top + kPad, boxRect.right - kPad,
	                  boxRect.top + kPad + model.visibleRows () * row);
	footerRect = CRect (boxRect.left + kPad, listRect.bottom + kPad + 1., boxRect.right - kPad,
	                    listRect.bottom + kPad + 1. + 2 * row);
}

// The one place that says where a row lies; drawing, hit testing and the accessible bounds use it.
// An empty rectangle means the row doesn't exist or is scrolled out of view.
CRect PresetMenuView::rowRect (int row) const
{
	const PresetMenuModel& model = bar->menuModel ();
	const CCoord h = bar->getLook ().menuRowHeight;
	if (row < 0 || row >= static_cast<int> (model.rows ().size ()))
		return {};
	// Rows from listRows on are the commands at the foot. They are placed from the footer's top
	// and don't depend on the scroll position.
	if (row >= model.listRows ())
	{
		const CCoord y = footerRect.top + (row - model.listRows ()) * h;
		return CRect (footerRect.left, y, footerRect.right, y + h);
	}
	const int shown = row - model.firstVisible ();
	if (shown < 0 || shown >= model.visibleRows ())
		return {};
	// Rows end 2 short of the scroll bar when there is one, so a click on the bar never counts as
	// a click on a row.
	const CCoord right = scrollTrack ().isEmpty () ? listRect.right : scrollTrack ().left - 2.;
	return CRect (listRect.left, listRect.top + shown * h, right, listRect.top + (shown + 1) * h);
}

// Empty when the whole list shows; the other methods take that as the sign that there is no scroll
// bar.
CRect PresetMenuView::scrollTrack () const
{
	const PresetMenuModel& model = bar->menuModel ();
	if (model.listRows () <= model.visibleRows ())
		return {};
	return CRect (listRect.right - kScrollBar, listRect.top, listRect.right, listRect.bottom);
}

CRect PresetMenuView::scrollThumb () const
{
	const CRect track = scrollTrack ();
	if (track.isEmpty ())
		return {};
	const PresetMenuModel& model = bar->menuModel ();
	const double total = model.listRows ();
	// The thumb's share of the track is the visible share of the list: 10 of 40 rows on a track of
	// 200 give 50. It never gets shorter than 10, so that it can still be grabbed in a long list.
	const CCoord length = std::max (track.getHeight () * model.visibleRows () / total, 2. * kScrollBar);
	const double most = std::max (1, model.listRows () - model.visibleRows ());
	// The thumb moves over what its length leaves free, so it meets the track's end exactly at the
	// last scroll position. In the example above, first row 15 of at most 30 puts it 150 * 15 / 30
	// = 75 down.
	const CCoord top = track.top + (track.getHeight () - length) * model.firstVisible () / most;
	return CRect (track.left, top, track.right, top + length);
}

// Asks rowRect for each row in turn, so what is hit is what was drawn. Padding, the separator and
// the scroll bar give -1, which callers hand to the model's isSelectable before using it as an
// index.
int PresetMenuView::rowAt (const CPoint& where) const
{
	const int n = static_cast<int> (bar->menuModel ().rows ().size ());
	for (int r = 0; r < n; ++r)
		if (rowRect (r).pointInside (where))
			return r;
	return -1;
}

void PresetMenuView::draw (CDrawContext* context)
{
	using Kind = PresetMenuModel::Row::Kind;
	const auto& look = bar->getLook ();
	const PresetMenuModel& model = bar->menuModel ();
	fillRound (context, boxRect, 4., look.panel, look.frame);
	// The line between the list and the commands.
	context->setLineWidth (1.);
	context->setFrameColor (look.frame);
	// List and footer are 5 apart; 2.5 below the list is the middle of that gap, and the half unit
	// keeps the 1-wide line from being smeared over two.
	const CCoord sep = listRect.bottom + kPad / 2. + 0.5;
	context->drawLine (CPoint (boxRect.left + 6., sep), CPoint (boxRect.right - 6., sep));

	for (int r = 0; r < static_cast<int> (model.rows ().size ()); ++r)
	{
		const CRect rr = rowRect (r);
		if (rr.isEmpty ())
			continue;
		const auto& row = model.rows ()[static_cast<size_t> (r)];
		const bool lit = r == model.highlighted ();
		const bool loaded = r == model.loaded ();
		if (lit)
		{
			CColor band = look.accent;
			// Mostly see-through (70 of 255), so the box's own colour still shows and the white
			// text stands out on it.
			band.alpha = 70;
			auto path = owned (new CGraphicsPath);
			path->addRoundRect (rr, 3.);
			context->setFillColor (band);
			context->drawGraphicsPath (path, CDrawContext::kPathFilled);
		}
		const CCoord mid = rr.top + rr.getHeight () / 2.;
		if (row.kind == Kind::Heading || row.kind == Kind::Note)
		{
			// Headings and notes have no mark and no detail, so they start further left than
			// presets and skip the rest of the loop. Without a heading font they use the normal
			// one.
			context->setFont (row.kind == Kind::Heading && look.headingFont ? look.headingFont : look.font);
			context->setFontColor (look.dim);
			CRect text = rr;
			text.left += 6.;
			context->drawString (fitted (context, row.text, text.getWidth ()).c_str (), text, kLeftText);
			continue;
		}
		// The mark at the left: the loaded preset's check (dimmed once the
		// settings have moved away from it), Keep Mix's box.
		const CPoint markCentre (rr.left + 11., mid);
		if (row.kind == Kind::KeepMix)
		{
			const CRect square (markCentre.x - 5., mid - 5., markCentre.x + 5., mid + 5.);
			auto path = owned (new CGraphicsPath);
			CRect inner = square;
			inner.inset (0.5, 0.5);
			path->addRoundRect (inner, 2.);
			context->setLineWidth (1.);
			context->setFrameColor (model.keepMix () ? look.accent : look.dim);
			context->drawGraphicsPath (path, CDrawContext::kPathStroked);
			if (model.keepMix ())
				checkMark (context, markCentre, 9., look.accent, 1.6);
		}
		else if (loaded)
		{
			CColor mark = look.accent;
			if (model.loadedChanged ())
				mark.alpha = 120;
			checkMark (context, markCentre, 10., mark, 1.8);
		}
		context->setFont (look.font);
		CRect text = rr;
		text.left += kIndent;
		text.right -= 4.;
		// The detail is drawn first and in full, and the name gets what is left: with 200 to share
		// and a detail of 40, the name is cut to 152.
		if (!row.detail.empty ())
		{
			context->setFontColor (look.dim);
			const CCoord w = context->getStringWidth (row.detail.c_str ());
			context->drawString (row.detail.c_str (), text, kRightText);
			text.right -= w + 8.;
		}
		context->setFontColor (lit ? CColor (255, 255, 255) : loaded ? look.accent : look.text);
		context->drawString (fitted (context, row.text, text.getWidth ()).c_str (), text, kLeftText);
	}

	// The scroll bar: where the list is, and that there is more of it.
	if (const CRect track = scrollTrack (); !track.isEmpty ())
	{
		CColor groove = look.field;
		auto trackPath = owned (new CGraphicsPath);
		trackPath->addRoundRect (track, kScrollBar / 2.);
		context->setFillColor (groove);
		context->drawGraphicsPath (trackPath, CDrawContext::kPathFilled);
		auto thumbPath = owned (new CGraphicsPath);
		thumbPath->addRoundRect (scrollThumb (), kScrollBar / 2.);
		// dragStartY holds the pointer's height when the thumb was grabbed and is negative while
		// nothing is dragged, so it also tells which colour the thumb has.
		context->setFillColor (dragStartY >= 0. ? look.accent : look.dim);
		context->drawGraphicsPath (thumbPath, CDrawContext::kPathFilled);
	}
	setDirty (false);
}

// Carries out a row's command for the mouse, the keyboard and assistive tools alike. Rows that
// can't be selected, and -1 from rowAt, stop at the model's test.
void PresetMenuView::activate (int row)
{
	using Kind = PresetMenuModel::Row::Kind;
	PresetMenuModel& model = bar->menuModel ();
	if (!model.isSelectable (row))
		return;
	// Loading and saving close the overlay, which takes this view out of the frame while this
	// method is still running. The extra reference keeps it alive until the return.
	SharedPointer<CView> keep (this);
	PlugController* c = bar->getController ();
	const auto& item = model.rows ()[static_cast<size_t> (row)];
	switch (item.kind)
	{
		case Kind::Preset:
		{
			// Taken before closeOverlay, which closes the model that item points into. The menu is
			// closed before loading, so a reason for failure appears in a bar that is no longer
			// covered.
			const PresetEntry entry = presets[static_cast<size_t> (item.preset)];
			bar->closeOverlay ();
			std::string why;
			if (!c->loadPreset (entry, why))
				bar->showMessage (why);
			bar->invalid ();
			break;
		}
		case Kind::Save:
			bar->openSaveBox ();
			break;
		case Kind::KeepMix:
		{
			c->setKeepMix (!c->panelSettings ().keepMix);
			// Read back from the controller, so the box shows the setting as it stands there and
			// not what was asked for.
			model.setKeepMix (c->panelSettings ().keepMix);
			// Mix counts, or no longer counts, for which preset the settings are.
			const auto status = c->presetStatus ();
			model.setLoaded (status.entry, status.modified);
			invalid ();
			bar->invalid ();
			accessibleChanged (AccessibleEvent::kState, row + kFirstRowPart);
			break;
		}
		default:
			break;
	}
}

// Part 0 is the menu, kListPart the list, and row r is part r + kFirstRowPart, whatever the scroll
// position. Returns false for a part that stands for no row.
bool PresetMenuView::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	using Kind = PresetMenuModel::Row::Kind;
	const PresetMenuModel& model = bar->menuModel ();
	if (part == 0)
	{
		info.role = AccessibleRole::kGroup;
		info.name = "Preset menu";
		info.bounds = boxRect;
		return true;
	}
	if (part == kListPart)
	{
		info.role = AccessibleRole::kList;
		info.name = "Presets";
		info.bounds = listRect;
		return true;
	}
	const int row = part - kFirstRowPart;
	if (row < 0 || row >= static_cast<int> (model.rows ().size ()))
		return false;
	const auto& item = model.rows ()[static_cast<size_t> (row)];
	info.name = item.detail.empty () ? item.text : item.text + " (" + item.detail + ")";
	info.bounds = rowRect (row);
	if (info.bounds.isEmpty ())
	{
		// Scrolled out of the list: where it would be.
		const CCoord h = bar->getLook ().menuRowHeight;
		// Carries the list's spacing on beyond its edges: with row 5 at the top, row 2 is placed
		// three row heights above the list.
		const CCoord top = listRect.top + (row - model.firstVisible ()) * h;
		info.bounds = CRect (listRect.left, top, listRect.right, top + h);
		info.state |= AccessibleState::kOffscreen;
	}
	const bool lit = row == model.highlighted ();
	// The highlight alone isn't the keyboard's focus; the menu must hold it in the frame too.
	const bool focused = lit && getFrame () && getFrame ()->getFocusView () == this;
	switch (item.kind)
	{
		case Kind::Heading:
		case Kind::Note:
			info.role = AccessibleRole::kStaticText;
			info.state |= AccessibleState::kReadOnly;
			return true;
		case Kind::Preset:
			info.role = AccessibleRole::kListItem;
			info.defaultAction = "Load";
			info.state |= AccessibleState::kSelectable | AccessibleState::kFocusable;
			if (lit)
				info.state |= AccessibleState::kSelected;
			// The preset the bar names; changed since, it is said so.
			if (row == model.loaded ())
			{
				info.state |= AccessibleState::kChecked;
				if (model.loadedChanged ())
					info.description = "changed";
			}
			break;
		case Kind::Save:
			info.role = AccessibleRole::kButton;
			info.defaultAction = "Press";
			info.state |= AccessibleState::kFocusable;
			break;
		case Kind::KeepMix:
			info.role = AccessibleRole::kCheckBox;
			info.defaultAction = "Press";
			info.state |= AccessibleState::kFocusable;
			if (model.keepMix ())
				info.state |= AccessibleState::kChecked;
			break;
	}
	if (focused)
		info.state |= AccessibleState::kFocused;
	return true;
}

// The commands at the foot are children of the menu itself, the other rows of the list. Rows
// scrolled out of view are listed as well, so that assistive tools can reach the whole list.
void PresetMenuView::getAccessibleParts (int32_t part, std::vector<int32_t>& parts)
{
	const PresetMenuModel& model = bar->menuModel ();
	const int rows = static_cast<int> (model.rows ().size ());
	if (part == 0)
	{
		parts.push_back (kListPart);
		for (int r = std::max (0, model.listRows ()); r < rows; ++r)
			parts.push_back (r + kFirstRowPart);
	}
	else if (part == kListPart)
		for (int r = 0; r < model.listRows (); ++r)
			parts.push_back (r + kFirstRowPart);
}

int32_t PresetMenuView::getAccessibleFocusPart () const
{
	const int row = bar->menuModel ().highlighted ();
	// With nothing highlighted, the list itself stands for the focus.
	return row >= 0 ? row + kFirstRowPart : kListPart;
}

bool PresetMenuView::doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text)
{
	PresetMenuModel& model = bar->menuModel ();
	const int row = part - kFirstRowPart;
	if (!model.isSelectable (row))
		return CView::doAccessibleAction (part, action, text);
	switch (action)
	{
		case AccessibleAction::kDefault:
			// Nothing of this view may be used after activate, which can have removed and released
			// it.
			activate (row);
			return true;
		case AccessibleAction::kSelect:
		case AccessibleAction::kFocus:
		{
			const int before = model.highlighted ();
			model.highlightRow (row);
			invalid ();
			// The focus is moved before highlightMoved, which reports a focus change only when
			// this view already has the keyboard.
			if (auto* frame = getFrame (); frame && frame->getFocusView () != this)
				frame->setFocusView (this);
			highlightMoved (before);
			return true;
		}
		default:
			return false;
	}
}

// To be called after the model's highlight may have moved, with the row it was on before. Stays
// silent if it didn't move or nothing is highlighted, so callers needn't check.
void PresetMenuView::highlightMoved (int before)
{
	const int now = bar->menuModel ().highlighted ();
	if (now == before || now < 0)
		return;
	accessibleChanged (AccessibleEvent::kSelection, now + kFirstRowPart);
	if (auto* frame = getFrame (); frame && frame->getFocusView () == this)
		accessibleChanged (AccessibleEvent::kFocus, now + kFirstRowPart);
}

CMouseEventResult PresetMenuView::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	// The menu covers the whole frame, so other buttons are swallowed here and don't reach the
	// panel under it.
	if (!(buttons & kLButton))
		return kMouseEventHandled;
	SharedPointer<CView> keep (this);
	PresetMenuModel& model = bar->menuModel ();
	if (const CRect track = scrollTrack (); !track.isEmpty () && track.pointInside (where))
	{
		const CRect thumb = scrollThumb ();
		if (thumb.pointInside (where))
		{
			// Notes where the drag began, both the pointer and the first row. Unlike the other
			// branches this one returns kMouseEventHandled, because the drag needs the moves and
			// the release that follow.
			dragStartY = where.y;
			dragStartFirst = model.firstVisible ();
			invalid ();
			return kMouseEventHandled;
		}
		// A click beside the thumb scrolls by one page of visible rows towards the pointer.
		model.scrollBy (where.y < thumb.top ? -model.visibleRows () : model.visibleRows ());
		invalid ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	if (!boxRect.pointInside (where))
	{
		bar->closeOverlay (); // a click outside
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	activate (rowAt (where));
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult PresetMenuView::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	PresetMenuModel& model = bar->menuModel ();
	if (dragStartY >= 0.)
	{
		const CRect track = scrollTrack ();
		const CCoord travel = track.getHeight () - scrollThumb ().getHeight ();
		const int most = model.listRows () - model.visibleRows ();
		// The distance is counted from the start of the drag, so rounding doesn't add up over many
		// moves. With a travel of 150 for 30 rows, 12 down is 2.4 rows; the added 0.5 makes 2.9
		// and the cast cuts it to 2. Upwards the half is subtracted, since the cast cuts towards
		// zero.
		if (travel > 0.)
			model.scrollTo (dragStartFirst + static_cast<int> ((where.y - dragStartY) / travel * most +
			                                                   0.5 * (where.y >= dragStartY ? 1 : -1)));
		invalid ();
		return kMouseEventHandled;
	}
	// A button held down without a thumb drag leaves the highlight where it is.
	if (buttons & kLButton)
		return kMouseEventHandled;
	// The row under the pointer is lit; elsewhere the keyboard's stays.
	const int row = rowAt (where);
	if (model.isSelectable (row) && row != model.highlighted ())
	{
		const int before = model.highlighted ();
		model.highlightRow (row);
		invalid ();
		highlightMoved (before);
	}
	return kMouseEventHandled;
}

CMouseEventResult PresetMenuView::onMouseUp (CPoint&, const CButtonState&)
{
	if (dragStartY >= 0.)
	{
		// Ends the drag, and the repaint gives the thumb its resting colour back.
		dragStartY = -1.;
		invalid ();
	}
	return kMouseEventHandled;
}

bool PresetMenuView::onWheel (const CPoint&, const CMouseWheelAxis&, const float& distance,
                              const CButtonState&)
{
	// One row for each wheel event, however large its distance; a positive one goes towards the
	// top of the list.
	bar->menuModel ().scrollBy (distance > 0 ? -1 : 1);
	invalid ();
	return true;
}

// Returns 1 for a key the menu used and -1 for one it leaves to others. Keys that move the
// highlight go on to the repaint and report at the end; those that may close the menu return at
// once, because the view may be gone by then.
int32_t PresetMenuView::onKeyDown (VstKeyCode& key)
{
	PresetMenuModel& model = bar->menuModel ();
	const int before = model.highlighted ();
	switch (key.virt)
	{
		case VKEY_ESCAPE:
			bar->closeOverlay ();
			return 1;
		case VKEY_RETURN:
		case VKEY_ENTER:
			activate (model.highlighted ());
			return 1;
		case VKEY_UP:
			model.moveHighlight (-1);
			break;
		case VKEY_DOWN:
			model.moveHighlight (1);
			break;
		case VKEY_PAGEUP:
			model.pageHighlight (-1);
			break;
		case VKEY_PAGEDOWN:
		case VKEY_NEXT:
			model.pageHighlight (1);
			break;
		case VKEY_HOME:
			model.highlightFirst ();
			break;
		case VKEY_END:
			model.highlightLast ();
			break;
		case VKEY_TAB:
			return 1; // the keyboard stays in the menu
		default:
			// Characters from the space upwards search the list. With Control or Alt held they are
			// left alone, so shortcuts still work while the menu is open.
			if (key.character >= 0x20 && !(key.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE)))
			{
				model.typeAhead (static_cast<char32_t> (key.character), nowMs ());
				break;
			}
			return -1;
	}
	invalid ();
	highlightMoved (before);
	return 1;
}

namespace
{

//------------------------------------------------------------------------
// "Save…": a box over the panel with a field for the name.
class PresetSaveBox : public CViewContainer, public IControlListener
{
public:
	PresetSaveBox (const CRect& frameSize, PresetBar* bar) : CViewContainer (frameSize), bar (bar)
	{
		// Transparent, so the panel stays visible under the shade that drawBackgroundRect lays
		// over it.
		setTransparency (true);
		box = CRect (0, 0, 300, 112);
		// The box starts at 0 and is 300 wide, so moving it by the centre less 150 centres it: in
		// a frame 800 wide it runs from 250 to 550.
		box.offset (frameSize.getCenter ().x - 150., 60.);
		const auto& look = bar->getLook ();
		// Starts with the current preset's name. The box is the field's listener, so its changes
		// arrive in valueChanged; addView below hands the field to the container, and the pointer
		// kept here doesn't own it.
		field = new CTextEdit (CRect (box.left + 16, box.top + 34, box.right - 16, box.top + 58), this, -1,
		                       bar->getController ()->presetStatus ().name.c_str ());
		field->setFont (look.font);
		field->setFontColor (look.text);
		field->setBackColor (look.field);
		field->setFrameColor (look.frame);
		field->setStyle (CParamDisplay::kRoundRectStyle);
		field->setRoundRectRadius (3.);
		field->setHoriAlign (kLeftText);
		field->setTextInset (CPoint (6, 0));
		field->setAccessibleName ("Preset name");
		addView (field);
	}

	// A group of the name's field and the two buttons drawn in the box.
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override
	{
		if (part == 0)
		{
			info.role = AccessibleRole::kGroup;
			info.name = "Save preset as";
			info.bounds = box;
			// The reason why saving failed is given as the group's description, which is why save
			// reports a changed description.
			if (!error.empty ())
				info.description = error;
			return true;
		}
		if (part != kSavePart && part != kCancelPart)
			return false;
		info.role = AccessibleRole::kButton;
		info.name = part == kSavePart ? "Save" : "Cancel";
		info.defaultAction = "Press";
		info.bounds = part == kSavePart ? saveButton () : cancelButton ();
		return true;
	}
	void getAccessibleParts (int32_t part, std::vector<int32_t>& parts) override
	{
		if (part == 0)
			parts.insert (parts.end (), {kSavePart, kCancelPart});
	}
	bool doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text) override
	{
		if (action != AccessibleAction::kDefault || (part != kSavePart && part != kCancelPart))
			return CViewContainer::doAccessibleAction (part, action, text);
		if (part == kSavePart)
			save ();
		else
			bar->closeOverlay ();
		return true;
	}

	bool attached (CView* parent) override
	{
		const bool ok = CViewContainer::attached (parent);
		// The frame can only be reached once the base class has attached the box, so the field
		// gets the keyboard here and openSaveBox doesn't set it.
		if (auto* frame = getFrame ())
			frame->setFocusView (field);
		return ok;
	}

	// Drawing, clicks and accessible bounds share these two rectangles. With the box's right edge
	// at 300, Save runs from 150 to 216 and Cancel from 222 to 288.
	CRect saveButton () const
	{
		return CRect (box.right - 150, box.bottom - 30, box.right - 84, box.bottom - 8);
	}
	CRect cancelButton () const
	{
		return CRect (box.right - 78, box.bottom - 30, box.right - 12, box.bottom - 8);
	}

	// Draws everything but the field, which is a child view of its own: first the shade over the
	// whole panel, then the box, its texts and the buttons.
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
		// Only clicks in the field go on to the container. A click outside the box cancels, and
		// one on the box's empty parts does nothing.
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
		// Closing the box takes the field away while save is still running; should that make the
		// field report its text through valueChanged, the name isn't saved a second time.
		if (saving)
			return;
		// Closing the box below removes it from the frame; it lives on until this returns.
		SharedPointer<CView> keep (this);
		saving = true;
		// While the field is being edited, the typed text is in the edit control and may not have
		// reached the field's own text yet.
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
			// The box stays open with the reason shown, and the field gets the keyboard back so
			// that the name can be corrected.
			error = why;
			invalid ();
			accessibleChanged (AccessibleEvent::kDescription);
			if (auto* frame = getFrame ())
				frame->setFocusView (field);
		}
		saving = false;
	}

	CTextEdit* getField () const { return field; }

private:
	// Part 0 is the box itself, so the buttons are numbered from 1.
	static constexpr int32_t kSavePart = 1, kCancelPart = 2;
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
	setWantsFocus (true);
	std::vector<Steinberg::Vst::ParamID> all;
	for (Steinberg::Vst::ParamID id = 0; id < 9; ++id)
		all.push_back (id);
	// The callback holds a bare pointer to the bar, so the watcher has to be stopped before the
	// bar goes; removed and the destructor both see to it.
	watcher = Steinberg::owned (new ParameterWatcher (controller, all, [this] { followValues (); }));
}

PresetBar::~PresetBar () noexcept
{
	// Does nothing if removed has already run, but is needed for a bar that was never attached.
	// The timer's callback points to the bar as well, so it is stopped too.
	unwatch ();
	if (messageTimer)
		messageTimer->stop ();
}

// Runs on a change of any watched parameter, so possibly many times in a row during automation.
// The preset folders are therefore only looked at when the settings differ from the preset.
void PresetBar::followValues ()
{
	// Settings that are no listed preset may be one a host saved since the
	// list was read, and has just loaded.
	if (controller->presetStatus ().modified)
		controller->refreshPresetsIfChanged ();
	invalid ();
	nameChanged ();
}

// Compares with the text reported last, so a stream of value changes that leaves the name as it is
// isn't announced again and again.
void PresetBar::nameChanged ()
{
	const std::string now = shownText ();
	if (now == lastShown)
		return;
	lastShown = now;
	accessibleChanged (AccessibleEvent::kValue, kNamePart);
}

bool PresetBar::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	const bool focused = getFrame () && getFrame ()->getFocusView () == this;
	switch (part)
	{
		case 0:
			info.role = AccessibleRole::kGroup;
			info.name = "Preset";
			return true;
		case kPreviousPart:
		case kNextPart:
			info.role = AccessibleRole::kButton;
			info.name = part == kPreviousPart ? "Previous preset" : "Next preset";
			info.defaultAction = "Press";
			info.bounds = part == kPreviousPart ? previousButton () : nextButton ();
			return true;
		case kNamePart:
			info.role = AccessibleRole::kComboBox;
			info.name = "Preset";
			// With its changed mark, as the bar shows it; a message in its place too.
			info.value = shownText ();
			// Follows either overlay, since the action closes the save box too; the expanded state
			// below follows the menu alone.
			info.defaultAction = overlay ? "Close" : "Open";
			info.bounds = nameField ();
			info.state |= AccessibleState::kFocusable | AccessibleState::kHasPopup |
			              (menu.isOpen () ? AccessibleState::kExpanded : AccessibleState::kCollapsed);
			if (focused)
				info.state |= AccessibleState::kFocused;
			return true;
		default:
			return false;
	}
}

void PresetBar::getAccessibleParts (int32_t part, std::vector<int32_t>& parts)
{
	if (part == 0)
		parts.insert (parts.end (), {kPreviousPart, kNamePart, kNextPart});
}

bool PresetBar::doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text)
{
	// Only the bar as a whole can take the keyboard, so a request to focus one of its parts is
	// passed on for the whole view.
	if (action == AccessibleAction::kFocus)
		return CView::doAccessibleAction (0, action, text);
	if (action != AccessibleAction::kDefault)
		return false;
	switch (part)
	{
		case kPreviousPart:
		case kNextPart:
			step (part == kPreviousPart ? -1 : 1);
			return true;
		case kNamePart:
			if (overlay)
				closeOverlay ();
			else
				openMenu ();
			return true;
		default:
			return false;
	}
}

void PresetBar::unwatch ()
{
	// Stopped before it is let go: stop takes the watcher off the parameters' lists of dependents
	// and clears the callback, which releasing the reference here wouldn't do.
	if (watcher)
		watcher->stop ();
	watcher = nullptr;
}

bool PresetBar::attached (CView* parent)
{
	// The folders are read when the panel opens, not while it draws.
	controller->refreshPresets ();
	return CView::attached (parent);
}

bool PresetBar::removed (CView* parent)
{
	unwatch ();
	if (messageTimer)
		messageTimer->stop ();
	// Done before the base class detaches the bar, because closing needs the frame. The keyboard
	// isn't given back to a bar that is just leaving.
	closeOverlay (false);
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
	// The buttons are 24 wide with a gap of 4: in a bar from 0 to 300 the name runs from 28 to
	// 272.
	return CRect (size.left + 28, size.top, size.right - 28, size.bottom);
}

std::string PresetBar::shownText ()
{
	if (!message.empty ())
		return message;
	// A changed setting marks the name, as editors mark an unsaved file.
	const auto status = controller->presetStatus ();
	return status.name + (status.modified ? " *" : "");
}

void PresetBar::showMessage (const std::string& text)
{
	message = text;
	// The message is already set, so it counts as the new text and is announced like a changed
	// name.
	nameChanged ();
	if (!messageTimer)
		messageTimer = owned (new CVSTGUITimer (
		    [this] (CVSTGUITimer* t)
		    {
			    // The timer would fire again at each interval, so it stops itself and the message
			    // is cleared once.
			    t->stop ();
			    message.clear ();
			    invalid ();
			    nameChanged ();
		    },
		    kMessageMs, false));
	// Starts the time anew: a message that comes 2000 ms after another still stands for its full
	// 2500 ms.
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
	// Keeps the name clear of the small triangle: in a field from 0 to 240 the text runs from 8 to
	// 220 and the triangle's area from 222 to 234.
	text.right -= 12.;
	context->setFont (look.font);
	context->setFontColor (message.empty () ? look.text : CColor (232, 72, 60));
	// A long name keeps its changed mark in view.
	std::string shown = shownText ();
	const bool marked =
	    message.empty () && shown.size () > 2 && shown.compare (shown.size () - 2, 2, " *") == 0;
	// The mark is taken off, the name cut to the width less the mark's, and the mark put back, so
	// the ellipsis comes before it. A message that happens to end in the same characters is
	// treated as plain text.
	if (marked)
		shown = fitted (context, shown.substr (0, shown.size () - 2),
		                text.getWidth () - context->getStringWidth (" *")) +
		        " *";
	else
		shown = fitted (context, shown, text.getWidth ());
	context->drawString (shown.c_str (), text, kCenterText);
	triangle (context, CRect (field.right - 18, field.top, field.right - 6, field.bottom), 0, look.dim);
	setDirty (false);
}

void PresetBar::step (int direction)
{
	std::string why;
	if (!controller->stepPreset (direction, why))
		showMessage (why);
	invalid ();
	nameChanged ();
}

CMouseEventResult PresetBar::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	// Other buttons are left unhandled here, so the views around the bar can still use them.
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	if (previousButton ().pointInside (where))
		step (-1);
	else if (nextButton ().pointInside (where))
		step (1);
	else if (nameField ().pointInside (where))
		openMenu ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Return, Enter, Space and Down open the menu, Left and Right step through the presets; -1 leaves
// other keys to whoever is next.
int32_t PresetBar::onKeyDown (VstKeyCode& key)
{
	switch (key.virt)
	{
		case VKEY_RETURN:
		case VKEY_ENTER:
		case VKEY_SPACE:
		case VKEY_DOWN:
			openMenu ();
			return 1;
		case VKEY_LEFT:
			step (-1);
			return 1;
		case VKEY_RIGHT:
			step (1);
			return 1;
		default:
			return -1;
	}
}

void PresetBar::openMenu ()
{
	// Closes whatever is open first, so there is never more than one overlay and its pointer isn't
	// overwritten while still in use.
	closeOverlay ();
	CFrame* frame = getFrame ();
	if (!frame)
		return;
	// The order matters: the list is read anew, the model is filled from it, and only then is the
	// view built, which sizes itself by the model and loads presets by their index in that list.
	controller->refreshPresets ();
	const auto status = controller->presetStatus ();
	menu.open (controller->availablePresets (), status.entry, status.modified,
	           controller->panelSettings ().keepMix);
	overlay = new PresetMenuView (CRect (0, 0, frame->getWidth (), frame->getHeight ()), this);
	// From here the frame owns the view; overlay only remembers it so that closeOverlay can take
	// it out.
	frame->addView (overlay);
	accessibleChanged (AccessibleEvent::kState, kNamePart);
	frame->setFocusView (overlay);
	overlay->invalid ();
}

void PresetBar::openSaveBox ()
{
	// Also closes the menu this is called from, whose activate holds a reference to itself for
	// that reason.
	closeOverlay ();
	CFrame* frame = getFrame ();
	if (!frame)
		return;
	overlay = new PresetSaveBox (CRect (0, 0, frame->getWidth (), frame->getHeight ()), this);
	frame->addView (overlay);
	overlay->invalid ();
}

// May be called with nothing open, and from inside the overlay's own handlers. The change of state
// is reported only if the menu was open, and after the model has closed, so that a reader asking
// back finds it collapsed.
void PresetBar::closeOverlay (bool focusBack)
{
	const bool wasOpen = menu.isOpen ();
	menu.close ();
	if (wasOpen)
		accessibleChanged (AccessibleEvent::kState, kNamePart);
	if (!overlay)
		return;
	// Cleared before the view is removed, so a second call arriving during the removal finds
	// nothing left to close.
	CView* gone = std::exchange (overlay, nullptr);
	if (CFrame* frame = getFrame ())
	{
		frame->invalidRect (CRect (0, 0, frame->getWidth (), frame->getHeight ()));
		// Drops the frame's reference, which can delete the view; a handler of the overlay that
		// goes on working afterwards must hold its own.
		frame->removeView (gone);
		// The keyboard comes back to the bar the menu opened from.
		if (focusBack && !frame->getFocusView ())
			frame->setFocusView (this);
	}
}

} // namespace NQ
