/*
 * A rectangle stored as four edges, so width and height are derived on each call and setting a
 * size moves only the right or bottom edge. The modifying methods work in place and return the
 * rectangle for chaining. Edges may cross; isEmpty counts crossed or touching edges as empty, and
 * unite relies on that.
 */
#pragma once

#include "cpoint.h"
#include <algorithm>
#include <cmath>

namespace VSTGUI
{

struct CRect
{
	constexpr CRect () = default;
	constexpr CRect (CCoord l, CCoord t, CCoord r, CCoord b) : left (l), top (t), right (r), bottom (b) {}
	CRect (const CPoint& origin, const CPoint& size)
	    : left (origin.x), top (origin.y), right (origin.x + size.x), bottom (origin.y + size.y)
	{
	}

	CCoord getWidth () const { return right - left; }
	CCoord getHeight () const { return bottom - top; }
	CRect& setWidth (CCoord w)
	{
		right = left + w;
		return *this;
	}
	CRect& setHeight (CCoord h)
	{
		bottom = top + h;
		return *this;
	}
	CPoint getTopLeft () const { return {left, top}; }
	CPoint getBottomRight () const { return {right, bottom}; }
	CPoint getSize () const { return {getWidth (), getHeight ()}; }
	CPoint getCenter () const { return {left + getWidth () / 2., top + getHeight () / 2.}; }
	CRect& setTopLeft (const CPoint& p)
	{
		// Taken before left and top change, because getSize derives the size from those edges.
		const CPoint size = getSize ();
		left = p.x;
		top = p.y;
		right = left + size.x;
		bottom = top + size.y;
		return *this;
	}
	CRect& setSize (const CPoint& s)
	{
		right = left + s.x;
		bottom = top + s.y;
		return *this;
	}

	CRect& offset (CCoord dx, CCoord dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	CRect& offset (const CPoint& p) { return offset (p.x, p.y); }
	CRect& inset (CCoord dx, CCoord dy)
	{
		// Both sides move, so the width shrinks by twice dx: 0..10 with dx 2 becomes 2..8.
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
		return *this;
	}
	CRect& extend (CCoord dx, CCoord dy) { return inset (-dx, -dy); }

	/** Half open: the right and bottom edges lie outside. */
	bool pointInside (const CPoint& p) const
	{
		return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
	}
	bool isEmpty () const { return right <= left || bottom <= top; }
	bool rectOverlap (const CRect& r) const
	{
		// Strict comparisons: rectangles that only share an edge, such as 0..10 and 10..20, do not
		// overlap.
		return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
	}
	/** Intersection with r (empty when they do not overlap). */
	CRect& bound (const CRect& r)
	{
		left = std::max (left, r.left);
		top = std::max (top, r.top);
		// The outer max keeps right from falling below the new left: 0..10 bound to 20..30 gives
		// 20..20, which is empty but not inverted.
		right = std::max (left, std::min (right, r.right));
		bottom = std::max (top, std::min (bottom, r.bottom));
		return *this;
	}
	CRect& unite (const CRect& r)
	{
		// An empty rectangle adds nothing, so its position does not stretch the result.
		if (isEmpty ())
			return *this = r;
		if (r.isEmpty ())
			return *this;
		left = std::min (left, r.left);
		top = std::min (top, r.top);
		right = std::max (right, r.right);
		bottom = std::max (bottom, r.bottom);
		return *this;
	}
	/** Grows the rectangle outwards to whole units. */
	CRect& makeIntegral ()
	{
		left = std::floor (left);
		top = std::floor (top);
		right = std::ceil (right);
		bottom = std::ceil (bottom);
		return *this;
	}
	bool operator== (const CRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!= (const CRect& r) const { return !(*this == r); }

	CCoord left{0.};
	CCoord top{0.};
	CCoord right{0.};
	CCoord bottom{0.};
};

} // namespace VSTGUI
