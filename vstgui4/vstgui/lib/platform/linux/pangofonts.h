//------------------------------------------------------------------------
// The font map every cairo context lays out text with: the editor's own
// font files only, once registered, so text looks the same on every machine.
//------------------------------------------------------------------------
#pragma once

#include "../../vstguibase.h"

typedef struct _PangoFontMap PangoFontMap;

namespace VSTGUI
{
namespace Pango
{

/** Adds a font file to the private font set. */
bool registerFontFile (const UTF8String& path);
/** The private font map, or the system's when no font file was registered. */
PangoFontMap* getFontMap ();

} // namespace Pango
} // namespace VSTGUI
