/*
 * Moves slider settings between text attributes and live slider objects: apply parses text and
 * calls setters, getAttributeValue turns the current state back into text, and
 * getPossibleListValues offers the choices for the list attributes. A shared base handles mouse
 * mode, orientation, handle offset and zoom; the concrete creator adds bitmaps, colours and
 * drawing flags, and calls the base from its own apply and getAttributeValue. The name tables
 * serve reading and writing alike, so both directions agree on spelling. A view of another class
 * is refused with false before anything is changed.
 */
#include "slidercreator.h"

namespace VSTGUI
{
namespace UIViewCreator
{

// The index is the link in both directions: apply casts the matching index to a mode, and
// getAttributeValue indexes with the current mode. "free click" sits at index 2, so it selects the
// mode with value 2. Reordering the names would change what existing descriptions select.
const std::string SliderBaseCreator::kModeNames[6] = {"touch",         "relative touch", "free click",
                                                      "NQ free click", "ramp",           "use global"};

namespace
{
// getAttributeValue picks index 1 for vertical and 0 for horizontal, so the order matters. Static
// lifetime keeps the strings valid for the pointers that getPossibleListValues hands out.
const std::string kOrientationNames[] = {"horizontal", "vertical"};

// Puts the shared slider attributes in front of the derived creator's own, so a slider type passes
// just its extras.
std::vector<AttributeDef> withBase (std::vector<AttributeDef> more)
{
	std::vector<AttributeDef> all = {
	    {"free-click", IViewCreator::kBooleanType},  {"mode", IViewCreator::kListType},
	    {"orientation", IViewCreator::kListType},    {"reverse-orientation", IViewCreator::kBooleanType},
	    {"handle-offset", IViewCreator::kPointType}, {"zoom-factor", IViewCreator::kFloatType}};
	all.insert (all.end (), more.begin (), more.end ());
	return all;
}

struct DrawFlag
{
	const char* name;
	int32_t flag;
};
// Both apply and getAttributeValue of the concrete slider loop over this table. A new drawing flag
// needs a row here and an entry with the same name in the constructor's attribute list.
constexpr DrawFlag kDrawFlags[] = {
    {"draw-frame", CSlider::kDrawFrame},
    {"draw-back", CSlider::kDrawBack},
    {"draw-value", CSlider::kDrawValue},
    {"draw-value-from-center", CSlider::kDrawValueFromCenter},
    {"draw-value-inverted", CSlider::kDrawInverted},
};
} // namespace

SliderBaseCreator::SliderBaseCreator (const char* viewName, const char* baseName,
                                      std::vector<AttributeDef> more)
    : TableCreator (viewName, baseName, withBase (std::move (more)))
{
}

bool SliderBaseCreator::apply (CView* view, const UIAttributes& attributes,
                               const IUIDescription* description) const
{
	auto* slider = dynamic_cast<CSliderBase*> (view);
	if (!slider)
		return false;
	AttributeReader r (attributes, description);

	// The older boolean first, so that "mode" decides when both are there.
	if (const std::string* freeClick = r.text ("free-click"))
		slider->setSliderMode (*freeClick == "true" ? CSliderBase::kFreeClickMode : CSliderBase::kTouchMode);
	if (const std::string* mode = r.text ("mode"))
	{
		for (size_t i = 0; i < std::size (kModeNames); ++i)
			if (*mode == kModeNames[i])
			{
				slider->setSliderMode (static_cast<CSliderBase::Mode> (i));
				break;
			}
	}

	// Both values start from the slider's present style, so an attribute that is left out keeps
	// its setting. A vertical slider with kTop that is given just orientation "horizontal" keeps
	// reverse as true and ends as kHorizontal | kRight.
	bool vertical = !slider->isStyleHorizontal ();
	bool reverse = vertical ? (slider->getStyle () & kTop) != 0 : (slider->getStyle () & kRight) != 0;
	if (const std::string* orientation = r.text ("orientation"))
	{
		if (*orientation == "vertical")
			vertical = true;
		else if (*orientation == "horizontal")
			vertical = false;
		else
			r.fail ();
	}
	r.ifBool ("reverse-orientation", [&] (bool b) { reverse = b; });
	// The bit that means reversed depends on the orientation, so the style can be put together
	// only after both attributes have been read.
	slider->setStyle (vertical ? (kVertical | (reverse ? kTop : kBottom))
	                           : (kHorizontal | (reverse ? kRight : kLeft)));
	r.ifPoint ("handle-offset", [&] (const CPoint& p) { slider->setOffsetHandle (p); });
	r.ifDouble ("zoom-factor",
	            [&] (double d)
	            {
		            // The factor must be above zero: 0 or -1 makes apply return false, while 0.5
		            // is accepted.
		            if (d <= 0)
			            r.fail ();
		            slider->setZoomFactor (static_cast<float> (d));
	            });
	return r.ok ();
}

bool SliderBaseCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                           const IUIDescription*) const
{
	auto* slider = dynamic_cast<CSliderBase*> (view);
	if (!slider)
		return false;
	// The direction is needed first because reversal is held in kTop for a vertical slider and in
	// kRight for a horizontal one.
	const bool vertical = !slider->isStyleHorizontal ();
	if (name == "mode")
		value = kModeNames[slider->getSliderMode ()];
	else if (name == "orientation")
		value = kOrientationNames[vertical ? 1 : 0];
	else if (name == "reverse-orientation")
		value =
		    boolToString (vertical ? (slider->getStyle () & kTop) != 0 : (slider->getStyle () & kRight) != 0);
	else if (name == "handle-offset")
		value = UIAttributes::pointToString (slider->getOffsetHandle ());
	else if (name == "zoom-factor")
		value = UIAttributes::doubleToString (slider->getZoomFactor ());
	else
		return false;
	return true;
}

bool SliderBaseCreator::getPossibleListValues (const std::string& name, ConstStringPtrList& values) const
{
	if (name == "mode")
	{
		for (const auto& n : kModeNames)
			values.push_back (&n);
		return true;
	}
	if (name == "orientation")
	{
		for (const auto& n : kOrientationNames)
			values.push_back (&n);
		return true;
	}
	return false;
}

//------------------------------------------------------------------------
SliderCreator::SliderCreator ()
    : SliderBaseCreator ("CSlider", "CControl",
                         {{"handle-bitmap", IViewCreator::kBitmapType},
                          {"bitmap-offset", IViewCreator::kPointType},
                          {"draw-frame", IViewCreator::kBooleanType},
                          {"draw-back", IViewCreator::kBooleanType},
                          {"draw-value", IViewCreator::kBooleanType},
                          {"draw-value-from-center", IViewCreator::kBooleanType},
                          {"draw-value-inverted", IViewCreator::kBooleanType},
                          {"frame-color", IViewCreator::kColorType},
                          {"back-color", IViewCreator::kColorType},
                          {"value-color", IViewCreator::kColorType},
                          {"frame-width", IViewCreator::kFloatType},
                          {"transparent-handle", IViewCreator::kBooleanType}})
{
}

CView* SliderCreator::create (const UIAttributes&, const IUIDescription*) const
{
	// Starts with an empty rectangle, no listener and no bitmaps. Tag -1 stands for no tag, as
	// ControlCreator treats negative tags as unset.
	return new CSlider (CRect (), nullptr, -1, 0, 0, nullptr, nullptr);
}

bool SliderCreator::apply (CView* view, const UIAttributes& attributes,
                           const IUIDescription* description) const
{
	auto* slider = dynamic_cast<CSlider*> (view);
	if (!slider)
		return false;
	// The handle first: its size sets the travel that the base's offsets use.
	AttributeReader r (attributes, description);
	r.ifBitmap ("handle-bitmap", [&] (CBitmap* b) { slider->setHandle (b); });
	// The base keeps its own reader, so its failure does not show in r and has to be checked here.
	// A false result skips the settings below, while a bad handle bitmap is remembered in r and
	// reported at the end.
	if (!SliderBaseCreator::apply (view, attributes, description))
		return false;
	r.ifPoint ("bitmap-offset", [&] (const CPoint& p) { slider->setBackgroundOffset (p); });
	int32_t drawStyle = slider->getDrawStyle ();
	// Starting from the current style keeps the flags whose attributes are absent. With frame and
	// back set, "draw-back" as "false" clears just the back bit, and the frame bit stays.
	for (const auto& f : kDrawFlags)
		r.ifBool (f.name, [&] (bool b) { drawStyle = b ? (drawStyle | f.flag) : (drawStyle & ~f.flag); });
	slider->setDrawStyle (drawStyle);
	r.ifColor ("frame-color", [&] (const CColor& c) { slider->setFrameColor (c); });
	r.ifColor ("back-color", [&] (const CColor& c) { slider->setBackColor (c); });
	r.ifColor ("value-color", [&] (const CColor& c) { slider->setValueColor (c); });
	r.ifDouble ("frame-width", [&] (double d) { slider->setFrameWidth (d); });
	r.ifBool ("transparent-handle", [] (bool) {});
	return r.ok ();
}

bool SliderCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                       const IUIDescription* description) const
{
	auto* slider = dynamic_cast<CSlider*> (view);
	if (!slider)
		return false;
	// False from the base means the name is not one of its own, so the search goes on with the
	// attributes of this class.
	if (SliderBaseCreator::getAttributeValue (view, name, value, description))
		return true;
	if (name == "handle-bitmap")
	{
		// A handle that is missing or has no name in the description gives an empty string, which
		// is reported as no value.
		value = bitmapToString (slider->getHandle (), description);
		return !value.empty ();
	}
	if (name == "bitmap-offset")
		value = UIAttributes::pointToString (slider->getBackgroundOffset ());
	else if (name == "frame-color")
		value = colorToString (slider->getFrameColor (), description);
	else if (name == "back-color")
		value = colorToString (slider->getBackColor (), description);
	else if (name == "value-color")
		value = colorToString (slider->getValueColor (), description);
	else if (name == "frame-width")
		value = UIAttributes::doubleToString (slider->getFrameWidth ());
	else
	{
		for (const auto& f : kDrawFlags)
			if (name == f.name)
			{
				value = boolToString ((slider->getDrawStyle () & f.flag) != 0);
				return true;
			}
		return false;
	}
	return true;
}

} // namespace UIViewCreator
} // namespace VSTGUI
