//------------------------------------------------------------------------
// Keyboard input on X11 without an input-method library: the core
// protocol's keycode-to-keysym table, and keysyms as the toolkit's key codes.
//------------------------------------------------------------------------
#pragma once

#include "../../vstkeycode.h"
#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace VSTGUI
{
namespace X11
{

/** A keysym (with the X modifier state) as a character or a virtual key;
    false for keys the toolkit has no code for (bare modifiers, function keys). */
bool keysymToKeyCode (uint32_t keysym, uint16_t state, VstKeyCode& key);

class Keyboard
{
public:
	/** Reads the server's keyboard mapping (again after a MappingNotify). */
	void load (xcb_connection_t* connection);
	/** The keysym of a key with the shift and lock state applied. */
	uint32_t keysym (uint8_t keycode, uint16_t state) const;
	bool translate (uint8_t keycode, uint16_t state, VstKeyCode& key) const
	{
		return keysymToKeyCode (keysym (keycode, state), state, key);
	}

private:
	uint8_t minKeycode{0};
	int perKeycode{0};
	std::vector<uint32_t> keysyms;
};

} // namespace X11
} // namespace VSTGUI
