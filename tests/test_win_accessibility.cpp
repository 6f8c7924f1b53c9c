// The Windows module's editor as a screen reader reads it. The client here
// uses only what a screen reader has: Active Accessibility on the editor's
// window in a host window (AccessibleObjectFromWindow, AccessibleChildren,
// the IAccessible calls, AccessibleObjectFromEvent) and WinEvents from
// SetWinEventHook; the plug-in is reached through nothing else. The same
// client first reads standard Win32 controls, whose objects the system
// makes, so that a client that reads nothing cannot pass.
#include "win_host_window.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <oleacc.h>

using namespace Steinberg;
using namespace winhost;

namespace
{

//------------------------------------------------------------------------
// The client.

/** A COM reference that releases itself. */
template <class T> class Ref
{
public:
	Ref () = default;
	explicit Ref (T* p) : p (p) {}
	Ref (const Ref& o) : p (o.p)
	{
		if (p)
			p->AddRef ();
	}
	Ref& operator= (Ref o)
	{
		std::swap (p, o.p);
		return *this;
	}
	~Ref ()
	{
		if (p)
			p->Release ();
	}
	T* operator->() const { return p; }
	T* get () const { return p; }
	T** put ()
	{
		*this = Ref ();
		return &p;
	}
	explicit operator bool () const { return p != nullptr; }
	/** Gives up this reference without releasing it (the object may be in an unloaded module). */
	T* leak () { return std::exchange (p, nullptr); }

private:
	T* p{nullptr};
};

VARIANT self ()
{
	VARIANT v;
	VariantInit (&v);
	v.vt = VT_I4;
	v.lVal = CHILDID_SELF;
	return v;
}

std::string narrow (const std::wstring& w)
{
	std::string out;
	for (wchar_t c : w)
		out += c < 0x80 ? static_cast<char> (c) : '?';
	return out;
}

std::string take (BSTR b)
{
	std::wstring w = b ? std::wstring (b, SysStringLen (b)) : std::wstring ();
	SysFreeString (b);
	return narrow (w);
}

std::string roleText (LONG role)
{
	wchar_t text[64] = {};
	GetRoleTextW (static_cast<DWORD> (role), text, 64);
	return narrow (text);
}

std::string stateText (LONG state)
{
	std::string out;
	for (LONG bit = 1; bit > 0 && bit <= STATE_SYSTEM_HASPOPUP; bit <<= 1)
		if (state & bit)
		{
			wchar_t text[64] = {};
			GetStateTextW (static_cast<DWORD> (bit), text, 64);
			out += (out.empty () ? "" : ", ") + narrow (text);
		}
	return out;
}

/** One element as the client read it: an object (child id 0) or a simple child of one. */
struct Item
{
	Ref<IAccessible> object;
	LONG child{CHILDID_SELF};
	int depth{0};
	std::string name, value, description, action;
	LONG role{0}, state{0};
	HRESULT nameResult{S_OK};

