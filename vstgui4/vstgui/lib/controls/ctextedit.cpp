#include "ctextedit.h"
#include "../cframe.h"

namespace VSTGUI
{

CTextEdit::CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt,
                      CBitmap* background, const int32_t style)
    : CTextLabel (size, txt, background, style)
{
	setListener (listener);
	setTag (tag);
	setWantsFocus (true);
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

CMouseEventResult CTextEdit::onMouseDown (CPoint&, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	if (auto* frame = getFrame ())
		if (frame->getFocusView () != this)
			frame->setFocusView (this);
	if (!editingText)
		takeFocus ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus ()
{
	if (!editingText)
	{
		editText = getDisplayText ();
		editingText = true;
		invalid ();
	}
	CTextLabel::takeFocus ();
}

void CTextEdit::looseFocus ()
{
	// Leaving the field keeps what was typed, as text fields do.
	if (editingText)
		commitEdit ();
	CTextLabel::looseFocus ();
}

bool CTextEdit::removed (CView* parent)
{
	editingText = false;
	return CTextLabel::removed (parent);
}

void CTextEdit::commitEdit ()
{
	if (!editingText)
		return;
	editingText = false;
	float newValue = value;
	if (stringToValue ? stringToValue (editText.c_str (), newValue, this) : false)
	{
		beginEdit ();
		CTextLabel::setValue (newValue);
		valueChanged ();
		endEdit ();
	}
	else if (!stringToValue)
	{
		CTextLabel::setText (editText);
		valueChanged ();
	}
	setValue (value);
	invalid ();
}

void CTextEdit::cancelEdit ()
{
	if (!editingText)
		return;
	editingText = false;
	invalid ();
}

int32_t CTextEdit::onKeyDown (VstKeyCode& keyCode)
{
	if (!editingText)
	{
		if (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_ENTER)
		{
			takeFocus ();
			return 1;
		}
		return -1;
	}
	switch (keyCode.virt)
	{
		case VKEY_RETURN:
		case VKEY_ENTER:
			commitEdit ();
			if (auto* frame = getFrame ())
				if (frame->getFocusView () == this)
					frame->setFocusView (nullptr);
			return 1;
		case VKEY_ESCAPE:
			cancelEdit ();
			if (auto* frame = getFrame ())
				if (frame->getFocusView () == this)
					frame->setFocusView (nullptr);
			return 1;
		case VKEY_BACK:
			// Drops the last UTF-8 character, continuation bytes included.
			while (!editText.empty () && (static_cast<unsigned char> (editText.back ()) & 0xC0) == 0x80)
				editText.pop_back ();
			if (!editText.empty ())
				editText.pop_back ();
			invalid ();
			return 1;
		default:
			break;
	}
	const int32_t c = keyCode.character;
	if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || editText.size () > 64)
		return keyCode.virt ? -1 : 1;
	if (c < 0x80)
		editText += static_cast<char> (c);
	else if (c < 0x800)
	{
		editText += static_cast<char> (0xC0 | (c >> 6));
		editText += static_cast<char> (0x80 | (c & 0x3F));
	}
	else if (c < 0x10000)
	{
		editText += static_cast<char> (0xE0 | (c >> 12));
		editText += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		editText += static_cast<char> (0x80 | (c & 0x3F));
	}
	else
	{
		editText += static_cast<char> (0xF0 | (c >> 18));
		editText += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
		editText += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		editText += static_cast<char> (0x80 | (c & 0x3F));
	}
	invalid ();
	return 1;
}

void CTextEdit::draw (CDrawContext* context)
{
	drawBack (context);
	const std::string shown = getDisplayText ();
	drawPlatformText (context, shown);
	if (editingText)
	{
		// A frame in the font colour and a caret after the text say "typing here".
		CRect r = size;
		r.inset (0.5, 0.5);
		context->setLineWidth (1.);
		context->setFrameColor (fontColor);
		auto path = owned (new CGraphicsPath);
		path->addRoundRect (r, (style & kRoundRectStyle) ? roundRectRadius : 0.);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
		context->setFont (font);
		const CCoord width = context->getStringWidth (shown.c_str ());
		CRect inner = size;
		inner.inset (textInset.x, textInset.y);
		CCoord x = inner.left + (inner.getWidth () - width) / 2. + width;
		if (horiTxtAlign == kLeftText)
			x = inner.left + width;
		else if (horiTxtAlign == kRightText)
			x = inner.right;
		const CCoord fontSize = font ? font->getSize () : 11.;
		const CCoord mid = size.top + getHeight () / 2.;
		context->setFillColor (fontColor);
		context->drawRect (CRect (x + 1, mid - fontSize * 0.55, x + 2, mid + fontSize * 0.55), kDrawFilled);
	}
	setDirty (false);
}

} // namespace VSTGUI
