/*
 * Abstract access to the resources a UI description names, so that code building views can turn a
 * name into an object or value and, when writing attributes back, turn it into a name again.
 */
#pragma once

#include "../lib/cbitmap.h"
#include "../lib/ccolor.h"
#include "../lib/cfont.h"
#include "../lib/cgraphicspath.h"
#include <string>

namespace VSTGUI
{

/** The named resources of a UI description. */
class IUIDescription
{
public:
	virtual ~IUIDescription () = default;
	virtual CBitmap* getBitmap (const std::string& name) const = 0;
	virtual CFontRef getFont (const std::string& name) const = 0;
	// Returns a flag because a colour, unlike the pointers above, has no null to stand for an
	// unknown name.
	virtual bool getColor (const std::string& name, CColor& color) const = 0;
	virtual CGradient* getGradient (const std::string& name) const = 0;
	/** The tag of a control-tag name, or -1. */
	virtual int32_t getTagForName (const std::string& name) const = 0;

	// The lookups run the other way, from value to name, and return false when no name is found.
	virtual bool lookupBitmapName (const CBitmap* bitmap, std::string& name) const = 0;
	virtual bool lookupFontName (const CFontRef font, std::string& name) const = 0;
	virtual bool lookupColorName (const CColor& color, std::string& name) const = 0;
	virtual bool lookupGradientName (const CGradient* gradient, std::string& name) const = 0;
	virtual bool lookupControlTagName (int32_t tag, std::string& name) const = 0;
};

} // namespace VSTGUI
