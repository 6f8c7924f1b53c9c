/*
 * Creates parameter displays, text labels and text edits, and converts their settings from and to
 * attribute text. The three creators mirror a class chain: CTextEdit names CTextLabel as its base,
 * which names CParamDisplay. The factory runs apply along that chain on one view, so fonts,
 * colours and styles are handled once in ParamDisplayCreator and the title once in
 * TextLabelCreator. Each apply and getAttributeValue first checks the view's type by a cast, which
 * also accepts derived classes.
 */
#include "paramdisplaycreator.h"
#include "../../lib/controls/ctextedit.h"

namespace VSTGUI
{
namespace UIViewCreator
{

namespace
{
// The order must match the numeric values of kLeftText, kCenterText and kRightText, because
// getAttributeValue uses the alignment as an index. getPossibleListValues hands out pointers to
// these strings, which stay valid because the array has static storage.
const std::string kAlignNames[] = {"left", "center", "right"};

// Pairs an attribute name with its bit in the display's style. Both apply and getAttributeValue
// loop over this table, but the constructor lists the names separately, so a new style has to be
// added in both places.
struct StyleFlag
{
	const char* name;
	int32_t flag;
};
constexpr StyleFlag kStyleFlags[] = {
    {"style-no-frame", CParamDisplay::kNoFrame},       {"style-no-draw", CParamDisplay::kNoDrawStyle},
    {"style-no-text", CParamDisplay::kNoTextStyle},    {"style-round-rect", CParamDisplay::kRoundRectStyle},
    {"style-shadow-text", CParamDisplay::kShadowText},
};
} // namespace

ParamDisplayCreator::ParamDisplayCreator ()
    : TableCreator ("CParamDisplay", "CControl",
                    {{"font", IViewCreator::kFontType},
                     {"font-color", IViewCreator::kColorType},
                     {"back-color", IViewCreator::kColorType},
                     {"frame-color", IViewCreator::kColorType},
                     {"text-alignment", IViewCreator::kListType},
                     {"text-inset", IViewCreator::kPointType},
                     {"round-rect-radius", IViewCreator::kFloatType},
                     {"frame-width", IViewCreator::kFloatType},
                     {"value-precision", IViewCreator::kIntegerType},
                     {"font-antialias", IViewCreator::kBooleanType},
                     {"style-no-frame", IViewCreator::kBooleanType},
                     {"style-no-draw", IViewCreator::kBooleanType},
                     {"style-no-text", IViewCreator::kBooleanType},
                     {"style-round-rect", IViewCreator::kBooleanType},
                     {"style-shadow-text", IViewCreator::kBooleanType}})
{
}

CView* ParamDisplayCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new CParamDisplay (CRect ());
}

// Reads the attributes through r, whose final state is the result. Setters that ran before a bad
// value are not undone; the factory releases the view when false comes back.
bool ParamDisplayCreator::apply (CView* view, const UIAttributes& attributes,
                                 const IUIDescription* description) const
{
	auto* display = dynamic_cast<CParamDisplay*> (view);
	if (!display)
		return false;
	AttributeReader r (attributes, description);
	r.ifFont ("font", [&] (CFontRef f) { display->setFont (f); });
	r.ifColor ("font-color", [&] (const CColor& c) { display->setFontColor (c); });
	r.ifColor ("back-color", [&] (const CColor& c) { display->setBackColor (c); });
	r.ifColor ("frame-color", [&] (const CColor& c) { display->setFrameColor (c); });
	// The match is exact and case-sensitive, so "Left" fails the whole call, while an absent
	// attribute keeps the current alignment.
	if (const std::string* align = r.text ("text-alignment"))
	{
		if (*align == "left")
			display->setHoriAlign (kLeftText);
		else if (*align == "center")
			display->setHoriAlign (kCenterText);
		else if (*align == "right")
			display->setHoriAlign (kRightText);
		else
			r.fail ();
	}
	r.ifPoint ("text-inset", [&] (const CPoint& p) { display->setTextInset (p); });
	r.ifDouble ("round-rect-radius", [&] (double d) { display->setRoundRectRadius (d); });
	r.ifDouble ("frame-width", [&] (double d) { display->setFrameWidth (d); });
	r.ifDouble ("value-precision",
	            [&] (double d)
	            {
		            // Both ends are allowed: 0 and 12 pass, 13 marks the reader as failed.
		            if (d < 0 || d > 12)
			            r.fail ();
		            display->setPrecision (static_cast<uint8_t> (d));
	            });
	r.ifBool ("font-antialias", [] (bool) {});
	// Starts from the current style so that bits whose attributes are absent, or which have no
	// entry in the table, keep their state.
	int32_t style = display->getStyle ();
	// True sets the flag's bit and false clears it. With a style of 5 and a flag of 4, true leaves
	// 5 and false gives 1.
	for (const auto& s : kStyleFlags)
		r.ifBool (s.name, [&] (bool b) { style = b ? (style | s.flag) : (style & ~s.flag); });
	display->setStyle (style);
	return r.ok ();
}

// Reverses apply for one attribute, returning false for names this class does not handle so that
// the factory leaves them out.
bool ParamDisplayCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                             const IUIDescription* description) const
{
	auto* display = dynamic_cast<CParamDisplay*> (view);
	if (!display)
		return false;
	// A font is written by its name in the description, so one that the description cannot name
	// has no value.
	if (name == "font")
		return description && description->lookupFontName (display->getFont (), value);
	if (name == "font-color")
		value = colorToString (display->getFontColor (), description);
	else if (name == "back-color")
		value = colorToString (display->getBackColor (), description);
	else if (name == "frame-color")
		value = colorToString (display->getFrameColor (), description);
	else if (name == "text-alignment")
		value = kAlignNames[display->getHoriAlign ()];
	else if (name == "text-inset")
		value = UIAttributes::pointToString (display->getTextInset ());
	else if (name == "round-rect-radius")
		value = UIAttributes::doubleToString (display->getRoundRectRadius ());
	else if (name == "frame-width")
		value = UIAttributes::doubleToString (display->getFrameWidth ());
	else if (name == "value-precision")
		value = std::to_string (display->getPrecision ());
	else
	{
		// Names that matched nothing above may still be styles; each is reported from its own bit,
		// whatever the other bits are.
		for (const auto& s : kStyleFlags)
			if (name == s.name)
			{
				value = boolToString ((display->getStyle () & s.flag) != 0);
				return true;
			}
		return false;
	}
	return true;
}

