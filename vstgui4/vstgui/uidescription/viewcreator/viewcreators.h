//------------------------------------------------------------------------
// The standard view creators and what they share: reading and writing the
// value types of attributes.
//------------------------------------------------------------------------
#pragma once

#include "../iviewcreator.h"

namespace VSTGUI
{

class UIViewFactory;

namespace UIViewCreator
{

void registerStandardCreators (UIViewFactory& factory);

/** An attribute a creator reads: its name and type. */
struct AttributeDef
{
	// The pointer is stored without copying the text, so it must outlive the creator; string
	// literals do.
	const char* name;
	IViewCreator::AttrType type;
};

/** Looks up a value; a present attribute with a bad value makes the whole apply fail. */
class AttributeReader
{
public:
	// Keeps a reference to the attributes, so they must outlive the reader. The creators make one
	// as a local in each apply, which keeps the failure state out of the shared const creator
	// objects.
	AttributeReader (const UIAttributes& a, const IUIDescription* d) : attributes (a), description (d) {}

	bool ok () const { return valid; }
	const std::string* text (const char* name) const { return attributes.getAttributeValue (name); }
	// An absent attribute neither calls f nor counts as an error. Unreadable text skips f and
	// marks the reader as failed, and no later success resets that.
	template <class F> void ifBool (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			bool b = false;
			if (UIAttributes::stringToBool (*t, b))
				f (b);
			else
				valid = false;
		}
	}
	template <class F> void ifDouble (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			double d = 0;
			if (UIAttributes::stringToDouble (*t, d))
				f (d);
			else
				valid = false;
		}
	}
	template <class F> void ifPoint (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			CPoint p;
			if (UIAttributes::stringToPoint (*t, p))
				f (p);
			else
				valid = false;
		}
	}
	template <class F> void ifColor (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			CColor c;
			// The text is resolved through the description, so without one a present colour fails.
			if (description && description->getColor (*t, c))
				f (c);
			else
				valid = false;
		}
	}
	template <class F> void ifBitmap (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			// Empty text is a valid way to ask for no bitmap and passes null to f, so callbacks
			// must accept null. A non-empty name that is not found, or has no description to look
			// in, fails instead.
			CBitmap* b = t->empty () || !description ? nullptr : description->getBitmap (*t);
			if (b || t->empty ())
				f (b);
			else
				valid = false;
		}
	}
	template <class F> void ifFont (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			// Unlike bitmaps, there is no special case for empty text, so f never receives a null
			// font.
			CFontRef font = description ? description->getFont (*t) : nullptr;
			if (font)
				f (font);
			else
				valid = false;
		}
	}
	template <class F> void ifGradient (const char* name, F f)
	{
		if (auto* t = text (name))
		{
			// Follows the font rule: f runs only with a gradient that was found.
			CGradient* g = description ? description->getGradient (*t) : nullptr;
			if (g)
				f (g);
			else
				valid = false;
		}
	}
	void fail () { valid = false; }

private:
	const UIAttributes& attributes;
	const IUIDescription* description;
	bool valid{true};
};

std::string boolToString (bool b);
std::string colorToString (const CColor& c, const IUIDescription* d);
std::string bitmapToString (const CBitmap* b, const IUIDescription* d);

/** A creator with its attribute table in one place. */
class TableCreator : public ViewCreatorAdapter
{
public:
	TableCreator (const char* viewName, const char* baseName, std::vector<AttributeDef> attributes)
	    : viewName (viewName), baseName (baseName), attributes (std::move (attributes))
	{
	}
	const char* getViewName () const override { return viewName; }
	const char* getBaseViewName () const override { return baseName; }
	// Appends to the list without clearing it, and gives just this creator's own attributes, not
	// those of its base.
	bool getAttributeNames (StringList& names) const override
	{
		for (const auto& a : attributes)
			names.emplace_back (a.name);
		return true;
	}
	AttrType getAttributeType (const std::string& name) const override
	{
		// Compares the text, not the pointers, and the first match wins if a name is listed twice.
		for (const auto& a : attributes)
			if (name == a.name)
				return a.type;
		return kUnknownType;
	}

private:
	const char* viewName;
	// Null for the root creator, "CView", so callers must check before using it as text.
	const char* baseName;
	std::vector<AttributeDef> attributes;
};

} // namespace UIViewCreator
} // namespace VSTGUI
