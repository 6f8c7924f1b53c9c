//------------------------------------------------------------------------
// A path of lines, curves, arcs and rectangles that a draw context fills or
// strokes; and colour gradients.
//------------------------------------------------------------------------
#pragma once

#include "ccolor.h"
#include "crect.h"
#include <vector>

namespace VSTGUI
{

// Records what is added, in order, without checking it or computing any geometry; code that draws
// the path reads the list through getElements.
class CGraphicsPath : public CBaseObject
{
public:
	// One step of the path. The type decides which fields count: p1 for a move or a line, p1 to p3
	// for a curve, rect for the shapes and the arc, with the angles or the radius beside it. The
	// rest keep their defaults.
	struct Element
	{
		enum Type
		{
			kMoveTo,
			kLineTo,
			kBezierCurveTo,
			kArc,
			kRect,
			kEllipse,
			kRoundRect,
			kCloseSubpath
		};
		Type type;
		CPoint p1{};
		CPoint p2{};
		CPoint p3{};
		CRect rect{};
		/** Arc: start and end angle in degrees, clockwise from the positive x axis; round rect: radius. */
		double startAngle{0.};
		double endAngle{0.};
		bool clockwise{true};
		double radius{0.};
	};

	void beginSubpath (const CPoint& p) { elements.push_back ({Element::kMoveTo, p}); }
	void addLine (const CPoint& p) { elements.push_back ({Element::kLineTo, p}); }
	void addBezierCurve (const CPoint& c1, const CPoint& c2, const CPoint& end)
	{
		// The end point lands in p3 here, whereas a line keeps its end in p1.
		elements.push_back ({Element::kBezierCurveTo, c1, c2, end});
	}
	void addArc (const CRect& r, double startAngle, double endAngle, bool clockwise)
	{
		Element e{Element::kArc};
		e.rect = r;
		e.startAngle = startAngle;
		e.endAngle = endAngle;
		e.clockwise = clockwise;
		elements.push_back (e);
	}
	void addRect (const CRect& r)
	{
		Element e{Element::kRect};
		e.rect = r;
		elements.push_back (e);
	}
	void addEllipse (const CRect& r)
	{
		Element e{Element::kEllipse};
		e.rect = r;
		elements.push_back (e);
	}
	void addRoundRect (const CRect& r, double radius)
	{
		Element e{Element::kRoundRect};
		e.rect = r;
		e.radius = radius;
		elements.push_back (e);
	}
	// Closing is an element of its own and carries no point.
	void closeSubpath () { elements.push_back ({Element::kCloseSubpath}); }
	const std::vector<Element>& getElements () const { return elements; }
	// A lone beginSubpath already makes the path non-empty, although it outlines nothing.
	bool empty () const { return elements.empty (); }

private:
	std::vector<Element> elements;
};

// Colour stops in the order given: neither the constructor nor addColorStop sorts them or checks
// their positions.
class CGradient : public CBaseObject
{
public:
	struct ColorStop
	{
		double start;
		CColor color;
	};
	CGradient () = default;
	CGradient (std::vector<ColorStop> stops) : stops (std::move (stops)) {}
	void addColorStop (double start, const CColor& c) { stops.push_back ({start, c}); }
	const std::vector<ColorStop>& getColorStops () const { return stops; }

private:
	std::vector<ColorStop> stops;
};

} // namespace VSTGUI