bool ParamDisplayCreator::getPossibleListValues (const std::string& name, ConstStringPtrList& values) const
{
	if (name != "text-alignment")
		return false;
	// Passes the addresses of the array's own strings, since n is a reference; a copy in the loop
	// would leave dangling pointers.
	for (const auto& n : kAlignNames)
		values.push_back (&n);
	return true;
}

//------------------------------------------------------------------------
TextLabelCreator::TextLabelCreator ()
    : TableCreator ("CTextLabel", "CParamDisplay", {{"title", IViewCreator::kStringType}})
{
}

CView* TextLabelCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new CTextLabel (CRect ());
}

// Uses the attribute text directly, with no reader, because a string needs no conversion and
// cannot be malformed. A missing title keeps the present text, whereas an empty one is passed on
// to setText.
bool TextLabelCreator::apply (CView* view, const UIAttributes& attributes, const IUIDescription*) const
{
	auto* label = dynamic_cast<CTextLabel*> (view);
	if (!label)
		return false;
	if (const std::string* title = attributes.getAttributeValue ("title"))
		label->setText (*title);
	return true;
}

bool TextLabelCreator::getAttributeValue (CView* view, const std::string& name, std::string& value,
                                          const IUIDescription*) const
{
	auto* label = dynamic_cast<CTextLabel*> (view);
	if (!label || name != "title")
		return false;
	value = label->getText ().getString ();
	return true;
}

//------------------------------------------------------------------------
TextEditCreator::TextEditCreator () : TableCreator ("CTextEdit", "CTextLabel", {}) {}

// The edit starts with an empty rectangle, a null listener and the tag -1. Its title and display
// settings come from the base creators, which the factory applies after this call.
CView* TextEditCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new CTextEdit (CRect (), nullptr, -1);
}

} // namespace UIViewCreator
} // namespace VSTGUI
