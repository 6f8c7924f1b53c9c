#include "ctextedit.h"
#include "../cframe.h"
#include "../cgraphicspath.h"

namespace VSTGUI
{

namespace
{
bool isContinuationByte (char c)
{
	return (static_cast<unsigned char> (c) & 0xC0) == 0x80;
}

void appendUtf8 (std::string& s, int32_t c)
{
	if (c < 0x80)
		s += static_cast<char> (c);
	else if (c < 0x800)
	{
		s += static_cast<char> (0xC0 | (c >> 6));
		s += static_cast<char> (0x80 | (c & 0x3F));
	}
	else if (c < 0x10000)
	{
		s += static_cast<char> (0xE0 | (c >> 12));
		s += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		s += static_cast<char> (0x80 | (c & 0x3F));
	}
	else
	{
		s += static_cast<char> (0xF0 | (c >> 18));
		s += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
		s += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		s += static_cast<char> (0x80 | (c & 0x3F));
	}
}

// Longer than any value a parameter shows; keeps a held key from growing the text without end.
constexpr size_t kMaxEditBytes = 64;
// Drawn over a refused field for a moment: the text could not be read.
const CColor kRefusalColor (232, 72, 60);
} // namespace

CTextEdit::CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt,
                      CBitmap* background, const int32_t style)
    : CTextLabel (size, txt, background, style)
{
	setListener (listener);
	setTag (tag);
	setWantsFocus (true);
}

CTextEdit::~CTextEdit () noexcept
{
	if (refusalTimer)
		refusalTimer->stop ();
}

void CTextEdit::setValue (float val)
{
	CTextLabel::setValue (val);
	if (valueToString)
	{
		std::string t;
		if (valueToString (value, t, this))
			CTextLabel::setText (t);
	}
}

std::string CTextEdit::getDisplayText () const
{
	if (editingText)
		return editText;
	if (valueToString)
	{
		std::string t;
		if (valueToString (value, t, const_cast<CTextEdit*> (this)))
			return t;
	}
	return text.getString ();
}

void CTextEdit::startEditing ()
{
	if (editingText)
		return;
	editText = getDisplayText ();
	shownText = editText;
	editingText = true;
	refused = false;
	selectAll ();
}

void CTextEdit::selectAll ()
{
	anchor = 0;
	caret = editText.size ();
	invalid ();
}

void CTextEdit::takeFocus ()
{
	if (!editingText)
	{
		startEditing ();
		focusedByThisClick = true;
	}
	CTextLabel::takeFocus ();
}

void CTextEdit::looseFocus ()
{
	// Leaving the field keeps what was typed, as text fields do.
	if (editingText)
		commitEdit ();
	selectingWithMouse = false;
	CTextLabel::looseFocus ();
}

bool CTextEdit::removed (CView* parent)
{
	editingText = false;
	selectingWithMouse = false;
	if (refusalTimer)
		refusalTimer->stop ();
	return CTextLabel::removed (parent);
}

//------------------------------------------------------------------------
size_t CTextEdit::previousBoundary (size_t pos) const
{
	if (pos == 0)
		return 0;
	--pos;
	while (pos > 0 && isContinuationByte (editText[pos]))
		--pos;
	return pos;
}

size_t CTextEdit::nextBoundary (size_t pos) const
{
	if (pos >= editText.size ())
		return editText.size ();
	++pos;
	while (pos < editText.size () && isContinuationByte (editText[pos]))
		++pos;
	return pos;
}

void CTextEdit::moveCaret (size_t to, bool extend)
{
	caret = std::min (to, editText.size ());
	if (!extend)
		anchor = caret;
	invalid ();
}

void CTextEdit::replaceSelection (const std::string& utf8)
{
	const size_t start = getSelectionStart ();
	editText.replace (start, getSelectionEnd () - start, utf8);
	caret = anchor = start + utf8.size ();
	invalid ();
}

