//------------------------------------------------------------------------
// A control that shows its value as text.
//------------------------------------------------------------------------
#pragma once

#include "../cdrawcontext.h"
#include "ccontrol.h"
#include <functional>
#include <string>

namespace VSTGUI
{

// A subclass changes what is shown by overriding getDisplayText, which draw calls each time; the
// two drawing helpers are not virtual and take their look from the fields below.
class CParamDisplay : public CControl
{
public:
	// Bits that combine with |. kNoFrame drops just the frame, kNoDrawStyle the fill as well, and
	// kNoTextStyle the text.
	enum Style
	{
		kShadowText = 1 << 2,
		kNoTextStyle = 1 << 11,
		kNoDrawStyle = 1 << 12,
		kRoundRectStyle = 1 << 14,
		kNoFrame = 1 << 15,
	};
	using ValueToStringFunction =
	    std::function<bool (float value, std::string& result, CParamDisplay* display)>;

	CParamDisplay (const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
	// Also takes the conversion function. That function is passed the display it runs for, so the
	// copy's text is made from the copy's own value and settings.
	CParamDisplay (const CParamDisplay& other);

	void setFont (CFontRef font);
	CFontRef getFont () const { return font; }
	// This and the other inline setters below just store; unlike setFont and
	// setValueToStringFunction they do not mark the display dirty, so the caller has to ask for
	// the redraw.
	void setFontColor (const CColor& c) { fontColor = c; }
	const CColor& getFontColor () const { return fontColor; }
	void setBackColor (const CColor& c) { backColor = c; }
	const CColor& getBackColor () const { return backColor; }
	void setFrameColor (const CColor& c) { frameColor = c; }
	const CColor& getFrameColor () const { return frameColor; }
	void setHoriAlign (CHoriTxtAlign align) { horiTxtAlign = align; }
	CHoriTxtAlign getHoriAlign () const { return horiTxtAlign; }
	void setTextInset (const CPoint& inset) { textInset = inset; }
	const CPoint& getTextInset () const { return textInset; }
	void setRoundRectRadius (CCoord r) { roundRectRadius = r; }
	CCoord getRoundRectRadius () const { return roundRectRadius; }
	void setFrameWidth (CCoord w) { frameWidth = w; }
	CCoord getFrameWidth () const { return frameWidth; }
	void setStyle (int32_t s) { style = s; }
	int32_t getStyle () const { return style; }
	void setPrecision (uint8_t p) { precision = p; }
	uint8_t getPrecision () const { return precision; }
	void setValueToStringFunction (ValueToStringFunction f);

	void draw (CDrawContext* context) override;

protected:
	/** The text the display shows now. */
	virtual std::string getDisplayText () const;
	void drawBack (CDrawContext* context);
	void drawPlatformText (CDrawContext* context, const std::string& text);

	// Empty until set; getDisplayText then prints the number itself.
	ValueToStringFunction valueToString;
	SharedPointer<CFontDesc> font;
	CColor fontColor{kWhiteCColor};
	CColor backColor{kBlackCColor};
	CColor frameColor{kBlackCColor};
	CHoriTxtAlign horiTxtAlign{kCenterText};
	CPoint textInset;
	// Has an effect only with kRoundRectStyle.
	CCoord roundRectRadius{6.};
	// Zero or less turns the frame off, like kNoFrame or a fully transparent frameColor.
	CCoord frameWidth{1.};
	int32_t style;
	// Decimals of the plain number; text that comes from valueToString is not touched by it.
	uint8_t precision{2};
};

} // namespace VSTGUI
