//------------------------------------------------------------------------
// What the Win32 back end's files share: the system headers in the order
// GDI+ needs them, text conversion, and the process-wide GDI+ resources
// that initPlatform sets up and exitPlatform releases.
//------------------------------------------------------------------------
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// GDI+'s headers use the min/max names that NOMINMAX hides.
#include <algorithm>
namespace Gdiplus
{
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>
#include <objidl.h>

#include "../../vstguibase.h"
#include <string>

namespace VSTGUI
{
namespace Win32
{

std::wstring toWide (const std::string& utf8);

/** Starts GDI+ unless it runs already (initPlatform does it at module start); false if it cannot. */
bool startGdiplus ();
/** Registers the frame window class unless it is (initPlatform does it at module start). */
bool registerFrameClass ();

/** The fonts registered with registerFontFile; null before the first one. */
Gdiplus::PrivateFontCollection* privateFonts ();

/** The frame window class of this module (registered by initPlatform). */
const wchar_t* frameWindowClassName ();
/** The module that registered the class. */
HINSTANCE frameWindowInstance ();

} // namespace Win32
} // namespace VSTGUI
