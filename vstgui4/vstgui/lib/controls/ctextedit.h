//------------------------------------------------------------------------
// A text display the user can click and type into: the typed text becomes
// the value through stringToValue; text it refuses leaves the value.
//------------------------------------------------------------------------
#pragma once

#include "ctextlabel.h"

namespace VSTGUI
{

class CTextEdit : public CTextLabel
{
public:
	using StringToValueFunction =
	    std::function<bool (UTF8StringPtr text, float& result, CTextEdit* textEdit)>;

	CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt = nullptr,
	           CBitmap* background = nullptr, const int32_t style = 0);

	void setStringToValueFunction (StringToValueFunction f) { stringToValue = std::move (f); }
	void setValue (float val) override;

	bool isEditingText () const { return editingText; }
	const std::string& getEditText () const { return editText; }
	/** Takes what was typed (Return) or drops it (Escape). */
	void commitEdit ();
	void cancelEdit ();

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	void takeFocus () override;
	void looseFocus () override;
	bool removed (CView* parent) override;

protected:
	std::string getDisplayText () const override;

private:
	StringToValueFunction stringToValue;
	std::string editText;
	bool editingText{false};
};

} // namespace VSTGUI
