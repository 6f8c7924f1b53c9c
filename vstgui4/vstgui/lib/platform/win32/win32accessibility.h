//------------------------------------------------------------------------
// The frame's accessible tree (caccessibility.h) as Active Accessibility
// serves it: the window answers WM_GETOBJECT with its panel's IAccessible,
// every element a client reaches is a COM object of its own, and changes
// go out as WinEvents.
//
// Clients (screen readers, hosts) keep objects as long as they like, also
// after the editor closed and the host unloaded the module. So an object
// refers to its view only while the view is in the tree: when the view
// leaves it, or the window closes, the object is disconnected and answers
// every call with CO_E_OBJNOTCONNECTED. Its code must outlive the module's
// unloading too, or a call would jump into unmapped memory: the first
// object handed out pins the module for the rest of the process (a module
// cannot give back its last reference from its own code, which would still
// be running when the loader unmaps it).
//------------------------------------------------------------------------
#pragma once

#include "win32support.h"

#include "../../caccessibility.h"
#include <map>

namespace VSTGUI
{

class Win32Frame;

namespace Win32
{

class AccessibleObject;

class AccessibilityBridge
{
public:
	explicit AccessibilityBridge (Win32Frame& frame);
	~AccessibilityBridge ();
	AccessibilityBridge (const AccessibilityBridge&) = delete;
	AccessibilityBridge& operator= (const AccessibilityBridge&) = delete;

	/** WM_GETOBJECT for the client area: the panel's object, as LresultFromObject marshals it. */
	LRESULT clientObject (WPARAM wParam);
	void onEvent (CView* view, int32_t part, AccessibleEvent event);
	/** The view's objects answer "disconnected" from now on. */
	void onViewRemoved (CView* view);
	/** Every object answers "disconnected" from now on. */
	void disconnectAll ();

	//--- for the objects
	CFrame* frame () const;
	HWND window () const;
	/** The object of an element, made on first use; no reference added. */
	AccessibleObject* objectFor (const AccessibleElement& element);
	/** An element of this tree by the id an event named it with. */
	AccessibleObject* objectById (LONG id) const;
	/** Screen pixels of a rectangle of the frame's units, and back. */
	RECT screenRectOf (const CRect& units) const;
	CPoint unitsFromScreen (LONG x, LONG y) const;

private:
	void disconnect (AccessibleObject* object);

	Win32Frame& owner;
	std::map<AccessibleElement, AccessibleObject*> objects;
	std::map<LONG, AccessibleObject*> byId;
	// Events name elements by negative ids, as child ids 1..n are the children.
	LONG nextId{-1};
};

} // namespace Win32
} // namespace VSTGUI