	VARIANT id () const
	{
		VARIANT v = self ();
		v.lVal = child;
		return v;
	}
	std::string line () const
	{
		std::string s (static_cast<size_t> (depth * 2), ' ');
		s += "\"" + name + "\" " + roleText (role);
		if (!value.empty ())
			s += " = \"" + value + "\"";
		if (!description.empty ())
			s += " (" + description + ")";
		if (const std::string st = stateText (state); !st.empty ())
			s += " [" + st + "]";
		return s;
	}
};

Item readItem (Ref<IAccessible> object, LONG child, int depth)
{
	Item item;
	item.object = object;
	item.child = child;
	item.depth = depth;
	VARIANT id = item.id ();
	BSTR text = nullptr;
	item.nameResult = object->get_accName (id, &text);
	item.name = take (text);
	text = nullptr;
	object->get_accValue (id, &text);
	item.value = take (text);
	text = nullptr;
	object->get_accDescription (id, &text);
	item.description = take (text);
	text = nullptr;
	object->get_accDefaultAction (id, &text);
	item.action = take (text);
	VARIANT v;
	VariantInit (&v);
	if (SUCCEEDED (object->get_accRole (id, &v)) && v.vt == VT_I4)
		item.role = v.lVal;
	VariantClear (&v);
	if (SUCCEEDED (object->get_accState (id, &v)) && v.vt == VT_I4)
		item.state = v.lVal;
	VariantClear (&v);
	return item;
}

/** Every element below an object, depth first, as a screen reader walks a window. */
void walk (Ref<IAccessible> object, int depth, std::vector<Item>& out)
{
	LONG count = 0;
	if (FAILED (object->get_accChildCount (&count)) || count <= 0 || depth > 12)
		return;
	std::vector<VARIANT> children (static_cast<size_t> (count));
	LONG got = 0;
	if (FAILED (AccessibleChildren (object.get (), 0, count, children.data (), &got)))
		return;
	for (LONG i = 0; i < got; ++i)
	{
		VARIANT& c = children[static_cast<size_t> (i)];
		if (c.vt == VT_DISPATCH && c.pdispVal)
		{
			Ref<IAccessible> child;
			c.pdispVal->QueryInterface (__uuidof(IAccessible), reinterpret_cast<void**> (child.put ()));
			if (child)
			{
				out.push_back (readItem (child, CHILDID_SELF, depth));
				walk (child, depth + 1, out);
			}
		}
		else if (c.vt == VT_I4)
			out.push_back (readItem (object, c.lVal, depth));
		VariantClear (&c);
	}
}

Ref<IAccessible> objectOfWindow (HWND window)
{
	Ref<IAccessible> object;
	AccessibleObjectFromWindow (window, static_cast<DWORD> (OBJID_CLIENT), __uuidof(IAccessible),
	                            reinterpret_cast<void**> (object.put ()));
	return object;
}

std::vector<Item> tree (HWND window)
{
	std::vector<Item> items;
	if (auto root = objectOfWindow (window))
	{
		items.push_back (readItem (root, CHILDID_SELF, 0));
		walk (root, 1, items);
	}
	return items;
}

/** The element of that name and role, or null; valid while items is. */
const Item* find (const std::vector<Item>& items, const std::string& name, LONG role)
{
	for (const Item& i : items)
		if (i.name == name && i.role == role)
			return &i;
	return nullptr;
}

/** WinEvents as an out-of-context hook receives them, read back through the event's object. */
struct Heard
{
	DWORD event;
	std::string name;
	LONG role;
	std::string value;
	HWND window;
};
std::vector<Heard>* listening = nullptr;

void CALLBACK onWinEvent (HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
	if (!listening ||
	    (event != EVENT_OBJECT_FOCUS && event != EVENT_OBJECT_VALUECHANGE &&
	     event != EVENT_OBJECT_STATECHANGE && event != EVENT_OBJECT_REORDER && event != EVENT_OBJECT_SHOW &&
	     event != EVENT_OBJECT_HIDE && event != EVENT_OBJECT_SELECTION && event != EVENT_OBJECT_NAMECHANGE))
		return;
	Heard heard{event, {}, 0, {}, window};
	IAccessible* raw = nullptr;
	VARIANT id;
	VariantInit (&id);
	if (object == OBJID_CLIENT &&
	    SUCCEEDED (AccessibleObjectFromEvent (window, static_cast<DWORD> (object), static_cast<DWORD> (child),
	                                          &raw, &id)))
	{
		const Item item = readItem (Ref<IAccessible> (raw), id.vt == VT_I4 ? id.lVal : CHILDID_SELF, 0);
		heard.name = item.name;
		heard.role = item.role;
		heard.value = item.value;
	}
	listening->push_back (heard);
}

class EventListener
{
public:
	EventListener ()
	{
		listening = &heard;
		hook = SetWinEventHook (EVENT_MIN, EVENT_MAX, nullptr, &onWinEvent, GetCurrentProcessId (), 0,
		                        WINEVENT_OUTOFCONTEXT);
	}
	~EventListener ()
	{
		UnhookWinEvent (hook);
		listening = nullptr;
	}
	bool ok () const { return hook != nullptr; }
	std::vector<Heard> take ()
	{
		pump (50);
		return std::exchange (heard, {});
	}

private:
	HWINEVENTHOOK hook{nullptr};
	std::vector<Heard> heard;
};

//------------------------------------------------------------------------
// COM for this thread, as a host's user-interface thread has it.
class ComThread
{
public:
	ComThread () { OleInitialize (nullptr); }
	~ComThread () { OleUninitialize (); }
};

/** A host window with the editor open, and its tree read once. */
class Accessible : public ::testing::Test
{
protected:
	void SetUp () override
	{
		editor = std::make_unique<OpenEditor> (window);
		ASSERT_TRUE (editor->attached) << editor->host.error ();
		controller = editor->host.controller ();
	}
	void TearDown () override { editor.reset (); }

