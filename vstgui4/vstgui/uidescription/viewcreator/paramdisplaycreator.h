/*
 * Declares the creators for value displays, text labels and text edits. Each supplies the object
 * for its own class and handles only the attributes that class adds, relying on the factory to run
 * the base creators as well.
 */
#pragma once

#include "viewcreators.h"

namespace VSTGUI
{
namespace UIViewCreator
{

/** "CParamDisplay": font, colours, alignment and frame of value texts. */
struct ParamDisplayCreator : TableCreator
{
	ParamDisplayCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
	// Gives choices for "text-alignment" and returns false for other names. The pointers refer to
	// strings that the creator's source file keeps, so the caller must not delete them.
	bool getPossibleListValues (const std::string& name, ConstStringPtrList& values) const override;
};

/** "CTextLabel": a fixed title. */
struct TextLabelCreator : TableCreator
{
	TextLabelCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool apply (CView* view, const UIAttributes& attributes,
	            const IUIDescription* description) const override;
	bool getAttributeValue (CView* view, const std::string& name, std::string& value,
	                        const IUIDescription* description) const override;
};

/** "CTextEdit": a label the user types into. */
struct TextEditCreator : TableCreator
{
	TextEditCreator ();
	// This is the only override here: the class adds no attributes, so the inherited apply and
	// read-back are enough.
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
};

} // namespace UIViewCreator
} // namespace VSTGUI