size_t CTextEdit::caretAt (CCoord x) const
{
	// The boundary nearest to x; before the first draw, the end.
	size_t best = editText.size ();
	CCoord bestDistance = -1.;
	for (const auto& [pos, bx] : boundaries)
	{
		const CCoord d = std::abs (bx - x);
		if (bestDistance < 0. || d < bestDistance)
		{
			best = pos;
			bestDistance = d;
		}
	}
	return std::min (best, editText.size ());
}

//------------------------------------------------------------------------
void CTextEdit::commitEdit ()
{
	if (!editingText)
		return;
	editingText = false;
	selectingWithMouse = false;
	// Passing through a value field (Tab, a click elsewhere) without typing
	// changes nothing: the shown text, read back, would round the value to
	// its digits.
	if (stringToValue && editText == shownText)
	{
		invalid ();
		return;
	}
	takeEditText ();
}

void CTextEdit::takeEditText ()
{
	float newValue = value;
	if (stringToValue)
	{
		if (stringToValue (editText.c_str (), newValue, this))
		{
			beginEdit ();
			CTextLabel::setValue (newValue);
			valueChanged ();
			endEdit ();
		}
		else
			showRefusal ();
	}
	else
	{
		CTextLabel::setText (editText);
		valueChanged ();
	}
	setValue (value);
	invalid ();
}

bool CTextEdit::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	if (part != 0)
		return false;
	describeControl (AccessibleRole::kEditableText, info);
	info.value = getDisplayText ();
	return true;
}

bool CTextEdit::setValueFromText (const std::string& newText)
{
	// As if typed over the whole value and taken with Return; typing in
	// progress gives way to it. A field with the keyboard goes on editing.
	cancelEdit ();
	editText = newText;
	refused = false;
	takeEditText ();
	const bool taken = !refused;
	if (auto* frame = getFrame (); frame && frame->getFocusView () == this)
		startEditing ();
	return taken;
}

void CTextEdit::cancelEdit ()
{
	if (!editingText)
		return;
	editingText = false;
	selectingWithMouse = false;
	invalid ();
}

void CTextEdit::showRefusal ()
{
	refused = true;
	if (!refusalTimer)
		refusalTimer = owned (new CVSTGUITimer (
		    [this] (CVSTGUITimer* timer)
		    {
			    timer->stop ();
			    refused = false;
			    invalid ();
		    },
		    kRefusalMs, false));
	refusalTimer->stop ();
	refusalTimer->start ();
}

//------------------------------------------------------------------------
CMouseEventResult CTextEdit::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	if (auto* frame = getFrame ())
		if (frame->getFocusView () != this)
			frame->setFocusView (this);
	startEditing ();
	if (std::exchange (focusedByThisClick, false))
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	if (buttons & kDoubleClick)
	{
		selectAll ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	moveCaret (caretAt (where.x), (buttons & kShift) != 0);
	selectingWithMouse = true;
	return kMouseEventHandled;
}

CMouseEventResult CTextEdit::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!selectingWithMouse || !editingText || !(buttons & kLButton))
		return kMouseEventNotHandled;
	moveCaret (caretAt (where.x), true);
	return kMouseEventHandled;
}

CMouseEventResult CTextEdit::onMouseUp (CPoint&, const CButtonState&)
{
	if (!selectingWithMouse)
		return kMouseEventNotHandled;
	selectingWithMouse = false;
	return kMouseEventHandled;
}

