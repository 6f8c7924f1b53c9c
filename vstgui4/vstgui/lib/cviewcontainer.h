//------------------------------------------------------------------------
// A view holding child views; children's rectangles are relative to the
// container's top left corner.
//------------------------------------------------------------------------
#pragma once

#include "cview.h"

namespace VSTGUI
{

class CViewContainer : public CView
{
public:
	explicit CViewContainer (const CRect& size);
	~CViewContainer () noexcept override;

	/** Takes over one reference of view. */
	virtual bool addView (CView* view);
	virtual bool removeView (CView* view, bool withForget = true);
	virtual bool removeAll (bool withForget = true);
	uint32_t getNbViews () const { return static_cast<uint32_t> (children.size ()); }
	CView* getView (uint32_t index) const { return index < children.size () ? children[index] : nullptr; }
	/** The deepest visible view under where (this container's parent coordinates). */
	CView* getViewAt (const CPoint& where, bool deep = true) const;
	template <class F> void forEachChild (F f) const
	{
		auto copy = children;
		for (auto* c : copy)
			f (c);
	}

	void setBackgroundColor (const CColor& color);
	const CColor& getBackgroundColor () const { return backgroundColor; }

	void drawRect (CDrawContext* context, const CRect& updateRect) override;
	/** Draws the background (colour, bitmap) in local coordinates. */
	virtual void drawBackgroundRect (CDrawContext* context, const CRect& rect);
	void invalidRect (const CRect& rect) override;

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseCancel () override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;

	bool attached (CView* parent) override;
	bool removed (CView* parent) override;
	void beforeDelete () override;

	/** A group where the container has a name (its "accessible-name", or a
	    heading label before its other elements); else only its children are
	    read. The frame's top view is the panel itself, never a group. */
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override;

protected:
	std::vector<CView*> children;
	CView* mouseDownView{nullptr};

private:
	CColor backgroundColor{kTransparentCColor};
};

/** Calls f with view and then, depth first, with every view below it. */
template <class F> void forEachView (CView* view, F f)
{
	f (view);
	if (auto* container = dynamic_cast<CViewContainer*> (view))
		container->forEachChild ([&] (CView* child) { forEachView (child, f); });
}

} // namespace VSTGUI