	HWND editorWindow () const { return editor->editorWindow (); }
	std::vector<Item> read () const { return tree (editorWindow ()); }
	/** The last value the host received for a parameter, or -1. */
	double hostValue (Vst::ParamID id) const
	{
		for (auto it = editor->handler.edits.rbegin (); it != editor->handler.edits.rend (); ++it)
			if (it->kind == 'p' && it->id == id)
				return it->value;
		return -1.;
	}
	std::string editsOf (Vst::ParamID id) const
	{
		std::string s;
		for (const auto& e : editor->handler.edits)
			if (e.id == id)
				s += e.kind;
		return s;
	}

	ComThread com;
	HostWindow window;
	std::unique_ptr<OpenEditor> editor;
	Vst::IEditController* controller{nullptr};
};

constexpr Vst::ParamID kRvbTime = 4;

//------------------------------------------------------------------------
// The positive control: the client finds what the system says of standard
// controls, so an empty or broken walk fails here.
TEST (AccessibilityClient, ReadsTheSystemsObjectsOfStandardControls)
{
	ComThread com;
	HWND top = CreateWindowExW (0, L"STATIC", L"Transport", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200,
	                            nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
	ASSERT_TRUE (top);
	HWND play = CreateWindowExW (0, L"BUTTON", L"Play", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
	                             top, nullptr, GetModuleHandleW (nullptr), nullptr);
	HWND loop = CreateWindowExW (0, L"BUTTON", L"Loop", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 100, 10, 80,
	                             24, top, nullptr, GetModuleHandleW (nullptr), nullptr);
	SendMessageW (loop, BM_SETCHECK, BST_CHECKED, 0);
	HWND tempo = CreateWindowExW (WS_EX_CLIENTEDGE, L"EDIT", L"120 bpm", WS_CHILD | WS_VISIBLE, 200, 10, 100,
	                              24, top, nullptr, GetModuleHandleW (nullptr), nullptr);
	ASSERT_TRUE (play && loop && tempo);
	pump (50);

	EventListener events;
	ASSERT_TRUE (events.ok ());
	// The window's object and one for each control window in it.
	const auto items = tree (top);
	for (const Item& i : items)
		std::printf ("%s\n", i.line ().c_str ());
	ASSERT_EQ (items.size (), 4u);
	EXPECT_EQ (items[0].name, "Transport");
	EXPECT_EQ (items[0].role, ROLE_SYSTEM_CLIENT);
	// Each control's own object, as a screen reader asks its window: wine's
	// oleacc names buttons by their text and reads an edit's text as its value.
	const struct
	{
		HWND window;
		const char* name;
		LONG role;
		const char* value;
	} controls[] = {{play, "Play", ROLE_SYSTEM_CLIENT, ""},
	                {loop, "Loop", ROLE_SYSTEM_CLIENT, ""},
	                {tempo, "", ROLE_SYSTEM_TEXT, "120 bpm"}};
	for (const auto& c : controls)
	{
		const auto own = tree (c.window);
		ASSERT_FALSE (own.empty ()) << c.name;
		std::printf ("%s\n", own[0].line ().c_str ());
		EXPECT_EQ (own[0].name, c.name);
		EXPECT_EQ (own[0].role, c.role) << c.name;
		EXPECT_EQ (own[0].value, c.value) << c.name;
		EXPECT_TRUE (own[0].state & STATE_SYSTEM_FOCUSABLE) << c.name;
		// Where it is: the control's client area on the screen.
		LONG x = 0, y = 0, w = 0, h = 0;
		ASSERT_EQ (own[0].object->accLocation (&x, &y, &w, &h, own[0].id ()), S_OK) << c.name;
		RECT r;
		GetClientRect (c.window, &r);
		MapWindowPoints (c.window, nullptr, reinterpret_cast<POINT*> (&r), 2);
		EXPECT_EQ (x, r.left) << c.name;
		EXPECT_EQ (y, r.top) << c.name;
		EXPECT_EQ (w, r.right - r.left) << c.name;
	}

	// The system's focus event reaches the hook and reads back as the control.
	SetFocus (tempo);
	const auto heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [&] (const Heard& h)
	                          { return h.event == EVENT_OBJECT_FOCUS && h.window == tempo; }));
	DestroyWindow (top);
	pump (10);
}

//------------------------------------------------------------------------
// The editor's tree.

