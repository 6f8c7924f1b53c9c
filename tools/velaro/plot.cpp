/*
 * Draws a decay analysis and its impulse response with cairo as one 1200 by 900 image: wrapped
 * title, waveform panel, decay-curve panel, legend. Both panels span the same time range at the
 * same width, so an instant has the same x in each, and Panel maps data to pixels for grid, labels
 * and curves alike. The finished surface is streamed through a callback into the caller's
 * AtomicFile. A failure there travels back as a cairo status and becomes a ToolError only once
 * cairo's objects are gone.
 */
#include "plot.h"
#include "atomicfile.h"
#include "errors.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace velaro
{

namespace
{

constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr double kMargin = 70.0;
constexpr double kFloorDb = -80.0;

struct Rgb
{
	double r, g, b;
};

// One colour per octave band, low bands warm, high bands cool.
constexpr std::array<Rgb, 7> kBandColours{{{0.80, 0.15, 0.10},
                                           {0.90, 0.50, 0.05},
                                           {0.75, 0.70, 0.05},
                                           {0.20, 0.60, 0.20},
                                           {0.10, 0.60, 0.70},
                                           {0.15, 0.30, 0.85},
                                           {0.50, 0.20, 0.70}}};

// A plot area in pixels with the data ranges mapped onto it. Cairo's y grows downwards, so py
// flips the values: in the decay panel (y 366, h 454, -80 to 0 dB), 0 dB lands on 366, -40 on 593
// and -80 on 820. Both ranges must have a non-zero span, since px and py divide by it.
struct Panel
{
	double x, y, w, h;
	double t0, t1, v0, v1; // data ranges
	double px (double t) const { return x + (t - t0) / (t1 - t0) * w; }
	double py (double v) const { return y + h - (v - v0) / (v1 - v0) * h; }
};

// alignX is the fraction of the text's width that goes to the left of x: 0 starts the text there,
// 0.5 centres it, 1 ends it there. y is the baseline, not the top.
void text (cairo_t* cr, double x, double y, const std::string& s, double alignX = 0.0)
{
	cairo_text_extents_t ext;
	cairo_text_extents (cr, s.c_str (), &ext);
	cairo_move_to (cr, x - alignX * ext.width, y);
	cairo_show_text (cr, s.c_str ());
}

// Holds one number; a result longer than 63 characters is cut off by snprintf.
std::string format (const char* fmt, double v)
{
	char buf[64];
	std::snprintf (buf, sizeof (buf), fmt, v);
	return buf;
}

/** Frame, grid and axis labels of a panel. */
void drawAxes (cairo_t* cr, const Panel& p, double tStep, double vStep, const char* vFormat,
               const std::string& vLabel)
{
	cairo_set_line_width (cr, 1.0);
	cairo_set_source_rgb (cr, 0.88, 0.88, 0.88);
	// Repeated adding of a step such as 0.1 gathers rounding error, so the small tolerance keeps
	// the line at the right edge from being lost.
	for (double t = p.t0; t <= p.t1 + 1e-9; t += tStep)
	{
		cairo_move_to (cr, p.px (t), p.y);
		cairo_line_to (cr, p.px (t), p.y + p.h);
	}
	// Starts at the first multiple of vStep at or above v0, which keeps grid lines on round values
	// even if the range doesn't begin on one. The labels below use the same loops, so each matches
	// its line.
	for (double v = std::ceil (p.v0 / vStep) * vStep; v <= p.v1 + 1e-9; v += vStep)
	{
		cairo_move_to (cr, p.x, p.py (v));
		cairo_line_to (cr, p.x + p.w, p.py (v));
	}
	cairo_stroke (cr);

	cairo_set_source_rgb (cr, 0.0, 0.0, 0.0);
	cairo_rectangle (cr, p.x, p.y, p.w, p.h);
	cairo_stroke (cr);
	cairo_set_font_size (cr, 12.0);
	for (double t = p.t0; t <= p.t1 + 1e-9; t += tStep)
		text (cr, p.px (t), p.y + p.h + 16.0, format (tStep < 1.0 ? "%.1f" : "%.0f", t), 0.5);
	for (double v = std::ceil (p.v0 / vStep) * vStep; v <= p.v1 + 1e-9; v += vStep)
		text (cr, p.x - 8.0, p.py (v) + 4.0, format (vFormat, v), 1.0);
	text (cr, p.x + p.w, p.y + p.h + 34.0, "time (s)", 1.0);
	text (cr, p.x, p.y - 8.0, vLabel);
}

double niceStep (double span)
{
	for (double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0})
		if (span / step <= 12.0)
			return step;
	return 20.0;
}

// Cairo is C code, which a ToolError must not unwind through, so it is turned into a status here.
// Its message is lost; writeDecayPlot throws a new one.
cairo_status_t writeToPng (void* closure, const unsigned char* data, unsigned int length)
{
	try
	{
		static_cast<AtomicFile*> (closure)->write (data, length);
		return CAIRO_STATUS_SUCCESS;
	}
	catch (const ToolError&)
	{
		return CAIRO_STATUS_WRITE_ERROR;
	}
}

void drawDecayPlot (cairo_surface_t* surface, const DecayAnalysis& analysis,
                    const std::vector<std::vector<double>>& ir, const std::string& title)
{
	const double rate = analysis.sampleRate;
	const size_t length = ir.empty () ? 0 : ir.front ().size ();
	// An empty response still gets a one-second axis, so the panels never have a zero time range.
	const double seconds = length > 0 ? static_cast<double> (length) / rate : 1.0;
	const double tStep = niceStep (seconds);
	// Rounds the axis up to a whole step: 3.2 s with a step of 0.5 ends at 3.5.
	const double tEnd = std::ceil (seconds / tStep) * tStep;

	std::unique_ptr<cairo_t, decltype (&cairo_destroy)> context (cairo_create (surface), cairo_destroy);
	cairo_t* cr = context.get ();
	cairo_set_source_rgb (cr, 1.0, 1.0, 1.0);
	cairo_paint (cr);
	cairo_select_font_face (cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_source_rgb (cr, 0.0, 0.0, 0.0);
	cairo_set_font_size (cr, 14.0);
	// The title with the settings may be long: wrapped after a comma, two lines at most.
	std::string rest = title;
	// y takes the values 24 and 44, hence two lines; whatever is left after the second is not
	// drawn.
	for (double y = 24.0; !rest.empty () && y < 50.0; y += 20.0)
	{
		size_t end = rest.size ();
		for (;;)
		{
			cairo_text_extents_t ext;
			cairo_text_extents (cr, rest.substr (0, end).c_str (), &ext);
			// The comma before the one that ends the current candidate line.
			const size_t comma = end >= 2 ? rest.rfind (", ", end - 2) : std::string::npos;
			// A line with no earlier comma to break at is kept even if it is too wide.
			if (ext.width <= kWidth - 2 * kMargin || comma == std::string::npos || comma == 0)
				break;
			// Keeps the comma on this line and leaves end on the space after it, which the next
			// line's text then skips.
			end = comma + 1;
		}
		text (cr, kMargin, y, rest.substr (0, end));
		rest = end < rest.size () ? rest.substr (end + 1) : std::string ();
	}

	// Impulse response: each channel, peak-normalised together.
	double peak = 0.0;
	for (const auto& ch : ir)
		for (double v : ch)
			peak = std::max (peak, std::fabs (v));
	const Panel top{kMargin, 82.0, kWidth - 2 * kMargin, 220.0, 0.0, tEnd, -1.0, 1.0};
	drawAxes (cr, top, tStep, 0.5, "%.1f", "impulse response (normalised)");
	const std::array<Rgb, 2> channelColours{{{0.15, 0.30, 0.70}, {0.80, 0.35, 0.10}}};
	// The clip keeps strokes inside the panel. It has to be undone by the matching restore, or the
	// decay panel and its labels would be cut away.
	cairo_save (cr);
	cairo_rectangle (cr, top.x, top.y, top.w, top.h);
	cairo_clip (cr);
	cairo_set_line_width (cr, 0.6);
	// A silent response has a peak of 0 and is skipped, which avoids dividing by it. There are two
	// colours, so channels after the second are not drawn, though they count towards the peak.
	for (size_t c = 0; c < ir.size () && c < 2 && peak > 0.0; ++c)
	{
		const Rgb& col = channelColours[c];
		cairo_set_source_rgba (cr, col.r, col.g, col.b, 0.7);
		// Per pixel column, the span from the lowest to the highest sample.
		const size_t perPixel = std::max<size_t> (1, length / static_cast<size_t> (top.w));
		// The panel is 1060 pixels wide, so 144000 samples are taken 135 at a time, and a response
		// shorter than the width one at a time.
		for (size_t i = 0; i < length; i += perPixel)
		{
			// Starting from the opposite limits lets the first sample set both ends.
			double lo = 1.0, hi = -1.0;
			for (size_t k = i; k < std::min (length, i + perPixel); ++k)
			{
				lo = std::min (lo, ir[c][k] / peak);
				hi = std::max (hi, ir[c][k] / peak);
			}
			const double x = top.px (static_cast<double> (i) / rate);
			cairo_move_to (cr, x, top.py (lo));
			// The extra half pixel gives a group of equal samples a line with some length;
			// otherwise silence would leave gaps.
			cairo_line_to (cr, x, top.py (hi) - 0.5);
		}
		cairo_stroke (cr);
	}
	cairo_restore (cr);

	// Decay curves.
	const Panel bottom{kMargin, 366.0, kWidth - 2 * kMargin, 454.0, 0.0, tEnd, kFloorDb, 0.0};
	drawAxes (cr, bottom, tStep, 10.0, "%.0f", "energy decay (dB), octave bands");
	cairo_save (cr);
	cairo_rectangle (cr, bottom.x, bottom.y, bottom.w, bottom.h);
	cairo_clip (cr);
	cairo_set_line_width (cr, 1.6);
	// Index 0 of a curve is placed at the onset, not at time 0, which lines the curves up with the
	// waveform above.
	const double onsetS = static_cast<double> (analysis.onset) / rate;
	for (size_t b = 0; b < analysis.bands.size (); ++b)
	{
		const auto& edc = analysis.bands[b].edcDb;
		if (edc.empty ())
			continue;
		// The colours repeat from the eighth band on. The legend uses the same index, so the two
		// agree.
		const Rgb& col = kBandColours[b % kBandColours.size ()];
		cairo_set_source_rgb (cr, col.r, col.g, col.b);
		const size_t perPixel = std::max<size_t> (1, edc.size () / static_cast<size_t> (bottom.w));
		bool drawing = false;
		for (size_t i = 0; i < edc.size (); i += perPixel)
		{
			// Follows the curve up to 10 dB below the visible floor, so that it leaves through the
			// clipped bottom edge instead of stopping short of it. A non-finite level ends the
			// curve, as it has no place on the axis.
			if (!std::isfinite (edc[i]) || edc[i] < kFloorDb - 10.0)
				break;
			const double x = bottom.px (onsetS + static_cast<double> (i) / rate);
			if (drawing)
				cairo_line_to (cr, x, bottom.py (edc[i]));
			else
				cairo_move_to (cr, x, bottom.py (edc[i]));
			drawing = true;
		}
		cairo_stroke (cr);
	}
	cairo_restore (cr);

	// Legend with the decay times.
	cairo_set_font_size (cr, 12.0);
	double ly = bottom.y + 20.0;
	// Bands whose curve is empty are listed too, and a band without a T30 shows n/a.
	for (size_t b = 0; b < analysis.bands.size (); ++b)
	{
		const BandDecay& band = analysis.bands[b];
		const Rgb& col = kBandColours[b % kBandColours.size ()];
		cairo_set_source_rgb (cr, col.r, col.g, col.b);
		cairo_rectangle (cr, bottom.x + bottom.w - 230.0, ly - 9.0, 18.0, 10.0);
		cairo_fill (cr);
		cairo_set_source_rgb (cr, 0.0, 0.0, 0.0);
		const std::string name =
		    band.midHz >= 1000.0 ? format ("%.0f kHz", band.midHz / 1000.0) : format ("%.0f Hz", band.midHz);
		text (cr, bottom.x + bottom.w - 205.0, ly,
		      name + (band.t30 ? format ("   T30 %.2f s", *band.t30) : std::string ("   T30 n/a")));
		ly += 18.0;
	}

	cairo_surface_flush (surface);
}

} // namespace

void writeDecayPlot (AtomicFile& file, const DecayAnalysis& analysis,
                     const std::vector<std::vector<double>>& ir, const std::string& title)
{
	// The status outlives the block, whose end destroys the surface: cairo's static data may only
	// be reset when no cairo objects remain. A surface that could not be created is an error
	// object rather than null, and writing it returns its error, so the one check at the end
	// covers that as well.
	cairo_status_t status = CAIRO_STATUS_SUCCESS;
	{
		std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)> surface (
		    cairo_image_surface_create (CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
		drawDecayPlot (surface.get (), analysis, ir, title);
		status = cairo_surface_write_to_png_stream (surface.get (), writeToPng, &file);
	}
	// The text drawing filled cairo's and fontconfig's process-wide caches;
	// handing them back keeps the exit clean for leak checkers.
	cairo_debug_reset_static_data ();
	FcFini ();
	if (status != CAIRO_STATUS_SUCCESS)
		throw ToolError (kExitFailure, "cannot write " + file.path ());
}

} // namespace velaro
