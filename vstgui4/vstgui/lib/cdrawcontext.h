//------------------------------------------------------------------------
// The drawing interface every view draws through. A back end (cairo on
// Linux, GDI+ on Windows) implements the primitives; the state (colours,
// line width, font, alpha) lives here so that all back ends share it.
//------------------------------------------------------------------------
#pragma once

#include "ccolor.h"
#include "cfont.h"
#include "cgraphicspath.h"
#include "crect.h"
#include <vector>

namespace VSTGUI
{

class CBitmap;

enum CDrawStyle
{
	kDrawStroked = 0,
	kDrawFilled,
	kDrawFilledAndStroked
};

enum CHoriTxtAlign
{
	kLeftText = 0,
	kCenterText,
	kRightText
};

/** An affine transform: x' = m11 x + m12 y + dx, y' = m21 x + m22 y + dy. */
struct CGraphicsTransform
{
	double m11{1.}, m12{0.}, m21{0.}, m22{1.}, dx{0.}, dy{0.};

	static CGraphicsTransform translate (double x, double y) { return {1., 0., 0., 1., x, y}; }
	static CGraphicsTransform scale (double sx, double sy) { return {sx, 0., 0., sy, 0., 0.}; }
	CPoint transform (const CPoint& p) const
	{
		return {m11 * p.x + m12 * p.y + dx, m21 * p.x + m22 * p.y + dy};
	}
	/** This transform applied after t. */
	CGraphicsTransform operator* (const CGraphicsTransform& t) const
	{
		return {m11 * t.m11 + m12 * t.m21, m11 * t.m12 + m12 * t.m22,    m21 * t.m11 + m22 * t.m21,
		        m21 * t.m12 + m22 * t.m22, m11 * t.dx + m12 * t.dy + dx, m21 * t.dx + m22 * t.dy + dy};
	}
	CGraphicsTransform inverse () const;
	/** Bounding box of the transformed rectangle. */
	CRect transform (const CRect& r) const;
};

class CDrawContext : public CBaseObject
{
public:
	enum PathDrawMode
	{
		kPathFilled,
		kPathFilledEvenOdd,
		kPathStroked
	};

	/** RAII: a transform for the lifetime of the object. */
	class Transform
	{
	public:
		Transform (CDrawContext& c, const CGraphicsTransform& t) : context (c) { context.pushTransform (t); }
		~Transform () { context.popTransform (); }

	private:
		CDrawContext& context;
	};

	//--- state (kept here, read by the back ends)
	void setFillColor (const CColor& c) { current.fillColor = c; }
	const CColor& getFillColor () const { return current.fillColor; }
	void setFrameColor (const CColor& c) { current.frameColor = c; }
	const CColor& getFrameColor () const { return current.frameColor; }
	void setFontColor (const CColor& c) { current.fontColor = c; }
	const CColor& getFontColor () const { return current.fontColor; }
	void setLineWidth (CCoord w) { current.lineWidth = w; }
	CCoord getLineWidth () const { return current.lineWidth; }
	void setFont (const CFontRef font, const CCoord& size = 0, const int32_t& style = -1);
	const CFontDesc& getFont () const { return current.font; }
	void setGlobalAlpha (float a) { current.globalAlpha = a; }
	float getGlobalAlpha () const { return current.globalAlpha; }

	/** Clip in the current user coordinates, intersected with the clip in force. */
	void setClipRect (const CRect& clip);
	/** The clip in force, in the current user coordinates. */
	CRect getClipRect () const;
	void resetClipRect ();

	void pushTransform (const CGraphicsTransform& t);
	void popTransform ();
	const CGraphicsTransform& getCurrentTransform () const { return current.transform; }

	/** Saves colours, line width, font, alpha, clip and transform. */
	void saveGlobalState ();
	void restoreGlobalState ();

	/** Device pixels per unit (2 on a HiDPI screen). */
	double getScaleFactor () const { return scaleFactor; }
	/** The whole surface, in units. */
	const CRect& getSurfaceRect () const { return surfaceRect; }

	//--- drawing, implemented by the back end
	virtual void drawLine (const CPoint& start, const CPoint& end) = 0;
	virtual void drawRect (const CRect& rect, const CDrawStyle style = kDrawStroked) = 0;
	virtual void drawEllipse (const CRect& rect, const CDrawStyle style = kDrawStroked) = 0;
	virtual void drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode = kPathFilled) = 0;
	virtual void fillLinearGradient (CGraphicsPath* path, const CGradient& gradient, const CPoint& start,
	                                 const CPoint& end) = 0;
	virtual void clearRect (const CRect& rect) = 0;
	virtual void drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint (0, 0),
	                         float alpha = 1.f) = 0;
	/** One line of text, vertically centred in rect, in the current font and font colour. */
	virtual void drawString (UTF8StringPtr string, const CRect& rect,
	                         const CHoriTxtAlign hAlign = kCenterText, bool antialias = true) = 0;
	virtual CCoord getStringWidth (UTF8StringPtr string) = 0;
	/** Makes everything drawn so far visible (window surfaces). */
	virtual void flush () {}

	CGraphicsPath* createGraphicsPath () { return new CGraphicsPath; }

protected:
	CDrawContext (const CRect& surfaceRect, double scaleFactor);

	/** The back end applies the state's clip and transform before drawing. */
	struct State
	{
		CColor fillColor{kWhiteCColor};
		CColor frameColor{kBlackCColor};
		CColor fontColor{kBlackCColor};
		CCoord lineWidth{1.};
		CFontDesc font;
		float globalAlpha{1.f};
		/** The clip in surface units (before the transform). */
		CRect clip;
		CGraphicsTransform transform;
	};
	const State& getState () const { return current; }
	/** Tells the back end that the clip or the transform changed. */
	virtual void stateChanged () {}

private:
	State current;
	std::vector<State> saved;
	std::vector<CGraphicsTransform> transforms;
	CRect surfaceRect;
	double scaleFactor;
};

/** A draw context on an image in memory: headless rendering and double buffering. */
class COffscreenContext : public CDrawContext
{
public:
	/** Premultiplied ARGB, 32 bits a pixel, row by row, stride = width. */
	struct Pixels
	{
		int width{0};
		int height{0};
		std::vector<uint32_t> argb;
	};
	virtual Pixels readPixels () = 0;
	virtual bool writePNG (const UTF8String& path) = 0;

protected:
	using CDrawContext::CDrawContext;
};

} // namespace VSTGUI