TEST_F (Accessible, TheTreeListsEveryControlWithItsNameRoleValueAndState)
{
	const auto items = read ();
	std::printf ("the editor's window as the client reads it:\n");
	for (const Item& i : items)
		std::printf ("%s\n", i.line ().c_str ());
	ASSERT_FALSE (items.empty ());
	EXPECT_EQ (items[0].name, "nq VELARO Hall");
	EXPECT_EQ (items[0].role, ROLE_SYSTEM_CLIENT);

	// Each fader a slider and each value field an editable text, named by its
	// parameter, with the parameter's text and unit.
	const struct
	{
		const char* name;
		const char* value;
		const char* range;
	} parameters[] = {{"LPCut", "2500 Hz", "500 Hz to 16000 Hz"},
	                  {"Predelay", "20.0 ms", "1.0 ms to 250.0 ms"},
	                  {"Size", "10000 m3", "1000 m3 to 20000 m3"},
	                  {"Diffusion", "100 %", "0 % to 100 %"},
	                  {"Rvb Time", "1.60 s", "0.60 s to 8.00 s"},
	                  {"HFDamp", "75 %", "0 % to 100 %"},
	                  {"Mix", "50 %", "0 % to 100 %"},
	                  {"Level", "0.00 dB", "-36.00 dB to 12.00 dB"}};
	for (const auto& p : parameters)
	{
		const Item* slider = find (items, p.name, ROLE_SYSTEM_SLIDER);
		const Item* field = find (items, p.name, ROLE_SYSTEM_TEXT);
		ASSERT_TRUE (slider && field) << p.name;
		EXPECT_EQ (slider->value, p.value) << p.name;
		EXPECT_EQ (field->value, p.value) << p.name;
		EXPECT_EQ (slider->description, p.range) << p.name;
		EXPECT_TRUE (slider->state & STATE_SYSTEM_FOCUSABLE) << p.name;
	}
	const Item* bypass = find (items, "Bypass", ROLE_SYSTEM_PUSHBUTTON);
	ASSERT_TRUE (bypass);
	EXPECT_FALSE (bypass->state & STATE_SYSTEM_PRESSED);
	// The preset bar: its buttons and the name, which opens the menu.
	ASSERT_TRUE (find (items, "Preset", ROLE_SYSTEM_GROUPING));
	ASSERT_TRUE (find (items, "Previous preset", ROLE_SYSTEM_PUSHBUTTON));
	ASSERT_TRUE (find (items, "Next preset", ROLE_SYSTEM_PUSHBUTTON));
	const Item* preset = find (items, "Preset", ROLE_SYSTEM_COMBOBOX);
	ASSERT_TRUE (preset);
	EXPECT_EQ (preset->value, "Default");
	EXPECT_TRUE (preset->state & STATE_SYSTEM_COLLAPSED);
	EXPECT_TRUE (preset->state & STATE_SYSTEM_HASPOPUP);
	EXPECT_EQ (preset->action, "Open");
	// The display, read by its description.
	const Item* display = find (items, "Decay time", ROLE_SYSTEM_GRAPHIC);
	ASSERT_TRUE (display);
	EXPECT_NE (display->description.find (" s at 1 kHz, "), std::string::npos) << display->description;
	EXPECT_NE (display->description.find (" s at 125 Hz, "), std::string::npos);
	EXPECT_NE (display->description.find (" s at 8 kHz"), std::string::npos);
	ASSERT_TRUE (find (items, "About", ROLE_SYSTEM_PUSHBUTTON));
	// The sections group their controls.
	for (const char* section : {"INPUT", "ROOM", "DECAY", "OUTPUT"})
		EXPECT_TRUE (find (items, section, ROLE_SYSTEM_GROUPING)) << section;

	// Where each element is: Rvb Time's fader on the screen, as the window lays it out.
	LONG x = 0, y = 0, w = 0, h = 0;
	const Item* rvb = find (items, "Rvb Time", ROLE_SYSTEM_SLIDER);
	ASSERT_EQ (rvb->object->accLocation (&x, &y, &w, &h, rvb->id ()), S_OK);
	POINT origin{0, 0};
	ClientToScreen (editorWindow (), &origin);
	// DECAY's panel at (336, 52), the fader at (22, 50) in it, 30 by 148.
	EXPECT_EQ (x - origin.x, 336 + 22);
	EXPECT_EQ (y - origin.y, 52 + 50);
	EXPECT_EQ (w, 30);
	EXPECT_EQ (h, 148);
	// The hit test finds it there.
	VARIANT hit;
	VariantInit (&hit);
	ASSERT_EQ (items[0].object->accHitTest (x + 5, y + 5, &hit), S_OK);
	ASSERT_EQ (hit.vt, VT_DISPATCH);
	const Item found =
	    readItem (Ref<IAccessible> (static_cast<IAccessible*> (hit.pdispVal)), CHILDID_SELF, 0);
	EXPECT_EQ (found.name, "Rvb Time");
	EXPECT_EQ (found.role, ROLE_SYSTEM_SLIDER);
}

