/*
 * Presents a frame's controls to screen readers through Active Accessibility. Each
 * AccessibleObject is the COM face of one element and answers by asking the Accessibility
 * functions anew, so it stores no text or state that could go stale. The bridge makes these
 * objects on demand, keeps one per element, hands out the root and announces changes under an
 * object's id, which a client brings back to the root to get the object. When a view goes, its
 * objects leave the maps and are disconnected, though clients may hold them longer.
 */
#include "win32accessibility.h"
#include "../../cframe.h"
#include "win32frame.h"

#include <algorithm>
#include <climits>
#include <new>
#include <oleacc.h>

namespace VSTGUI
{
namespace Win32
{

namespace
{

/** Keeps this module mapped until the process ends: see the header. */
void pinModule ()
{
	// The module is found by the address of this very function, which works whichever DLL the code
	// was linked into. The flag is set only on success, so a failed attempt is repeated with the
	// next object.
	static bool pinned = false;
	if (pinned)
		return;
	HMODULE module = nullptr;
	pinned = GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
	                             reinterpret_cast<LPCWSTR> (&pinModule), &module) != 0;
}

// An empty text gives a null string and S_FALSE, the way Active Accessibility says that there is
// nothing to report. Otherwise the caller owns the new string and frees it. out must not be null;
// readText() checks that.
HRESULT toBstr (const std::string& utf8, BSTR* out)
{
	*out = nullptr;
	if (utf8.empty ())
		return S_FALSE;
	const std::wstring wide = toWide (utf8);
	*out = SysAllocStringLen (wide.data (), static_cast<UINT> (wide.size ()));
	return *out ? S_OK : E_OUTOFMEMORY;
}

std::string fromBstr (BSTR text)
{
	if (!text)
		return {};
	// The length comes from the string's own header, not from a terminator, so embedded zeros
	// survive. The first call only measures and the second converts. An empty string measures 0
	// and skips the second call.
	const int length = static_cast<int> (SysStringLen (text));
	const int n = WideCharToMultiByte (CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
	std::string out (static_cast<size_t> (std::max (n, 0)), '\0');
	if (n > 0)
		WideCharToMultiByte (CP_UTF8, 0, text, length, out.data (), n, nullptr, nullptr);
	return out;
}

LONG roleOf (AccessibleRole role)
{
	switch (role)
	{
		case AccessibleRole::kPanel:
			return ROLE_SYSTEM_CLIENT;
		case AccessibleRole::kGroup:
			return ROLE_SYSTEM_GROUPING;
		case AccessibleRole::kStaticText:
			return ROLE_SYSTEM_STATICTEXT;
		case AccessibleRole::kImage:
			return ROLE_SYSTEM_GRAPHIC;
		// Active Accessibility's toggle button is a push button that shows "pressed".
		case AccessibleRole::kButton:
		case AccessibleRole::kToggleButton:
			return ROLE_SYSTEM_PUSHBUTTON;
		case AccessibleRole::kCheckBox:
			return ROLE_SYSTEM_CHECKBUTTON;
		case AccessibleRole::kSlider:
			return ROLE_SYSTEM_SLIDER;
		case AccessibleRole::kEditableText:
			return ROLE_SYSTEM_TEXT;
		case AccessibleRole::kComboBox:
			return ROLE_SYSTEM_COMBOBOX;
		case AccessibleRole::kList:
			return ROLE_SYSTEM_LIST;
		case AccessibleRole::kListItem:
			return ROLE_SYSTEM_LISTITEM;
		case AccessibleRole::kNone:
			// Leaves the switch and ends up as a plain client area.
			break;
	}
	return ROLE_SYSTEM_CLIENT;
}

LONG stateOf (const AccessibleInfo& info)
{
	using namespace AccessibleState;
	// Both sides are bit sets, so each matching pair adds its bit independently. kChecked stays
	// out of the table because its counterpart depends on the role: a checked toggle button
	// reports pressed, everything else reports checked.
	LONG state = 0;
	const std::pair<uint32_t, LONG> map[] = {
	    {kFocusable, STATE_SYSTEM_FOCUSABLE},   {kFocused, STATE_SYSTEM_FOCUSED},
	    {kSelectable, STATE_SYSTEM_SELECTABLE}, {kSelected, STATE_SYSTEM_SELECTED},
	    {kExpanded, STATE_SYSTEM_EXPANDED},     {kCollapsed, STATE_SYSTEM_COLLAPSED},
	    {kHasPopup, STATE_SYSTEM_HASPOPUP},     {kReadOnly, STATE_SYSTEM_READONLY},
	    {kOffscreen, STATE_SYSTEM_OFFSCREEN}};
	for (const auto& [ours, theirs] : map)
		if (info.state & ours)
			state |= theirs;
	if (info.state & kChecked)
		state |= info.role == AccessibleRole::kToggleButton ? STATE_SYSTEM_PRESSED : STATE_SYSTEM_CHECKED;
	return state;
}

} // namespace

//------------------------------------------------------------------------
class AccessibleObject final : public IAccessible
{
public:
	// The count starts at one, and that reference belongs to the creator. Pinning happens here so
	// that the module is fixed in memory before a client can get hold of any object.
	AccessibleObject (AccessibilityBridge* bridge, const AccessibleElement& element, LONG id)
	    : bridge (bridge), element (element), id (id)
	{
		pinModule ();
	}

