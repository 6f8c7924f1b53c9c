/*
 * A coordinate pair with offset, sum, difference and exact comparison. offset changes the point
 * itself and returns it for chaining, while + and - leave both operands alone and return a new
 * point.
 */
#pragma once

#include "vstguibase.h"

namespace VSTGUI
{

struct CPoint
{
	constexpr CPoint () = default;
	constexpr CPoint (CCoord x, CCoord y) : x (x), y (y) {}

	CPoint& offset (CCoord dx, CCoord dy)
	{
		x += dx;
		y += dy;
		return *this;
	}
	CPoint& offset (const CPoint& p) { return offset (p.x, p.y); }
	CPoint operator+ (const CPoint& p) const { return {x + p.x, y + p.y}; }
	CPoint operator- (const CPoint& p) const { return {x - p.x, y - p.y}; }
	bool operator== (const CPoint& p) const { return x == p.x && y == p.y; }
	bool operator!= (const CPoint& p) const { return !(*this == p); }

	CCoord x{0.};
	CCoord y{0.};
};

} // namespace VSTGUI
