//------------------------------------------------------------------------
// The base of every view: a rectangle in its parent's coordinates that
// draws itself and answers mouse and keyboard.
//------------------------------------------------------------------------
#pragma once

#include "caccessibility.h"
#include "cbitmap.h"
#include "cbuttonstate.h"
#include "ccolor.h"
#include "crect.h"
#include "iviewlistener.h"
#include "vstkeycode.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace VSTGUI
{

class CDrawContext;
class CFrame;
class CViewContainer;

using CViewAttributeID = uint32_t;
/** The IController that a UI description attached to a view; deleted with the view. */
constexpr CViewAttributeID kCViewControllerAttribute = 0x69637472; // 'ictr'

class CView : public CBaseObject
{
public:
	explicit CView (const CRect& size);
	/** A copy takes the look and place, not the tree, the listeners or the attributes. */
	CView (const CView& other);
	CView& operator= (const CView&) = delete;
	~CView () noexcept override;

	//--- drawing
	virtual void draw (CDrawContext* context);
	/** Draws the part of the view inside updateRect (parent coordinates). */
	virtual void drawRect (CDrawContext* context, const CRect& updateRect);
	virtual bool isDirty () const { return dirty; }
	virtual void setDirty (bool state = true) { dirty = state; }
	/** Asks for a redraw of the whole view. */
	void invalid () { invalidRect (size); }
	/** Asks for a redraw of rect (parent coordinates). */
	virtual void invalidRect (const CRect& rect);
	void setBackground (CBitmap* bitmap);
	CBitmap* getBackground () const { return background; }
	void setTransparency (bool state) { transparent = state; }
	bool getTransparency () const { return transparent; }
	void setAlphaValue (float alpha);
	float getAlphaValue () const { return alphaValue; }

	//--- mouse and keyboard; points are in the parent's coordinates
	virtual CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseCancel ();
	virtual bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                      const CButtonState& buttons);
	/** Returns 1 when the key was used, -1 otherwise. */
	virtual int32_t onKeyDown (VstKeyCode& keyCode);
	virtual int32_t onKeyUp (VstKeyCode& keyCode);
	void setMouseEnabled (bool state) { mouseEnabled = state; }
	bool getMouseEnabled () const { return mouseEnabled; }
	void setWantsFocus (bool state) { wantsFocus = state; }
	bool getWantsFocus () const { return wantsFocus; }
	virtual void takeFocus ();
	virtual void looseFocus ();

	//--- size and place
	const CRect& getViewSize () const { return size; }
	virtual void setViewSize (const CRect& rect, bool invalid = true);
	CCoord getWidth () const { return size.getWidth (); }
	CCoord getHeight () const { return size.getHeight (); }
	const CRect& getMouseableArea () const { return mouseableArea; }
	void setMouseableArea (const CRect& rect) { mouseableArea = rect; }
	void setVisible (bool state);
	bool isVisible () const { return visible; }
	/** Converts a point from this view's parent coordinates to frame coordinates. */
	CPoint& localToFrame (CPoint& point) const;
	CPoint& frameToLocal (CPoint& point) const;

	//--- the tree
	virtual bool attached (CView* parent);
	virtual bool removed (CView* parent);
	bool isAttached () const { return parentView != nullptr; }
	CView* getParentView () const { return parentView; }
	CFrame* getFrame () const { return parentFrame; }

	//--- listeners and attributes
	void registerViewListener (IViewListener* listener);
	void unregisterViewListener (IViewListener* listener);

	template <class T> bool setAttribute (CViewAttributeID id, const T& value)
	{
		auto& bytes = attributes[id];
		bytes.resize (sizeof (T));
		std::memcpy (bytes.data (), &value, sizeof (T));
		return true;
	}
	template <class T> bool getAttribute (CViewAttributeID id, T& value) const
	{
		auto it = attributes.find (id);
		if (it == attributes.end () || it->second.size () != sizeof (T))
			return false;
		std::memcpy (&value, it->second.data (), sizeof (T));
		return true;
	}
	bool removeAttribute (CViewAttributeID id) { return attributes.erase (id) > 0; }

	/** Tells the view listeners, then deletes the controller the view owns. */
	void beforeDelete () override;

	//--- assistive technology (caccessibility.h); part 0 is the view itself
	/** Describes the view or one of its parts; false when it is no element
	    (a plain view: only the elements inside it are read). */
	virtual bool getAccessibleInfo (int32_t part, AccessibleInfo& info);
	/** The parts directly below a part (0: the view), in reading order. */
	virtual void getAccessibleParts (int32_t /*part*/, std::vector<int32_t>& /*parts*/) {}
	/** Does what a client asks of the view or a part; false when it cannot. */
	virtual bool doAccessibleAction (int32_t part, AccessibleAction action, const std::string& text);
	/** The part the keyboard is on while the view has the focus. */
	virtual int32_t getAccessibleFocusPart () const { return 0; }
	/** The name assistive technology reads (from the UI description's
	    "accessible-name", or the editor binding's parameter title). */
	void setAccessibleName (const std::string& name) { accessibleName = name; }
	const std::string& getAccessibleName () const { return accessibleName; }
	/** Tells the frame's window that something assistive technology reads changed. */
	void accessibleChanged (AccessibleEvent event, int32_t part = 0);

protected:
	template <class F> void forEachViewListener (F f)
	{
		auto copy = viewListeners;
		for (auto* l : copy)
			if (std::find (viewListeners.begin (), viewListeners.end (), l) != viewListeners.end ())
				f (l);
	}

	CRect size;
	CRect mouseableArea;
	CView* parentView{nullptr};
	CFrame* parentFrame{nullptr};

private:
	SharedPointer<CBitmap> background;
	std::vector<IViewListener*> viewListeners;
	std::map<CViewAttributeID, std::vector<uint8_t>> attributes;
	std::string accessibleName;
	float alphaValue{1.f};
	bool dirty{false};
	bool visible{true};
	bool mouseEnabled{true};
	bool transparent{false};
	bool wantsFocus{false};
};

} // namespace VSTGUI