TEST_F (Accessible, AValueSetByTheClientIsOneEditOfTheParameterAndRefusedTextChangesNothing)
{
	EventListener events;
	ASSERT_TRUE (events.ok ());
	auto items = read ();
	const Item* rvb = find (items, "Rvb Time", ROLE_SYSTEM_SLIDER);
	ASSERT_TRUE (rvb);
	const std::string display = find (items, "Decay time", ROLE_SYSTEM_GRAPHIC)->description;
	BSTR text = SysAllocString (L"3.2");
	EXPECT_EQ (rvb->object->put_accValue (rvb->id (), text), S_OK);
	SysFreeString (text);
	EXPECT_EQ (editsOf (kRvbTime), "bpe") << "one begin, perform, end";
	EXPECT_NEAR (hostValue (kRvbTime), std::log (3.2 / 0.6) / std::log (8.0 / 0.6), 1e-6);
	EXPECT_NEAR (controller->getParamNormalized (kRvbTime), hostValue (kRvbTime), 1e-6);
	// The fader moved, and both it and the value field read the new value.
	const auto after = read ();
	EXPECT_EQ (find (after, "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "3.20 s");
	EXPECT_EQ (find (after, "Rvb Time", ROLE_SYSTEM_TEXT)->value, "3.20 s");
	EXPECT_NE (find (after, "Decay time", ROLE_SYSTEM_GRAPHIC)->description, display)
	    << "the display follows";
	const auto heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h) {
		                          return h.event == EVENT_OBJECT_VALUECHANGE && h.name == "Rvb Time" &&
		                                 h.value == "3.20 s";
	                          }));

	// Text the parameter cannot read: refused, nothing changes, nothing reaches the host.
	editor->handler.edits.clear ();
	for (const wchar_t* bad : {L"fast", L"", L"kHz"})
	{
		text = SysAllocString (bad);
		const Item* field = find (items, "Rvb Time", ROLE_SYSTEM_TEXT);
		EXPECT_EQ (field->object->put_accValue (field->id (), text), E_INVALIDARG);
		EXPECT_EQ (rvb->object->put_accValue (rvb->id (), text), E_INVALIDARG);
		SysFreeString (text);
	}
	EXPECT_TRUE (editor->handler.edits.empty ());
	EXPECT_EQ (find (read (), "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "3.20 s");

	// Out of range: clamped as typed text is.
	const Item* field = find (items, "Rvb Time", ROLE_SYSTEM_TEXT);
	text = SysAllocString (L"99 s");
	EXPECT_EQ (field->object->put_accValue (field->id (), text), S_OK);
	SysFreeString (text);
	EXPECT_EQ (find (read (), "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "8.00 s");
	EXPECT_NEAR (hostValue (kRvbTime), 1., 1e-9);
	// Not a value a button has.
	const Item* bypass = find (items, "Bypass", ROLE_SYSTEM_PUSHBUTTON);
	text = SysAllocString (L"1");
	EXPECT_EQ (bypass->object->put_accValue (bypass->id (), text), DISP_E_MEMBERNOTFOUND);
	SysFreeString (text);
}

TEST_F (Accessible, ChangesFromTheHostAndTheButtonsAreAnnounced)
{
	EventListener events;
	auto items = read ();
	events.take ();
	// Automation: the host sets the parameter, as it does on its own thread's turn.
	controller->setParamNormalized (kRvbTime, controller->plainParamToNormalized (kRvbTime, 2.5));
	pump (50);
	EXPECT_EQ (find (read (), "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "2.50 s");
	auto heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h)
	                          {
		                          return h.event == EVENT_OBJECT_VALUECHANGE && h.name == "Rvb Time" &&
		                                 h.role == ROLE_SYSTEM_SLIDER && h.value == "2.50 s";
	                          }));
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h) {
		                          return h.event == EVENT_OBJECT_VALUECHANGE && h.name == "Preset" &&
		                                 h.value == "Default *";
	                          }))
	    << "the preset's name gets its changed mark";

	// Bypass pressed by the client: one edit, its state, and an event.
	const Item* bypass = find (items, "Bypass", ROLE_SYSTEM_PUSHBUTTON);
	ASSERT_EQ (bypass->action, "Press");
	EXPECT_EQ (bypass->object->accDoDefaultAction (bypass->id ()), S_OK);
	EXPECT_EQ (editsOf (0), "bpe");
	EXPECT_TRUE (find (read (), "Bypass", ROLE_SYSTEM_PUSHBUTTON)->state & STATE_SYSTEM_PRESSED);
	heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h)
	                          { return h.event == EVENT_OBJECT_STATECHANGE && h.name == "Bypass"; }));

	// The about button shows the version line, which comes into the tree.
	const Item* about = find (items, "About", ROLE_SYSTEM_PUSHBUTTON);
	EXPECT_EQ (about->object->accDoDefaultAction (about->id ()), S_OK);
	items = read ();
	EXPECT_TRUE (find (items, "1.0.0, VST3 x86_64-win", ROLE_SYSTEM_STATICTEXT));
	heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h) { return h.event == EVENT_OBJECT_REORDER; }));
	about = find (items, "About", ROLE_SYSTEM_PUSHBUTTON);
	EXPECT_EQ (about->object->accDoDefaultAction (about->id ()), S_OK);
	EXPECT_FALSE (find (read (), "1.0.0, VST3 x86_64-win", ROLE_SYSTEM_STATICTEXT));
}