	/** From now on every call answers CO_E_OBJNOTCONNECTED. */
	void disconnect ()
	{
		// A null bridge is what the methods test before they touch the tree. The element is
		// emptied too, since it names a view that may be about to disappear.
		bridge = nullptr;
		element = {};
	}
	LONG getId () const { return id; }
	const AccessibleElement& getElement () const { return element; }

	//--- IUnknown
	HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** out) override
	{
		if (!out)
			return E_POINTER;
		// All three are answered with the same pointer, as the object implements a single chain of
		// interfaces; COM also requires that IUnknown always yields the same one.
		if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible))
		{
			*out = static_cast<IAccessible*> (this);
			AddRef ();
			return S_OK;
		}
		*out = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef () override { return static_cast<ULONG> (InterlockedIncrement (&refs)); }
	ULONG STDMETHODCALLTYPE Release () override
	{
		// The count is taken into a local because the object may be gone by the time it is
		// returned.
		const LONG left = InterlockedDecrement (&refs);
		if (left == 0)
			delete this;
		return static_cast<ULONG> (left);
	}

	//--- IDispatch: clients of Active Accessibility call the interface itself.
	HRESULT STDMETHODCALLTYPE GetTypeInfoCount (UINT* count) override
	{
		// Zero says that there is no type information, in keeping with the three methods below
		// that are not implemented.
		if (!count)
			return E_POINTER;
		*count = 0;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetTypeInfo (UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetIDsOfNames (REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
	{
		return E_NOTIMPL;
	}
	HRESULT STDMETHODCALLTYPE Invoke (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
	                                  UINT*) override
	{
		return E_NOTIMPL;
	}

	//--- IAccessible
	HRESULT STDMETHODCALLTYPE get_accParent (IDispatch** parent) override
	{
		if (!parent)
			return E_POINTER;
		*parent = nullptr;
		if (!bridge)
			return CO_E_OBJNOTCONNECTED;
		// An empty parent means that this element is the root, whose parent is then the standard
		// object for the window itself.
		const AccessibleElement above = Accessibility::parent (element);
		if (!above)
			// The panel's parent is its window, as the system describes windows.
			return AccessibleObjectFromWindow (bridge->window (), static_cast<DWORD> (OBJID_WINDOW),
			                                   __uuidof(IDispatch), reinterpret_cast<void**> (parent));
		return handOut (above, parent);
	}
	HRESULT STDMETHODCALLTYPE get_accChildCount (LONG* count) override
	{
		if (!count)
			return E_POINTER;
		*count = 0;
		// Counted afresh each time. resolve() accepts the numbers from 1 to this count as child
		// ids, as long as the tree does not change in between.
		if (!bridge)
			return CO_E_OBJNOTCONNECTED;
		*count = static_cast<LONG> (Accessibility::children (element).size ());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE get_accChild (VARIANT child, IDispatch** out) override
	{
		if (!out)
			return E_POINTER;
		*out = nullptr;
		// Besides 0 and child positions this takes the negative ids sent with events, which is how
		// a client gets from an announced change to its object.
		AccessibleElement which;
		if (const HRESULT hr = resolve (child, which); FAILED (hr))
			return hr;
		return handOut (which, out);
	}
	HRESULT STDMETHODCALLTYPE get_accName (VARIANT child, BSTR* name) override
	{
		// The four text properties differ only in the field of AccessibleInfo they read, so they
		// pass it as a member pointer; readText() does the checks.
		return readText (child, name, &AccessibleInfo::name);
	}
	HRESULT STDMETHODCALLTYPE get_accValue (VARIANT child, BSTR* value) override
	{
		return readText (child, value, &AccessibleInfo::value);
	}
	HRESULT STDMETHODCALLTYPE get_accDescription (VARIANT child, BSTR* description) override
	{
		return readText (child, description, &AccessibleInfo::description);
	}
	HRESULT STDMETHODCALLTYPE get_accDefaultAction (VARIANT child, BSTR* action) override
	{
		return readText (child, action, &AccessibleInfo::defaultAction);
	}
	HRESULT STDMETHODCALLTYPE get_accRole (VARIANT child, VARIANT* role) override
	{
		if (!role)
			return E_POINTER;
		// Marked empty before anything can fail, so that a client that clears the variant after an
		// error finds nothing in it to release.
		role->vt = VT_EMPTY;
		AccessibleInfo info;
		if (const HRESULT hr = describe (child, info); FAILED (hr))
			return hr;
		role->vt = VT_I4;
		role->lVal = roleOf (info.role);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE get_accState (VARIANT child, VARIANT* state) override
	{
		if (!state)
			return E_POINTER;
		state->vt = VT_EMPTY;
		AccessibleInfo info;
		if (const HRESULT hr = describe (child, info); FAILED (hr))
			return hr;
		state->vt = VT_I4;
		state->lVal = stateOf (info);
		// The panel stands for the window, so its focus is worked out here: it has it only while
		// the window has the keyboard and no element inside claims it. The bridge needs no test at
		// this point, because describe() succeeds only when there is one.
		if (info.role == AccessibleRole::kPanel)
		{
			state->lVal |= STATE_SYSTEM_FOCUSABLE;
			if (GetFocus () == bridge->window () && !Accessibility::focus (bridge->frame ()))
				state->lVal |= STATE_SYSTEM_FOCUSED;
		}
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE get_accHelp (VARIANT child, BSTR* help) override
	{
		// The child id is still checked, so a wrong one is an error and a valid one gets S_FALSE
		// for nothing to tell.
		return nothingToSay (child, help);
	}
	HRESULT STDMETHODCALLTYPE get_accHelpTopic (BSTR* file, VARIANT child, LONG* topic) override
	{
		if (topic)
			*topic = 0;
		return nothingToSay (child, file);
	}
	HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut (VARIANT child, BSTR* shortcut) override
	{
		return nothingToSay (child, shortcut);
	}
	HRESULT STDMETHODCALLTYPE get_accFocus (VARIANT* focus) override
	{
		if (!focus)
			return E_POINTER;
		focus->vt = VT_EMPTY;
		if (!bridge)
			return CO_E_OBJNOTCONNECTED;
		// Focus is reported only if it lies on this element or below it. With focus in a
		// neighbouring branch the answer is S_FALSE. An empty element is within nothing, which
		// leads on to the panel's own case.
		const AccessibleElement now = Accessibility::focus (bridge->frame ());
		if (isWithin (now))
			return answerElement (now, focus);
		// The window has the keyboard, and no control in it: the panel itself.
		if (!now && element.view == bridge->frame () && GetFocus () == bridge->window ())
			return answerElement (element, focus);
		return S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE get_accSelection (VARIANT* selection) override
	{
		if (!selection)
			return E_POINTER;
		selection->vt = VT_EMPTY;
		if (!bridge)
			return CO_E_OBJNOTCONNECTED;
		// Lists here select one item at most.
		for (const AccessibleElement& e : Accessibility::children (element))
		{
			// A child that cannot be described now is passed over, not treated as an error.
			AccessibleInfo info;
			if (Accessibility::describe (e, info) && (info.state & AccessibleState::kSelected))
				return answerElement (e, selection);
		}
		return S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE accSelect (LONG flags, VARIANT child) override
	{
		AccessibleElement which;
		if (const HRESULT hr = resolve (child, which); FAILED (hr))
			return hr;
		// Both requests may come in one call, and both are tried even if the first succeeds. One
		// success is enough for S_OK; flags that ask for neither give S_FALSE.
		bool done = false;
		if (flags & SELFLAG_TAKEFOCUS)
			done |= Accessibility::perform (which, AccessibleAction::kFocus);
		if (flags & (SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION))
			done |= Accessibility::perform (which, AccessibleAction::kSelect);
		return done ? S_OK : S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE accLocation (LONG* left, LONG* top, LONG* width, LONG* height,
	                                       VARIANT child) override
	{
		if (!left || !top || !width || !height)
			return E_POINTER;
		*left = *top = *width = *height = 0;
		AccessibleInfo info;
		if (const HRESULT hr = describe (child, info); FAILED (hr))
			return hr;
		// Active Accessibility wants screen pixels as position and size, so the right and bottom
		// edges are turned into extents at the end. For the panel the client area replaces the
		// rectangle; it comes relative to the window and is mapped as two points, its corners.
		RECT r = bridge->screenRectOf (info.bounds);
		// The panel covers its whole window, margins around it included.
		if (info.role == AccessibleRole::kPanel && GetClientRect (bridge->window (), &r))
			MapWindowPoints (bridge->window (), nullptr, reinterpret_cast<POINT*> (&r), 2);
		*left = r.left;
		*top = r.top;
		*width = r.right - r.left;
		*height = r.bottom - r.top;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE accNavigate (LONG direction, VARIANT start, VARIANT* end) override
	{
		if (!end)
			return E_POINTER;
		end->vt = VT_EMPTY;
		AccessibleElement from;
		if (const HRESULT hr = resolve (start, from); FAILED (hr))
			return hr;
		// First and last look among the element's own children, next and previous among its
		// siblings, fetched through the parent. Directions such as up or left are not offered.
		std::vector<AccessibleElement> row;
		if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD)
			row = Accessibility::children (from);
		else if (direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS)
			row = Accessibility::children (Accessibility::parent (from));
		else
			return E_NOTIMPL;
		// Only next and previous use this position. In a row of three, next from the second gives
		// the third; next from the third leaves the target empty, and the client gets S_FALSE.
		auto at = std::find (row.begin (), row.end (), from);
		AccessibleElement to;
		if (direction == NAVDIR_FIRSTCHILD && !row.empty ())
			to = row.front ();
		else if (direction == NAVDIR_LASTCHILD && !row.empty ())
			to = row.back ();
		else if (direction == NAVDIR_NEXT && at != row.end () && at + 1 != row.end ())
			to = at[1];
		else if (direction == NAVDIR_PREVIOUS && at != row.end () && at != row.begin ())
			to = at[-1];
		return to ? answerElement (to, end) : S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE accHitTest (LONG x, LONG y, VARIANT* hit) override
	{
		if (!hit)
			return E_POINTER;
		hit->vt = VT_EMPTY;
		if (!bridge)
			return CO_E_OBJNOTCONNECTED;
		// The point arrives in screen pixels and is turned into the frame's units first, the
		// measure the element tree uses. The search starts at this element, not at the root.
		const AccessibleElement found = Accessibility::elementAt (element, bridge->unitsFromScreen (x, y));
		return found ? answerElement (found, hit) : S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE accDoDefaultAction (VARIANT child) override
	{
		AccessibleInfo info;
		AccessibleElement which;
		if (const HRESULT hr = describe (child, info, &which); FAILED (hr))
			return hr;
		// Having no default action and having one that did not work are told apart: the first is a
		// missing member, the second a failure.
		if (info.defaultAction.empty ())
			return DISP_E_MEMBERNOTFOUND;
		return Accessibility::perform (which, AccessibleAction::kDefault) ? S_OK : E_FAIL;
	}
	HRESULT STDMETHODCALLTYPE put_accName (VARIANT, BSTR) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE put_accValue (VARIANT child, BSTR value) override
	{
		AccessibleInfo info;
		AccessibleElement which;
		if (const HRESULT hr = describe (child, info, &which); FAILED (hr))
			return hr;
		// Only sliders and text fields take a value this way. A null string from the client is
		// passed on as empty text.
		if (info.role != AccessibleRole::kSlider && info.role != AccessibleRole::kEditableText)
			return DISP_E_MEMBERNOTFOUND;
		// Read as typed text is; what the parameter cannot read changes nothing.
		return Accessibility::perform (which, AccessibleAction::kSetValue, fromBstr (value)) ? S_OK
		                                                                                     : E_INVALIDARG;
	}

private:
	// Private, so that Release() is the only way to end an object that clients may still hold.
	~AccessibleObject () = default;

	/** The element a child id names: this one, its nth child, or one by an event's id. */
	HRESULT resolve (const VARIANT& child, AccessibleElement& out) const
	{
		// Nearly every method comes through here, directly or by way of describe(), so this test
		// is what makes a disconnected object refuse its calls.
		if (!bridge)
			return CO_E_OBJNOTCONNECTED;
		if (child.vt != VT_I4)
			return E_INVALIDARG;
		if (child.lVal == CHILDID_SELF)
		{
			out = element;
			return S_OK;
		}
		// Positive ids count from 1: id 1 is the first entry in the list, and with three children
		// id 4 is refused.
		if (child.lVal > 0)
		{
			const auto below = Accessibility::children (element);
			if (static_cast<size_t> (child.lVal) > below.size ())
				return E_INVALIDARG;
			out = below[static_cast<size_t> (child.lVal - 1)];
			return S_OK;
		}
		// A negative id is looked up across the whole frame, not just below this element. Ids of
		// removed elements are no longer in the map and are refused.
		AccessibleObject* named = bridge->objectById (child.lVal);
		if (!named)
			return E_INVALIDARG;
		out = named->element;
		return S_OK;
	}
	HRESULT describe (const VARIANT& child, AccessibleInfo& info, AccessibleElement* which = nullptr) const
	{
		// Resolves the id and reads the element in one step. A caller that goes on to act on the
		// element asks for it through which, and so acts on the very one described.
		AccessibleElement e;
		if (const HRESULT hr = resolve (child, e); FAILED (hr))
			return hr;
		// Still in the tree, but not read now (a label gone empty).
		if (!Accessibility::describe (e, info))
			return E_FAIL;
		if (which)
			*which = e;
		return S_OK;
	}
	HRESULT readText (const VARIANT& child, BSTR* out, std::string AccessibleInfo::*field) const
	{
		if (!out)
			return E_POINTER;
		*out = nullptr;
		AccessibleInfo info;
		if (const HRESULT hr = describe (child, info); FAILED (hr))
			return hr;
		return toBstr (info.*field, out);
	}
	HRESULT nothingToSay (const VARIANT& child, BSTR* out) const
	{
		// Unlike in readText(), a null out is accepted here.
		if (out)
			*out = nullptr;
		AccessibleInfo info;
		const HRESULT hr = describe (child, info);
		return FAILED (hr) ? hr : S_FALSE;
	}
	HRESULT handOut (const AccessibleElement& e, IDispatch** out) const
	{
		// The bridge must be set; callers have tested it or come through resolve(). The pointer
		// from objectFor() is borrowed from the bridge's maps, so the client gets a reference of
		// its own and releases it when done.
		AccessibleObject* object = bridge->objectFor (e);
		if (!object)
			return E_FAIL;
		object->AddRef ();
		*out = object;
		return S_OK;
	}
	/** This object itself as CHILDID_SELF, any other element as its object. */
	HRESULT answerElement (const AccessibleElement& e, VARIANT* out) const
	{
		// Compared by element, not by object. The short form spares the client another reference
		// to the object it is already calling.
		if (e == element)
		{
			out->vt = VT_I4;
			out->lVal = CHILDID_SELF;
			return S_OK;
		}
		IDispatch* object = nullptr;
		if (const HRESULT hr = handOut (e, &object); FAILED (hr))
			return hr;
		out->vt = VT_DISPATCH;
		out->pdispVal = object;
		return S_OK;
	}
	bool isWithin (AccessibleElement e) const
	{
		// Walks up towards the root. An element counts as within itself, and an empty one ends the
		// loop at once.
		for (; e; e = Accessibility::parent (e))
			if (e == element)
				return true;
		return false;
	}

	LONG refs{1};
	// Not owned, and null after disconnect(). The bridge cuts off its objects before it goes, so
	// this never points to a bridge that no longer exists.
	AccessibilityBridge* bridge;
	AccessibleElement element;
	// 0 for the frame's own object, otherwise the number under which events announce this element.
	const LONG id;
};

//------------------------------------------------------------------------
AccessibilityBridge::AccessibilityBridge (Win32Frame& frame) : owner (frame) {}

AccessibilityBridge::~AccessibilityBridge ()
{
	// The objects point back to this bridge and may outlive it in a client's hands, so they must
	// be cut loose first.
	disconnectAll ();
}

CFrame* AccessibilityBridge::frame () const
{
	return owner.accessibleFrame ();
}

HWND AccessibilityBridge::window () const
{
	return static_cast<HWND> (owner.getPlatformRepresentation ());
}

RECT AccessibilityBridge::screenRectOf (const CRect& units) const
{
	return owner.screenRectOf (units);
}

CPoint AccessibilityBridge::unitsFromScreen (LONG x, LONG y) const
{
	return owner.unitsFromScreen (x, y);
}

// Returns the same object for the same element until the element is removed, so clients can
// compare pointers and ids stay valid. The caller gets no reference of its own. Null means an
// empty element or no memory.
AccessibleObject* AccessibilityBridge::objectFor (const AccessibleElement& element)
{
	if (!element)
		return nullptr;
	// An id is given once, when the object is made. Ids count down because resolve() reads
	// positive numbers as child positions, so an id above zero would be mistaken for one.
	if (auto it = objects.find (element); it != objects.end ())
		return it->second;
	// The lists keep one reference until the object is disconnected.
	auto* object =
	    new (std::nothrow) AccessibleObject (this, element, element.view == frame () ? 0 : nextId--);
	if (!object)
		return nullptr;
	objects[element] = object;
	// The root is left out, since its id 0 means the called object itself and never reaches
	// objectById().
	if (object->getId () != CHILDID_SELF)
		byId[object->getId ()] = object;
	return object;
}

AccessibleObject* AccessibilityBridge::objectById (LONG id) const
{
	auto it = byId.find (id);
	return it == byId.end () ? nullptr : it->second;
}

// Answers the window message by which a client asks for the accessible object. LresultFromObject()
// takes the references it needs, and its value has to be returned from the window procedure
// unchanged. 0 means that there is no object to offer.
LRESULT AccessibilityBridge::clientObject (WPARAM wParam)
{
	CFrame* root = frame ();
	AccessibleObject* object = root ? objectFor ({root, 0}) : nullptr;
	if (!object)
		return 0;
	return LresultFromObject (__uuidof(IAccessible), wParam, static_cast<IAccessible*> (object));
}

void AccessibilityBridge::onEvent (CView* view, int32_t part, AccessibleEvent event)
{
	// For a change among children the event belongs to the enclosing element, whose list of
	// children is now different, and not to the view that came or went.
	AccessibleElement element{view, part};
	AccessibleInfo info;
	if (event == AccessibleEvent::kChildren)
		element = Accessibility::enclosing (view);
	// What cannot be described is not visible to clients either, so nothing is announced for it.
	if (!Accessibility::describe (element, info))
		return;
	// Stays 0 when there is nothing to send, as for a value change on an element that has no value
	// text.
	DWORD winEvent = 0;
	switch (event)
	{
		case AccessibleEvent::kFocus:
			winEvent = EVENT_OBJECT_FOCUS;
			break;
		case AccessibleEvent::kValue:
			// A toggle's value is its state.
			if (info.role == AccessibleRole::kToggleButton || info.role == AccessibleRole::kCheckBox)
				winEvent = EVENT_OBJECT_STATECHANGE;
			else if (!info.value.empty ())
				winEvent = EVENT_OBJECT_VALUECHANGE;
			break;
		case AccessibleEvent::kName:
			winEvent = EVENT_OBJECT_NAMECHANGE;
			break;
		case AccessibleEvent::kState:
			winEvent = EVENT_OBJECT_STATECHANGE;
			break;
		case AccessibleEvent::kDescription:
			winEvent = EVENT_OBJECT_DESCRIPTIONCHANGE;
			break;
		case AccessibleEvent::kShown:
			winEvent = EVENT_OBJECT_SHOW;
			break;
		case AccessibleEvent::kHidden:
			winEvent = EVENT_OBJECT_HIDE;
			break;
		case AccessibleEvent::kChildren:
			winEvent = EVENT_OBJECT_REORDER;
			break;
		case AccessibleEvent::kSelection:
			winEvent = EVENT_OBJECT_SELECTION;
			break;
	}
	// The object is made now if need be, because the event carries only its id and a client that
	// wants to know more must find that id in the map.
	AccessibleObject* object = objectFor (element);
	if (winEvent && object && window ())
		NotifyWinEvent (winEvent, window (), OBJID_CLIENT, object->getId ());
}

void AccessibilityBridge::disconnect (AccessibleObject* object)
{
	// The caller has already taken the object out of objects. The id goes first, so that it cannot
	// be resolved to an object that is being cut off. For the root nothing is stored under its id
	// and the erase does nothing.
	byId.erase (object->getId ());
	object->disconnect ();
	// Clients in other processes hold it through COM's stubs: they are cut
	// off now, and the stubs' references come back.
	CoDisconnectObject (static_cast<IAccessible*> (object), 0);
	// Gives up the maps' own reference. If no client holds another, the object is deleted here and
	// must not be touched afterwards.
	object->Release ();
}

void AccessibilityBridge::onViewRemoved (CView* view)
{
	// A view can have several elements, one for each part. The smallest possible part number finds
	// the first of them, and the loop runs until another view's begins. This relies on the map
	// being ordered by view first and by part second.
	auto it = objects.lower_bound ({view, INT32_MIN});
	while (it != objects.end () && it->first.view == view)
	{
		AccessibleObject* object = it->second;
		// Taken out before disconnect(), which may delete the object, so that the map never holds
		// a dangling pointer. The erase also yields the next position.
		it = objects.erase (it);
		disconnect (object);
	}
}

void AccessibilityBridge::disconnectAll ()
{
	// Starts again from the front each time, so no iterator is held across disconnect().
	while (!objects.empty ())
	{
		AccessibleObject* object = objects.begin ()->second;
		objects.erase (objects.begin ());
		disconnect (object);
	}
}

} // namespace Win32
} // namespace VSTGUI
