//------------------------------------------------------------------------
// The root of a view tree: owns the platform window (if any), dispatches
// its events, keeps focus and mouse capture, and collects what needs a
// redraw.
//------------------------------------------------------------------------
#pragma once

#include "cviewcontainer.h"
#include "platform/iplatformframe.h"

namespace VSTGUI
{

/** What a frame tells the editor that owns it. */
class VSTGUIEditorInterface
{
public:
	virtual ~VSTGUIEditorInterface () = default;
	virtual void beginEdit (int32_t /*index*/) {}
	virtual void endEdit (int32_t /*index*/) {}
	virtual CFrame* getFrame () const = 0;
	/** The window moved to a screen of another scale; true when the editor
	    took care of it (it resizes the whole view). */
	virtual bool onSystemScaleFactorChanged (double /*newScaleFactor*/) { return false; }
	/** The window that embeds the frame's window gave it another size (pixels);
	    true when the editor took care of it. */
	virtual bool onWindowResized (int /*width*/, int /*height*/) { return false; }
};

class CFrame : public CViewContainer, public IPlatformFrameCallback
{
public:
	CFrame (const CRect& size, VSTGUIEditorInterface* editor);

	/** Opens a window in parent; with no parent the frame is headless: views are
	    attached and drawn on demand, and redraw requests are collected. */
	bool open (void* parent, PlatformType parentType = PlatformType::kDefaultNative,
	           IPlatformFrameConfig* config = nullptr);
	/** Deletes the views, closes the window and releases the frame. */
	void close ();
	bool isOpen () const { return opened; }

	VSTGUIEditorInterface* getEditor () const { return editor; }
	IPlatformFrame* getPlatformFrame () const { return platformFrame; }

	/** Pixels per unit of the window (content scale). */
	double getScaleFactor () const { return scaleFactor; }
	void setScaleFactor (double factor);
	/** The frame's window covers width x height pixels, the frame itself at
	    left, top in it, the frame's background colour around it. */
	void setWindowLayout (int width, int height, int left, int top);

	void setFocusView (CView* view);
	CView* getFocusView () const { return focusView; }
	/** Tab and Shift+Tab: the focus moves to the next (previous) view that
	    takes the keyboard, in the order of the view tree, round at the ends.
	    From no focus it goes on from the view that had it last. */
	bool advanceNextFocusView (CView* oldFocus, bool reverse = false);

	/** A ring around the focused control, drawn over the views. */
	void setFocusDrawingEnabled (bool state);
	bool focusDrawingEnabled () const { return focusDrawing; }
	void setFocusColor (const CColor& color) { focusColor = color; }
	const CColor& getFocusColor () const { return focusColor; }
	void setFocusWidth (CCoord width) { focusWidth = width; }
	CCoord getFocusWidth () const { return focusWidth; }
	/** Called by a view that leaves the tree. */
	void onViewRemoved (CView* view);
	/** Passes a change that assistive technology reads on to the window. */
	void onAccessibleEvent (CView* view, int32_t part, AccessibleEvent event);
	/** The whole panel: named by the "accessible-name" of its top view. */
	bool getAccessibleInfo (int32_t part, AccessibleInfo& info) override;

	void invalidRect (const CRect& rect) override;
	/** Headless: the rectangles asked to be redrawn since the last call. */
	std::vector<CRect> takeInvalidRects ();
	/** Draws the whole frame, or only updateRect, into context. */
	void drawFrame (CDrawContext* context);

	//--- IPlatformFrameCallback
	void platformDrawRect (CDrawContext* context, const CRect& rect) override;
	CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseCancel () override;
	bool platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                           const CButtonState& buttons) override;
	bool platformOnKeyDown (VstKeyCode& keyCode) override;
	bool platformOnKeyUp (VstKeyCode& keyCode) override;
	void platformOnActivate (bool state) override;
	void platformScaleFactorChanged (double newScaleFactor) override;
	void platformOnWindowResized (int width, int height) override;
	CFrame* platformGetFrame () override { return this; }

	bool attached (CView* parent) override;

protected:
	~CFrame () noexcept override;

private:
	VSTGUIEditorInterface* editor;
	SharedPointer<IPlatformFrame> platformFrame;
	CRect focusRingRect (CView* view) const;
	void invalidFocusRing (CView* view);

	CView* focusView{nullptr};
	// The view that had the focus before it went to none (Return in a value
	// field): Tab goes on from there.
	CView* lastFocusView{nullptr};
	bool focusDrawing{false};
	CColor focusColor{100, 170, 255, 200};
	CCoord focusWidth{2.};
	std::vector<CRect> invalidRects;
	double scaleFactor{1.};
	// The window around the frame, in pixels; empty while it is the frame's own size.
	int windowWidth{0}, windowHeight{0}, windowLeft{0}, windowTop{0};
	bool opened{false};
	bool closing{false};
	bool inMouseDown{false};
};

} // namespace VSTGUI