TEST_F (Accessible, TabMovesTheFocusAsTheFocusEventsSay)
{
	EventListener events;
	auto items = read ();
	// The host hands its window's keyboard to the plug-in's.
	SetFocus (editorWindow ());
	pump (20);
	events.take ();
	std::vector<std::string> said;
	for (int i = 0; i < 8; ++i)
	{
		window.key (VK_TAB, true);
		window.key (VK_TAB, false);
		for (const Heard& h : events.take ())
			if (h.event == EVENT_OBJECT_FOCUS && h.window == editorWindow ())
				said.push_back (h.name + " " + roleText (h.role));
		// The root's focus says the same.
		VARIANT focus;
		VariantInit (&focus);
		ASSERT_EQ (items[0].object->get_accFocus (&focus), S_OK);
		ASSERT_EQ (focus.vt, VT_DISPATCH);
		const Item now =
		    readItem (Ref<IAccessible> (static_cast<IAccessible*> (focus.pdispVal)), CHILDID_SELF, 0);
		EXPECT_TRUE (now.state & STATE_SYSTEM_FOCUSED) << now.name;
		ASSERT_FALSE (said.empty ());
		EXPECT_EQ (said.back (), now.name + " " + roleText (now.role));
	}
	const std::vector<std::string> order = {
	    "Preset " + roleText (ROLE_SYSTEM_COMBOBOX), "Bypass " + roleText (ROLE_SYSTEM_PUSHBUTTON),
	    "LPCut " + roleText (ROLE_SYSTEM_SLIDER),    "LPCut " + roleText (ROLE_SYSTEM_TEXT),
	    "Predelay " + roleText (ROLE_SYSTEM_SLIDER), "Predelay " + roleText (ROLE_SYSTEM_TEXT),
	    "Size " + roleText (ROLE_SYSTEM_SLIDER),     "Size " + roleText (ROLE_SYSTEM_TEXT)};
	EXPECT_EQ (said, order);

	// Arrows on the focused fader (Size) change it, and the change is announced.
	window.key (VK_SHIFT, true);
	window.key (VK_TAB, true);
	window.key (VK_TAB, false);
	window.key (VK_SHIFT, false);
	events.take ();
	window.key (VK_END, true);
	window.key (VK_END, false);
	const auto heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h)
	                          {
		                          return h.event == EVENT_OBJECT_VALUECHANGE && h.name == "Size" &&
		                                 h.role == ROLE_SYSTEM_SLIDER && h.value == "20000 m3";
	                          }));
	EXPECT_EQ (editsOf (5), "bpe");
}

