//------------------------------------------------------------------------
// Synthetic pointer and keyboard input through the X server (XTEST), as a
// user's hand would give it, for the window tests.
//------------------------------------------------------------------------
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace x11test
{

class Input
{
public:
	Input () : c (xcb_connect (nullptr, nullptr))
	{
		root = xcb_setup_roots_iterator (xcb_get_setup (c)).data->root;
	}
	~Input () { xcb_disconnect (c); }
	Input (const Input&) = delete;
	Input& operator= (const Input&) = delete;

	bool ok () const { return !xcb_connection_has_error (c); }

	void moveTo (int x, int y) { fake (XCB_MOTION_NOTIFY, 0, x, y); }
	void press (int button = 1) { fake (XCB_BUTTON_PRESS, static_cast<uint8_t> (button)); }
	void release (int button = 1) { fake (XCB_BUTTON_RELEASE, static_cast<uint8_t> (button)); }
	void click (int x, int y, int button = 1)
	{
		moveTo (x, y);
		press (button);
		release (button);
	}
	void keyDown (uint8_t keycode) { fake (XCB_KEY_PRESS, keycode); }
	void keyUp (uint8_t keycode) { fake (XCB_KEY_RELEASE, keycode); }
	/** The first keycode that produces keysym in the server's map. */
	uint8_t keycodeOf (uint32_t keysym)
	{
		const xcb_setup_t* setup = xcb_get_setup (c);
		const uint8_t count = static_cast<uint8_t> (setup->max_keycode - setup->min_keycode + 1);
		auto* reply = xcb_get_keyboard_mapping_reply (
		    c, xcb_get_keyboard_mapping (c, setup->min_keycode, count), nullptr);
		uint8_t found = 0;
		if (reply)
		{
			const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms (reply);
			const int n = xcb_get_keyboard_mapping_keysyms_length (reply);
			for (int i = 0; i < n && !found; ++i)
				if (syms[i] == keysym)
					found = static_cast<uint8_t> (setup->min_keycode + i / reply->keysyms_per_keycode);
			std::free (reply);
		}
		return found;
	}
	/** Waits until the server has carried out everything sent so far. */
	void sync () { std::free (xcb_get_input_focus_reply (c, xcb_get_input_focus (c), nullptr)); }

private:
	void fake (uint8_t type, uint8_t detail, int x = 0, int y = 0)
	{
		xcb_test_fake_input (c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
		                     static_cast<int16_t> (x), static_cast<int16_t> (y), 0);
		xcb_flush (c);
	}

	xcb_connection_t* c;
	xcb_window_t root;
};

} // namespace x11test
