/*
 * Draws the decay time over frequency as a filled curve, with the input low-pass response behind
 * it, and gives the main figures as text for assistive software. The constructor reads four
 * parameters into a DecayModel and samples it into two curves. A ParameterWatcher then calls
 * parametersChanged, which rebuilds model and curves when a value differs and asks for a redraw.
 * Drawing and the accessible text work from that cached state and read no parameters themselves.
 * The watcher's callback holds a bare this, so watching has to end before the view does.
 */
#include "decaydisplay.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace NQ
{

using namespace VSTGUI;

namespace
{
// Sampling and drawing both run over this count, 159 steps from the lowest to the highest
// frequency.
constexpr int kCurvePoints = 160;
// Plot margins inside the view: room for the title row and the axis labels.
constexpr CCoord kLeft = 34., kRight = 10., kTop = 24., kBottom = 18.;

// Picks the top of the time scale: the first listed step that holds the value, beyond 20 s the
// next multiple of ten. So 2.53 gives 3 and 25.3 gives 30. The result is at least 1, which keeps
// the division by it in draw valid even for a decay of 0.
double niceCeiling (double seconds)
{
	for (double step : {1., 2., 3., 4., 5., 6., 8., 10., 12., 16., 20.})
		if (seconds <= step)
			return step;
	return std::ceil (seconds / 10.) * 10.;
}
} // namespace

// The initializers build on each other: readSettings needs controller, and current is built from
// shown. Members are initialized in the order of their declaration, so the class must keep
// declaring them in that order.
DecayDisplay::DecayDisplay (const CRect& size, Steinberg::Vst::EditController* controller,
                            const Colors& colors, CFontRef axisFont, CFontRef titleFont)
    : CView (size), controller (controller), colors (colors), axisFont (axisFont), titleFont (titleFont),
      shown (readSettings ()), current (shown)
{
	// The curves are filled before watching starts, so neither a callback nor a first draw meets
	// empty vectors.
	computeCurves ();
	watcher = Steinberg::owned (new ParameterWatcher (
	    controller, {std::begin (kFollowed), std::end (kFollowed)}, [this] { parametersChanged (); }));
}

DecayDisplay::~DecayDisplay () noexcept
{
	// Covers a view destroyed without having been removed; after removed there is nothing left to
	// stop.
	unwatch ();
}

// May be called repeatedly: the first call stops and drops the watcher, later ones find it null.
void DecayDisplay::unwatch ()
{
	if (watcher)
		watcher->stop ();
	watcher = nullptr;
}

bool DecayDisplay::removed (CView* parent)
{
	unwatch ();
	return CView::removed (parent);
}

void DecayDisplay::computeCurves ()
{
	// Once per change of the settings, not per redraw.
	const double logLow = std::log10 (DecayModel::kLowHz), logHigh = std::log10 (DecayModel::kHighHz);
	decayCurve.resize (kCurvePoints);
	inputCurve.resize (kCurvePoints);
	for (int i = 0; i < kCurvePoints; ++i)
	{
		// Equal steps in the logarithm, so point i lies at an even distance along the log axis and
		// draw can place it by index alone. Index 0 gives 50 Hz, index 159 gives 20 kHz.
		const double hz = std::pow (10., logLow + (logHigh - logLow) * i / (kCurvePoints - 1));
		decayCurve[static_cast<size_t> (i)] = current.t60At (hz);
		inputCurve[static_cast<size_t> (i)] = current.inputGainAt (hz);
	}
	// Computed on its own because no sample falls on 1 kHz: that lies midway between indices 79
	// and 80.
	decayAt1k = current.t60At (1000.);
}

DecayModel::Settings DecayDisplay::readSettings () const
{
	DecayModel::Settings s;
	if (!controller)
		return s;
	// These ids must match kFollowed, or a change to one of them would not reach the display. The
	// sample rate is not read and keeps the default of Settings.
	s.rvbTime = controller->getParamNormalized (4);
	s.size = controller->getParamNormalized (5);
	s.hfDamp = controller->getParamNormalized (7);
	s.lpCut = controller->getParamNormalized (8);
	return s;
}

void DecayDisplay::parametersChanged ()
{
	const DecayModel::Settings s = readSettings ();
	// An exact comparison is enough: unchanged parameters give back the same doubles, and then
	// neither the curves nor the screen need work.
	if (s.rvbTime == shown.rvbTime && s.size == shown.size && s.hfDamp == shown.hfDamp &&
	    s.lpCut == shown.lpCut)
		return;
	shown = s;
	current = DecayModel (s);
	computeCurves ();
	invalid ();
	accessibleChanged (AccessibleEvent::kDescription);
}

bool DecayDisplay::getAccessibleInfo (int32_t part, AccessibleInfo& info)
{
	// The picture is a single accessible element, part 0.
	if (part != 0)
		return false;
	info.role = AccessibleRole::kImage;
	info.name = "Decay time";
	// The figure the display states, then the ends of the octave bands a
	// reverb is judged by.
	char text[96];
	std::snprintf (text, sizeof (text), "%.2f s at 1 kHz, %.2f s at 125 Hz, %.2f s at 8 kHz", decayAt1k,
	               current.t60At (125.), current.t60At (8000.));
	info.description = text;
	info.state |= AccessibleState::kReadOnly;
	return true;
}

void DecayDisplay::draw (CDrawContext* context)
{
	const CRect plot (size.left + kLeft, size.top + kTop, size.right - kRight, size.bottom - kBottom);
	const double logLow = std::log10 (DecayModel::kLowHz), logHigh = std::log10 (DecayModel::kHighHz);
	const auto xOf = [&] (double hz)
	{ return plot.left + (std::log10 (hz) - logLow) / (logHigh - logLow) * plot.getWidth (); };

	const std::vector<double>& t = decayCurve;
	const double longest = *std::max_element (t.begin (), t.end ());
	// A tenth of headroom keeps the peak below the top edge: a longest decay of 2.3 s asks for
	// 2.53 and gets a 3 s scale.
	const double top = niceCeiling (longest * 1.1);
	const auto yOf = [&] (double seconds) { return plot.bottom - seconds / top * plot.getHeight (); };

	// Grid: decades and the time scale's half and top.
	context->setLineWidth (1.);
	context->setFrameColor (colors.grid);
	context->setFont (axisFont);
	context->setFontColor (colors.text);
	const std::pair<double, const char*> decades[] = {{100., "100"}, {1000., "1k"}, {10000., "10k"}};
	for (const auto& [hz, label] : decades)
	{
		// The half unit centres a line of width 1 on a pixel rather than across two.
		const CCoord x = std::round (xOf (hz)) + 0.5;
		context->drawLine (CPoint (x, plot.top), CPoint (x, plot.bottom));
		context->drawString (label, CRect (x - 20, plot.bottom + 2, x + 20, size.bottom), kCenterText);
	}
	for (double share : {0.5, 1.})
	{
		const CCoord y = std::round (yOf (top * share)) + 0.5;
		context->drawLine (CPoint (plot.left, y), CPoint (plot.right, y));
		char label[16];
		// With a 3 s scale the labels read 1.5 s and 3 s.
		std::snprintf (label, sizeof (label), "%g s", top * share);
		context->drawString (label, CRect (size.left, y - 8, plot.left - 4, y + 8), kRightText);
	}
	context->drawLine (CPoint (plot.left, plot.bottom - 0.5), CPoint (plot.right, plot.bottom - 0.5));

	// The input low-pass, scaled to the plot's height: what reaches the hall.
	auto input = owned (new CGraphicsPath);
	for (int i = 0; i < kCurvePoints; ++i)
	{
		// A gain of 1 reaches the top edge whatever the time scale is, so this curve is not read
		// against the seconds.
		const CPoint p (plot.left + plot.getWidth () * i / (kCurvePoints - 1),
		                plot.bottom - inputCurve[static_cast<size_t> (i)] * plot.getHeight ());
		if (i == 0)
			input->beginSubpath (p);
		else
			input->addLine (p);
	}
	context->setLineWidth (1.5);
	context->setFrameColor (colors.input);
	context->drawGraphicsPath (input, CDrawContext::kPathStroked);

	// The decay time, filled beneath.
	auto curve = owned (new CGraphicsPath);
	// A path of its own, closed along the bottom edge; stroking it would also outline the sides
	// and the base.
	auto fill = owned (new CGraphicsPath);
	fill->beginSubpath (CPoint (plot.left, plot.bottom));
	for (int i = 0; i < kCurvePoints; ++i)
	{
		const CPoint p (plot.left + plot.getWidth () * i / (kCurvePoints - 1),
		                yOf (t[static_cast<size_t> (i)]));
		if (i == 0)
			curve->beginSubpath (p);
		else
			curve->addLine (p);
		fill->addLine (p);
	}
	fill->addLine (CPoint (plot.right, plot.bottom));
	fill->closeSubpath ();
	CColor under = colors.curve;
	under.alpha = 48;
	context->setFillColor (under);
	context->drawGraphicsPath (fill, CDrawContext::kPathFilled);
	context->setLineWidth (2.);
	context->setFrameColor (colors.curve);
	context->drawGraphicsPath (curve, CDrawContext::kPathStroked);

	// Title row: what is drawn, and the figure at 1 kHz.
	context->setFont (titleFont);
	context->setFontColor (colors.curve);
	context->drawString ("DECAY TIME", CRect (size.left + 10, size.top + 4, size.left + 200, size.top + 20),
	                     kLeftText);
	// The legend of the second curve.
	context->setFont (axisFont);
	const CCoord legend = size.left + 110.;
	context->setLineWidth (1.5);
	context->setFrameColor (colors.input);
	context->drawLine (CPoint (legend, size.top + 12.5), CPoint (legend + 16., size.top + 12.5));
	context->setFontColor (colors.text);
	context->drawString ("input low-pass (LPCut)",
	                     CRect (legend + 20., size.top + 4, legend + 220., size.top + 20), kLeftText);
	char readout[48];
	std::snprintf (readout, sizeof (readout), "%.2f s at 1 kHz", decayAt1k);
	context->setFont (axisFont);
	context->setFontColor (colors.text);
	context->drawString (readout, CRect (size.right - 200, size.top + 4, size.right - 10, size.top + 20),
	                     kRightText);
	setDirty (false);
}

} // namespace NQ
