#pragma once

#include "vstguibase.h"

namespace VSTGUI
{

enum CTxtFace
{
	kNormalFace = 0,
	kBoldFace = 1 << 1,
	kItalicFace = 1 << 2,
	kUnderlineFace = 1 << 3,
	kStrikethroughFace = 1 << 4
};

/** A font by family name, size in points and style; the back end resolves it. */
class CFontDesc : public CBaseObject
{
public:
	CFontDesc (const UTF8String& name = "", CCoord size = 0, int32_t style = 0)
	    : name (name), size (size), style (style)
	{
	}
	const UTF8String& getName () const { return name; }
	CCoord getSize () const { return size; }
	int32_t getStyle () const { return style; }
	void setName (const UTF8String& n) { name = n; }
	void setSize (CCoord s) { size = s; }
	void setStyle (int32_t s) { style = s; }
	bool operator== (const CFontDesc& f) const
	{
		return name == f.name && size == f.size && style == f.style;
	}

private:
	UTF8String name;
	CCoord size;
	int32_t style;
};

using CFontRef = CFontDesc*;

/** The editor's own typeface family, registered with the back end from the bundle. */
extern const char* const kDefaultFontFamily;
/** Fonts every view can fall back on. */
CFontRef getSystemFont ();
CFontRef getNormalFont ();

} // namespace VSTGUI