TEST_F (Accessible, TheMenuOpensAsAListWhoseItemsAreSelectedAndInvoked)
{
	EventListener events;
	auto items = read ();
	const Item* preset = find (items, "Preset", ROLE_SYSTEM_COMBOBOX);
	ASSERT_TRUE (preset);
	events.take ();
	EXPECT_EQ (preset->object->accDoDefaultAction (preset->id ()), S_OK);
	auto heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h) { return h.event == EVENT_OBJECT_REORDER; }));
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h)
	                          { return h.event == EVENT_OBJECT_STATECHANGE && h.name == "Preset"; }));
	items = read ();
	std::printf ("with the menu open:\n");
	for (const Item& i : items)
		std::printf ("%s\n", i.line ().c_str ());
	EXPECT_TRUE (find (items, "Preset", ROLE_SYSTEM_COMBOBOX)->state & STATE_SYSTEM_EXPANDED);
	const Item* list = find (items, "Presets", ROLE_SYSTEM_LIST);
	ASSERT_TRUE (list);
	std::vector<const Item*> entries;
	for (const Item& i : items)
		if (i.role == ROLE_SYSTEM_LISTITEM)
			entries.push_back (&i);
	ASSERT_GE (entries.size (), 13u) << "the factory presets";
	EXPECT_TRUE (find (items, "FACTORY", ROLE_SYSTEM_STATICTEXT));
	// "Save…" (the client prints what is not ASCII as '?').
	EXPECT_TRUE (find (items, "Save?", ROLE_SYSTEM_PUSHBUTTON));
	EXPECT_TRUE (find (items, "Keep Mix when loading", ROLE_SYSTEM_CHECKBUTTON));

	// Selecting an item moves the menu's highlight, with the focus and selection events.
	const Item* target = find (items, "Large Hall", ROLE_SYSTEM_LISTITEM);
	ASSERT_TRUE (target);
	EXPECT_EQ (target->object->accSelect (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, target->id ()), S_OK);
	EXPECT_TRUE (find (read (), "Large Hall", ROLE_SYSTEM_LISTITEM)->state & STATE_SYSTEM_SELECTED);
	heard = events.take ();
	EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
	                          [] (const Heard& h)
	                          { return h.event == EVENT_OBJECT_SELECTION && h.name == "Large Hall"; }));
	// Invoked, it loads: the host hears the edits, the bar names it, the menu goes.
	Ref<IAccessible> kept = list->object;
	EXPECT_EQ (target->object->accDoDefaultAction (target->id ()), S_OK);
	EXPECT_FALSE (editor->handler.edits.empty ());
	items = read ();
	EXPECT_EQ (find (items, "Preset", ROLE_SYSTEM_COMBOBOX)->value, "Large Hall");
	EXPECT_FALSE (find (items, "Presets", ROLE_SYSTEM_LIST));
	LONG count = 0;
	EXPECT_EQ (kept->get_accChildCount (&count), CO_E_OBJNOTCONNECTED) << "the closed menu's list is gone";
}

//------------------------------------------------------------------------
// Objects outlive what they describe: clients hold them as long as they like.

