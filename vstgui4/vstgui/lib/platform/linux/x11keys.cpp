/*
 * Turns X11 key codes into the toolkit's key codes in two steps. Loading copies the server's
 * keycode-to-keysym table into the keyboard object; a lookup then picks one of a key's first two
 * keysyms from the Shift, Caps Lock and Num Lock bits. That keysym is matched against a table of
 * virtual keys and, failing that, converted to a character. Until a load succeeds, lookups give
 * keysym 0, which converts to no key.
 */
#include "x11keys.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace VSTGUI
{
namespace X11
{
namespace
{

// Keysym values from X11/keysymdef.h, named here so that no Xlib header is needed.
constexpr uint32_t XK_BackSpace = 0xff08, XK_Tab = 0xff09, XK_Clear = 0xff0b, XK_Return = 0xff0d,
                   XK_Pause = 0xff13, XK_Escape = 0xff1b, XK_Delete = 0xffff, XK_Home = 0xff50,
                   XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54, XK_Prior = 0xff55,
                   XK_Next = 0xff56, XK_End = 0xff57, XK_Select = 0xff60, XK_Print = 0xff61,
                   XK_Insert = 0xff63, XK_ISO_Left_Tab = 0xfe20, XK_KP_Enter = 0xff8d, XK_KP_Home = 0xff95,
                   XK_KP_Left = 0xff96, XK_KP_Up = 0xff97, XK_KP_Right = 0xff98, XK_KP_Down = 0xff99,
                   XK_KP_Prior = 0xff9a, XK_KP_Next = 0xff9b, XK_KP_End = 0xff9c, XK_KP_Insert = 0xff9e,
                   XK_KP_Delete = 0xff9f, XK_KP_Multiply = 0xffaa, XK_KP_Add = 0xffab,
                   XK_KP_Subtract = 0xffad, XK_KP_Decimal = 0xffae, XK_KP_Divide = 0xffaf, XK_KP_0 = 0xffb0,
                   XK_KP_9 = 0xffb9, XK_space = 0x20;
// Keysyms 0x01000000 + code point stand for any Unicode character.
constexpr uint32_t kUnicodeKeysymBase = 0x01000000;
constexpr uint16_t kLockMask = 1 << 1;
constexpr uint16_t kShiftMask = 1 << 0;
// Mod2 is Num Lock on every common keymap.
constexpr uint16_t kNumLockMask = 1 << 4;

unsigned char modifiersOf (uint16_t state)
{
	// Caps Lock and Num Lock bits are dropped here; they only influence which keysym is chosen.
	unsigned char m = 0;
	if (state & XCB_MOD_MASK_SHIFT)
		m |= MODIFIER_SHIFT;
	if (state & XCB_MOD_MASK_CONTROL)
		m |= MODIFIER_CONTROL;
	if (state & XCB_MOD_MASK_1)
		m |= MODIFIER_ALTERNATE;
	return m;
}

} // namespace

bool keysymToKeyCode (uint32_t keysym, uint16_t state, VstKeyCode& key)
{
	// Cleared first, so even a false return leaves the caller's key holding nothing but the
	// modifiers.
	key = {};
	key.modifier = modifiersOf (state);
	struct Virtual
	{
		uint32_t keysym;
		VirtualKey virt;
	};
	// Keypad navigation keys share the codes of their main-block twins. ISO_Left_Tab, which
	// keymaps commonly give for Shift+Tab, maps to plain Tab, with Shift still visible in the
	// modifier.
	static constexpr Virtual virtuals[] = {
	    {XK_BackSpace, VKEY_BACK},
	    {XK_Tab, VKEY_TAB},
	    {XK_ISO_Left_Tab, VKEY_TAB},
	    {XK_Clear, VKEY_CLEAR},
	    {XK_Return, VKEY_RETURN},
	    {XK_Pause, VKEY_PAUSE},
	    {XK_Escape, VKEY_ESCAPE},
	    {XK_space, VKEY_SPACE},
	    {XK_Next, VKEY_NEXT},
	    {XK_KP_Next, VKEY_NEXT},
	    {XK_End, VKEY_END},
	    {XK_KP_End, VKEY_END},
	    {XK_Home, VKEY_HOME},
	    {XK_KP_Home, VKEY_HOME},
	    {XK_Left, VKEY_LEFT},
	    {XK_KP_Left, VKEY_LEFT},
	    {XK_Up, VKEY_UP},
	    {XK_KP_Up, VKEY_UP},
	    {XK_Right, VKEY_RIGHT},
	    {XK_KP_Right, VKEY_RIGHT},
	    {XK_Down, VKEY_DOWN},
	    {XK_KP_Down, VKEY_DOWN},
	    {XK_Prior, VKEY_PAGEUP},
	    {XK_KP_Prior, VKEY_PAGEUP},
	    {XK_Select, VKEY_SELECT},
	    {XK_Print, VKEY_PRINT},
	    {XK_KP_Enter, VKEY_ENTER},
	    {XK_Insert, VKEY_INSERT},
	    {XK_KP_Insert, VKEY_INSERT},
	    {XK_Delete, VKEY_DELETE},
	    {XK_KP_Delete, VKEY_DELETE},
	};
	for (const auto& v : virtuals)
	{
		if (v.keysym == keysym)
		{
			key.virt = static_cast<unsigned char> (v.virt);
			// Space is the one key reported both as a virtual key and as a character.
			if (keysym == XK_space)
				key.character = ' ';
			return true;
		}
	}
	// Zero means no character. For example, 0x010020ac becomes 0x20ac (the euro sign), and 0xffb7
	// becomes '0' + 7 = '7'.
	int32_t character = 0;
	if (keysym >= 0x20 && keysym <= 0x7e)
		character = static_cast<int32_t> (keysym); // ASCII
	else if (keysym >= 0xa0 && keysym <= 0xff)
		character = static_cast<int32_t> (keysym); // Latin-1
	else if (keysym >= kUnicodeKeysymBase && keysym <= kUnicodeKeysymBase + 0x10ffff)
		character = static_cast<int32_t> (keysym - kUnicodeKeysymBase);
	else if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
		character = '0' + static_cast<int32_t> (keysym - XK_KP_0);
	else if (keysym == XK_KP_Decimal)
		character = '.';
	else if (keysym == XK_KP_Add)
		character = '+';
	else if (keysym == XK_KP_Subtract)
		character = '-';
	else if (keysym == XK_KP_Multiply)
		character = '*';
	else if (keysym == XK_KP_Divide)
		character = '/';
	if (character == 0)
		return false;
	key.character = character;
	return true;
}

void Keyboard::load (xcb_connection_t* connection)
{
	const xcb_setup_t* setup = xcb_get_setup (connection);
	minKeycode = setup->min_keycode;
	// Both ends are inclusive: keycodes 8 to 255 make 248.
	const uint8_t count = static_cast<uint8_t> (setup->max_keycode - setup->min_keycode + 1);
	auto* reply = xcb_get_keyboard_mapping_reply (
	    connection, xcb_get_keyboard_mapping (connection, setup->min_keycode, count), nullptr);
	// The old table is dropped before the reply is checked, so a failed request leaves no mapping
	// rather than a stale one.
	keysyms.clear ();
	perKeycode = 0;
	if (!reply)
		return;
	perKeycode = reply->keysyms_per_keycode;
	const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms (reply);
	// The keysyms lie inside the reply's memory, so they must be copied before it is freed.
	keysyms.assign (syms, syms + xcb_get_keyboard_mapping_keysyms_length (reply));
	std::free (reply);
}

uint32_t Keyboard::keysym (uint8_t keycode, uint16_t state) const
{
	// Also keeps the subtraction below from going negative and wrapping to a huge index.
	if (perKeycode == 0 || keycode < minKeycode)
		return 0;
	// Each keycode owns a row of perKeycode entries. With a minimum of 8 and 7 per key, keycode 38
	// starts at 30 * 7 = 210, and its shifted keysym is at 211.
	const size_t row = static_cast<size_t> (keycode - minKeycode) * static_cast<size_t> (perKeycode);
	if (row + 1 >= keysyms.size ())
		return 0;
	const uint32_t lower = keysyms[row];
	// An empty second entry falls back to the first, so Shift does not silence such a key.
	const uint32_t upper = (perKeycode > 1 && keysyms[row + 1] != 0) ? keysyms[row + 1] : lower;
	// The keypad follows Num Lock; letters follow Shift and Caps Lock; the
	// rest follows Shift only (the core protocol's rules, simplified).
	const bool keypad = upper >= XK_KP_Home && upper <= XK_KP_9;
	// Shift reverses Num Lock: with both on, a digit key gives its navigation keysym. With Num
	// Lock off, the code below lets Shift select the digit.
	if (keypad && (state & kNumLockMask))
		return (state & kShiftMask) ? lower : upper;
	const bool letter = lower >= 'a' && lower <= 'z';
	const bool shifted = (state & kShiftMask) != 0;
	const bool locked = letter && (state & kLockMask);
	// Shift and Caps Lock cancel out on the letters a to z: both together give 'a', either alone
	// 'A'.
	return (shifted != locked) ? upper : lower;
}

} // namespace X11
} // namespace VSTGUI
