/*
 * Keeps the drawing state that back ends read, and the transform arithmetic behind it. The clip is
 * stored in surface units, so it is converted on the way in and out while transforms come and go.
 * Changes to clip or transform end in stateChanged, so that a back end can follow.
 */
#include "cdrawcontext.h"

namespace VSTGUI
{

CGraphicsTransform CGraphicsTransform::inverse () const
{
	const double det = m11 * m22 - m12 * m21;
	// A transform that flattens the plane has no inverse; the identity is returned instead of
	// dividing by zero.
	if (det == 0.)
		return {};
	CGraphicsTransform inv{m22 / det, -m12 / det, -m21 / det, m11 / det, 0., 0.};
	// The offset is undone after the scaling: x' = 2x + 10 gives m11 = 0.5 and dx = -5, so 30 maps
	// back to 10.
	inv.dx = -(inv.m11 * dx + inv.m12 * dy);
	inv.dy = -(inv.m21 * dx + inv.m22 * dy);
	return inv;
}

CRect CGraphicsTransform::transform (const CRect& r) const
{
	// All four corners are needed, since a rotation can make any of them the outermost.
	const CPoint corners[4] = {transform (CPoint (r.left, r.top)), transform (CPoint (r.right, r.top)),
	                           transform (CPoint (r.left, r.bottom)), transform (CPoint (r.right, r.bottom))};
	CRect out (corners[0].x, corners[0].y, corners[0].x, corners[0].y);
	for (const auto& p : corners)
	{
		out.left = std::min (out.left, p.x);
		out.top = std::min (out.top, p.y);
		out.right = std::max (out.right, p.x);
		out.bottom = std::max (out.bottom, p.y);
	}
	return out;
}

CDrawContext::CDrawContext (const CRect& surfaceRect, double scaleFactor)
    : surfaceRect (surfaceRect), scaleFactor (scaleFactor)
{
	current.clip = surfaceRect;
	current.font = *getSystemFont ();
}

void CDrawContext::setFont (const CFontRef font, const CCoord& size, const int32_t& style)
{
	if (!font)
		return;
	current.font = *font;
	if (size > 0)
		current.font.setSize (size);
	if (style >= 0)
		current.font.setStyle (style);
}

void CDrawContext::setClipRect (const CRect& clip)
{
	CRect r = current.transform.transform (clip);
	r.bound (current.clip);
	current.clip = r;
	stateChanged ();
}

CRect CDrawContext::getClipRect () const
{
	return current.transform.inverse ().transform (current.clip);
}

void CDrawContext::resetClipRect ()
{
	current.clip = surfaceRect;
	stateChanged ();
}

void CDrawContext::pushTransform (const CGraphicsTransform& t)
{
	transforms.push_back (current.transform);
	// The new transform applies first and the older ones after it, so nested views work in their
	// own coordinates.
	current.transform = current.transform * t;
	stateChanged ();
}

void CDrawContext::popTransform ()
{
	if (transforms.empty ())
		return;
	current.transform = transforms.back ();
	transforms.pop_back ();
	stateChanged ();
}

void CDrawContext::saveGlobalState ()
{
	// This stack is separate from the one for transforms, so pushes made after a save must be
	// popped before its restore.
	saved.push_back (current);
}

void CDrawContext::restoreGlobalState ()
{
	if (saved.empty ())
		return;
	current = saved.back ();
	saved.pop_back ();
	stateChanged ();
}

} // namespace VSTGUI