int32_t CTextEdit::onKeyDown (VstKeyCode& keyCode)
{
	focusedByThisClick = false;
	if (!editingText)
	{
		if (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_ENTER)
		{
			startEditing ();
			return 1;
		}
		return -1;
	}
	const bool shift = keyCode.modifier & MODIFIER_SHIFT;
	const bool control = keyCode.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND);
	const auto leaveField = [this]
	{
		if (auto* frame = getFrame ())
			if (frame->getFocusView () == this)
				frame->setFocusView (nullptr);
	};
	switch (keyCode.virt)
	{
		case VKEY_RETURN:
		case VKEY_ENTER:
			commitEdit ();
			leaveField ();
			return 1;
		case VKEY_ESCAPE:
			cancelEdit ();
			leaveField ();
			return 1;
		case VKEY_TAB:
			// Taken here; the frame moves the focus on.
			commitEdit ();
			return -1;
		case VKEY_BACK:
			if (caret == anchor)
				anchor = previousBoundary (caret);
			replaceSelection ({});
			return 1;
		case VKEY_DELETE:
			if (caret == anchor)
				anchor = nextBoundary (caret);
			replaceSelection ({});
			return 1;
		case VKEY_LEFT:
			if (caret != anchor && !shift)
				moveCaret (getSelectionStart (), false);
			else
				moveCaret (previousBoundary (caret), shift);
			return 1;
		case VKEY_RIGHT:
			if (caret != anchor && !shift)
				moveCaret (getSelectionEnd (), false);
			else
				moveCaret (nextBoundary (caret), shift);
			return 1;
		case VKEY_HOME:
		case VKEY_UP:
			moveCaret (0, shift);
			return 1;
		case VKEY_END:
		case VKEY_DOWN:
			moveCaret (editText.size (), shift);
			return 1;
		default:
			break;
	}
	const int32_t c = keyCode.character;
	if (control)
	{
		if (c == 'a' || c == 'A')
		{
			selectAll ();
			return 1;
		}
		return -1;
	}
	if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		return keyCode.virt ? -1 : 1;
	std::string typed;
	appendUtf8 (typed, c);
	if (editText.size () - (getSelectionEnd () - getSelectionStart ()) + typed.size () <= kMaxEditBytes)
		replaceSelection (typed);
	return 1;
}

//------------------------------------------------------------------------
void CTextEdit::draw (CDrawContext* context)
{
	drawBack (context);
	const std::string shown = getDisplayText ();
	if (editingText)
	{
		// Where each character boundary lies, laid out as drawString places
		// the text in the inset rectangle.
		context->setFont (font);
		CRect inner = size;
		inner.inset (textInset.x, textInset.y);
		const CCoord width = context->getStringWidth (shown.c_str ());
		CCoord left = inner.left + (inner.getWidth () - width) / 2.;
		if (horiTxtAlign == kLeftText)
			left = inner.left;
		else if (horiTxtAlign == kRightText)
			left = inner.right - width;
		boundaries.clear ();
		for (size_t pos = 0;; pos = nextBoundary (pos))
		{
			const std::string prefix = shown.substr (0, pos);
			boundaries.emplace_back (pos, left + (pos ? context->getStringWidth (prefix.c_str ()) : 0.));
			if (pos >= shown.size ())
				break;
		}
		const auto xOf = [&] (size_t pos)
		{
			for (const auto& [p, x] : boundaries)
				if (p == pos)
					return x;
			return left + width;
		};
		const CCoord fontSize = font ? font->getSize () : 11.;
		const CCoord mid = size.top + getHeight () / 2.;
		const CCoord top = mid - fontSize * 0.6, bottom = mid + fontSize * 0.6;
		if (caret != anchor)
		{
			CColor selection = fontColor;
			selection.alpha = 90;
			context->setFillColor (selection);
			context->drawRect (CRect (xOf (getSelectionStart ()), top, xOf (getSelectionEnd ()), bottom),
			                   kDrawFilled);
		}
		drawPlatformText (context, shown);
		// A frame in the font colour and the caret say "typing here".
		CRect r = size;
		r.inset (0.5, 0.5);
		context->setLineWidth (1.);
		context->setFrameColor (fontColor);
		auto path = owned (new CGraphicsPath);
		path->addRoundRect (r, (style & kRoundRectStyle) ? roundRectRadius : 0.);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
		if (caret == anchor)
		{
			const CCoord x = xOf (caret);
			context->setFillColor (fontColor);
			context->drawRect (CRect (x, top, x + 1., bottom), kDrawFilled);
		}
	}
	else
		drawPlatformText (context, shown);
	if (refused)
	{
		CRect r = size;
		r.inset (1., 1.);
		context->setLineWidth (2.);
		context->setFrameColor (kRefusalColor);
		auto path = owned (new CGraphicsPath);
		path->addRoundRect (r, (style & kRoundRectStyle) ? roundRectRadius : 0.);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
	}
	setDirty (false);
}

} // namespace VSTGUI