TEST_F (Accessible, ObjectsKeptAfterTheEditorClosedOrTheModuleWentAnswerWithAnError)
{
	auto items = read ();
	Ref<IAccessible> root = items[0].object;
	const Item* rvb = find (items, "Rvb Time", ROLE_SYSTEM_SLIDER);
	Ref<IAccessible> slider = rvb->object;
	// Many clients at once: each asks the window and gets the same panel.
	std::vector<Ref<IAccessible>> clients;
	for (int i = 0; i < 8; ++i)
	{
		clients.push_back (objectOfWindow (editorWindow ()));
		ASSERT_TRUE (clients.back ());
		LONG count = 0;
		EXPECT_EQ (clients.back ()->get_accChildCount (&count), S_OK);
		EXPECT_GT (count, 10);
	}
	const HWND gone = editorWindow ();

	// The host closes the editor; the clients keep their objects.
	editor->view->removed ();
	editor->attached = false;
	pump (20);
	const auto allAnswerDisconnected = [&] (const char* when)
	{
		VARIANT id = self ();
		BSTR text = nullptr;
		LONG count = 0;
		VARIANT v;
		VariantInit (&v);
		IDispatch* parent = nullptr;
		LONG x, y, w, h;
		for (IAccessible* object : {root.get (), slider.get (), clients.back ().get ()})
		{
			EXPECT_EQ (object->get_accName (id, &text), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->get_accValue (id, &text), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->get_accRole (id, &v), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->get_accState (id, &v), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->get_accChildCount (&count), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->get_accParent (&parent), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->accLocation (&x, &y, &w, &h, id), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->put_accValue (id, nullptr), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->accDoDefaultAction (id), CO_E_OBJNOTCONNECTED) << when;
			EXPECT_EQ (object->get_accFocus (&v), CO_E_OBJNOTCONNECTED) << when;
		}
		EXPECT_EQ (text, nullptr);
		EXPECT_EQ (parent, nullptr);
	};
	allAnswerDisconnected ("after the editor closed");
	EXPECT_EQ (editsOf (kRvbTime), "") << "nothing reached the host";

	// Attached again, as hosts do with a view they keep: a new tree is read,
	// and the old objects stay cut off from it.
	ASSERT_EQ (editor->view->attached (window.area, kPlatformTypeHWND), kResultOk);
	pump (50);
	const auto again = read ();
	ASSERT_TRUE (find (again, "Rvb Time", ROLE_SYSTEM_SLIDER));
	EXPECT_EQ (find (again, "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "1.60 s");
	allAnswerDisconnected ("after the view was attached again");
	editor->view->removed ();

	// The host releases the view and unloads the module between two calls.
	editor.reset ();
	pump (20);
	EXPECT_FALSE (IsWindow (gone));
	allAnswerDisconnected ("after the module was unloaded");
	// The objects' code stays mapped for them: the module pinned itself.
	EXPECT_TRUE (GetModuleHandleW (L"NQ_VELAROHall.vst3"));
	root = Ref<IAccessible> ();
	slider = Ref<IAccessible> ();
	clients.clear ();

	// Loaded again, the editor is read as before.
	editor = std::make_unique<OpenEditor> (window);
	ASSERT_TRUE (editor->attached) << editor->host.error ();
	EXPECT_EQ (find (read (), "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "1.60 s");
}

// A client on another thread, in COM's multithreaded apartment, gets the
// objects through COM's marshalling, as a screen reader in another process
// does; when the editor closes, its proxies are cut off.
TEST_F (Accessible, AClientInAnotherApartmentReadsThroughProxiesAndIsCutOffAtClose)
{
	HWND target = editorWindow ();
	std::string name;
	LONG children = 0;
	HRESULT afterClose = S_OK;
	std::atomic<bool> done{false};
	HANDLE closed = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HANDLE read = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	std::thread client (
	    [&]
	    {
		    CoInitializeEx (nullptr, COINIT_MULTITHREADED);
		    {
			    Ref<IAccessible> root = objectOfWindow (target);
			    if (root)
			    {
				    BSTR text = nullptr;
				    VARIANT id = self ();
				    root->get_accName (id, &text);
				    name = take (text);
				    root->get_accChildCount (&children);
			    }
			    SetEvent (read);
			    WaitForSingleObject (closed, 10000);
			    if (root)
				    afterClose = root->get_accChildCount (&children);
		    }
		    CoUninitialize ();
		    done = true;
	    });
	// The window's thread serves the calls while it waits.
	while (WaitForSingleObject (read, 0) != WAIT_OBJECT_0)
		pump (10);
	editor->view->removed ();
	editor->attached = false;
	SetEvent (closed);
	while (!done)
		pump (10);
	client.join ();
	CloseHandle (closed);
	CloseHandle (read);
	EXPECT_EQ (name, "nq VELARO Hall");
	EXPECT_GT (children, 10);
	// Windows answers RPC_E_DISCONNECTED; wine, whose stub is gone, RPC_S_UNKNOWN_IF.
	EXPECT_TRUE (afterClose == RPC_E_DISCONNECTED || afterClose == CO_E_OBJNOTCONNECTED ||
	             afterClose == HRESULT_FROM_WIN32 (RPC_S_UNKNOWN_IF))
	    << std::hex << afterClose;
}

TEST_F (Accessible, TheTreeFollowsResizingAndContentScaleWhileBeingWalked)
{
	auto items = read ();
	Ref<IAccessible> root = items[0].object;
	const Item* rvb = find (items, "Rvb Time", ROLE_SYSTEM_SLIDER);
	Ref<IAccessible> slider = rvb->object;
	const auto widthOf = [&]
	{
		LONG x = 0, y = 0, w = 0, h = 0;
		EXPECT_EQ (slider->accLocation (&x, &y, &w, &h, self ()), S_OK);
		return w;
	};
	EXPECT_EQ (widthOf (), 30);
	// A client walks while the host resizes the area between its calls.
	const int sizes[][2] = {{495, 330}, {990, 660}, {700, 420}, {660, 440}};
	for (const auto& s : sizes)
	{
		window.resizeArea (editor->view, s[0], s[1]);
		std::vector<Item> walked;
		walk (root, 1, walked);
		EXPECT_EQ (walked.size (), items.size () - 1) << s[0];
		const double zoom = std::min (s[0] / 660., s[1] / 440.);
		// Whole pixels around the fader: up to one more at each side.
		EXPECT_NEAR (widthOf (), 30. * zoom, 2.) << s[0];
		EXPECT_EQ (find (walked, "Rvb Time", ROLE_SYSTEM_SLIDER)->value, "1.60 s");
	}
	// Content scale two: the same objects, twice the size.
	FUnknownPtr<IPlugViewContentScaleSupport> scaling (editor->view);
	ASSERT_TRUE (scaling);
	ASSERT_EQ (scaling->setContentScaleFactor (2.f), kResultTrue);
	pump (50);
	EXPECT_EQ (widthOf (), 60);
	LONG count = 0;
	EXPECT_EQ (root->get_accChildCount (&count), S_OK);
}

} // namespace
