//------------------------------------------------------------------------
// A text display the user can click and type into: the typed text becomes
// the value through stringToValue; text it refuses leaves the value and
// the field shows the refusal for a moment.
//
// Editing works as in any text field: the click (or Tab) selects the whole
// value so typing replaces it; the caret moves with Left/Right/Home/End,
// Shift extends the selection, a mouse drag selects, Ctrl+A selects all.
// Return or a click elsewhere takes the text, Escape drops it, Tab takes
// it and moves on.
//------------------------------------------------------------------------
#pragma once

#include "../cvstguitimer.h"
#include "ctextlabel.h"
#include <vector>

namespace VSTGUI
{

class CTextEdit : public CTextLabel
{
public:
	using StringToValueFunction =
	    std::function<bool (UTF8StringPtr text, float& result, CTextEdit* textEdit)>;

	CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt = nullptr,
	           CBitmap* background = nullptr, const int32_t style = 0);
	~CTextEdit () noexcept override;

	void setStringToValueFunction (StringToValueFunction f) { stringToValue = std::move (f); }
	void setValue (float val) override;

	bool isEditingText () const { return editingText; }
	const std::string& getEditText () const { return editText; }
	/** The selection in bytes of the edit text, [start, end); empty at the caret. */
	size_t getSelectionStart () const { return std::min (caret, anchor); }
	size_t getSelectionEnd () const { return std::max (caret, anchor); }
	size_t getCaret () const { return caret; }
	void selectAll ();
	/** Takes what was typed (Return) or drops it (Escape). */
	void commitEdit ();
	void cancelEdit ();
	/** Whether the field shows that it could not read the last text. */
	bool isShowingRefusal () const { return refused; }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	void takeFocus () override;
	void looseFocus () override;
	bool removed (CView* parent) override;
	/** An editable text named by its parameter; text set to it is taken as typed text is. */
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override;
	bool setValueFromText (const std::string& text) override;

	/** How long a refused text is shown as refused, in milliseconds. */
	static constexpr uint32_t kRefusalMs = 700;

protected:
	std::string getDisplayText () const override;

private:
	void startEditing ();
	/** Reads the edit text as the new value, or shows that it cannot. */
	void takeEditText ();
	void replaceSelection (const std::string& utf8);
	void moveCaret (size_t to, bool extend);
	size_t previousBoundary (size_t pos) const;
	size_t nextBoundary (size_t pos) const;
	size_t caretAt (CCoord x) const;
	void showRefusal ();

	StringToValueFunction stringToValue;
	std::string editText;
	// What the field showed when editing began.
	std::string shownText;
	size_t caret{0};
	size_t anchor{0};
	bool editingText{false};
	bool selectingWithMouse{false};
	// The click that gave the field the focus keeps the whole value selected.
	bool focusedByThisClick{false};
	// Where each character boundary of the edit text was drawn (x, in view
	// coordinates), so a click or drag finds its place in the text.
	std::vector<std::pair<size_t, CCoord>> boundaries;
	bool refused{false};
	SharedPointer<CVSTGUITimer> refusalTimer;
};

} // namespace VSTGUI
