/*
 * Defines the contract between a view class and the description that builds it from text. A
 * creator makes the view, applies the attributes to it, and can list, type and read back those
 * attributes as strings. The adapter supplies neutral answers, so a concrete creator overrides
 * only what its class needs.
 */
#pragma once

#include "iuidescription.h"
#include "uiattributes.h"

namespace VSTGUI
{

class CView;

/** Makes one view class from its attributes and writes them back. */
class IViewCreator
{
public:
	enum AttrType
	{
		kUnknownType,
		kBooleanType,
		kIntegerType,
		kFloatType,
		kStringType,
		kColorType,
		kFontType,
		kBitmapType,
		kPointType,
		kRectType,
		kTagType,
		kListType,
		kGradientType
	};

	virtual ~IViewCreator () = default;
	virtual const char* getViewName () const = 0;
	virtual const char* getBaseViewName () const = 0;
	virtual CView* create (const UIAttributes& attributes, const IUIDescription* description) const = 0;
	/** Applies this class's attributes; false when a value is not valid. */
	virtual bool apply (CView* view, const UIAttributes& attributes,
	                    const IUIDescription* description) const = 0;
	virtual bool getAttributeNames (StringList& attributeNames) const = 0;
	virtual AttrType getAttributeType (const std::string& attributeName) const = 0;
	virtual bool getAttributeValue (CView* view, const std::string& attributeName, std::string& stringValue,
	                                const IUIDescription* desc) const = 0;
	// By default an attribute offers no list of values; a creator with kListType attributes
	// overrides this to supply the choices.
	virtual bool getPossibleListValues (const std::string& /*attributeName*/,
	                                    ConstStringPtrList& /*values*/) const
	{
		return false;
	}
};

// The two name methods stay pure virtual, so a subclass must at least define those.
class ViewCreatorAdapter : public IViewCreator
{
public:
	CView* create (const UIAttributes&, const IUIDescription*) const override { return nullptr; }
	// True means that no value was found invalid, which holds for a class without attributes of
	// its own.
	bool apply (CView*, const UIAttributes&, const IUIDescription*) const override { return true; }
	bool getAttributeNames (StringList&) const override { return true; }
	AttrType getAttributeType (const std::string&) const override { return kUnknownType; }
	bool getAttributeValue (CView*, const std::string&, std::string&, const IUIDescription*) const override
	{
		return false;
	}
};

} // namespace VSTGUI
