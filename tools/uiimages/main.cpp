//------------------------------------------------------------------------
// Draws the editor's bitmaps (fader cap, bypass and about buttons) at 1x
// and 2x with cairo, so every picture in resource/ can be made again:
//   uiimages OUTPUT_FOLDER
//------------------------------------------------------------------------
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace
{

constexpr double kPi = std::numbers::pi;

struct Rgb
{
	double r, g, b;
};
// The panel's palette (the UI description names the same colours).
constexpr Rgb kCapTop{0.86, 0.88, 0.91};
constexpr Rgb kCapBottom{0.62, 0.65, 0.70};
constexpr Rgb kCapEdge{0.10, 0.11, 0.13};
constexpr Rgb kAccent{0.31, 0.70, 1.00};
constexpr Rgb kBypassOn{1.00, 0.55, 0.20};
constexpr Rgb kDim{0.54, 0.58, 0.64};
constexpr Rgb kButtonFace{0.15, 0.17, 0.20};

void setRgb (cairo_t* cr, const Rgb& c, double alpha = 1.)
{
	cairo_set_source_rgba (cr, c.r, c.g, c.b, alpha);
}

void roundRect (cairo_t* cr, double x, double y, double w, double h, double r)
{
	cairo_new_sub_path (cr);
	cairo_arc (cr, x + w - r, y + r, r, -kPi / 2, 0);
	cairo_arc (cr, x + w - r, y + h - r, r, 0, kPi / 2);
	cairo_arc (cr, x + r, y + h - r, r, kPi / 2, kPi);
	cairo_arc (cr, x + r, y + r, r, kPi, 3 * kPi / 2);
	cairo_close_path (cr);
}

/** Draws in units of the 1x picture, at the given scale, and writes name (+ "#2x"). */
bool render (const std::string& folder, const std::string& name, int width, int height,
             const std::function<void (cairo_t*)>& draw)
{
	for (int scale : {1, 2})
	{
		cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width * scale, height * scale);
		cairo_t* cr = cairo_create (s);
		cairo_scale (cr, scale, scale);
		draw (cr);
		cairo_destroy (cr);
		const std::string path = folder + "/" + name + (scale == 2 ? "#2x" : "") + ".png";
		const bool ok = cairo_surface_write_to_png (s, path.c_str ()) == CAIRO_STATUS_SUCCESS;
		cairo_surface_destroy (s);
		if (!ok)
		{
			std::fprintf (stderr, "uiimages: cannot write %s\n", path.c_str ());
			return false;
		}
	}
	return true;
}

/** The fader cap: a ridged metal cap with a lit line across its middle. */
void faderCap (cairo_t* cr)
{
	const double w = 30, h = 16;
	roundRect (cr, 0.5, 0.5, w - 1, h - 1, 3);
	cairo_pattern_t* g = cairo_pattern_create_linear (0, 0, 0, h);
	cairo_pattern_add_color_stop_rgb (g, 0, kCapTop.r, kCapTop.g, kCapTop.b);
	cairo_pattern_add_color_stop_rgb (g, 1, kCapBottom.r, kCapBottom.g, kCapBottom.b);
	cairo_set_source (cr, g);
	cairo_fill_preserve (cr);
	cairo_pattern_destroy (g);
	setRgb (cr, kCapEdge);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
	// grip ridges
	setRgb (cr, kCapEdge, 0.35);
	for (double y : {3.5, 12.5})
	{
		cairo_move_to (cr, 5, y);
		cairo_line_to (cr, w - 5, y);
	}
	cairo_stroke (cr);
	setRgb (cr, kAccent);
	cairo_rectangle (cr, 3, h / 2 - 1, w - 6, 2);
	cairo_fill (cr);
}

/** A power symbol on a round face; the lower half of the picture is the "on" state. */
void bypassButton (cairo_t* cr)
{
	const double size = 26;
	for (int state = 0; state < 2; ++state)
	{
		const double cx = size / 2, cy = size / 2 + state * size;
		cairo_arc (cr, cx, cy, size / 2 - 1, 0, 2 * kPi);
		setRgb (cr, kButtonFace);
		cairo_fill_preserve (cr);
		setRgb (cr, state ? kBypassOn : kDim, state ? 1. : 0.6);
		cairo_set_line_width (cr, 1);
		cairo_stroke (cr);
		const Rgb& c = state ? kBypassOn : kDim;
		setRgb (cr, c);
		cairo_set_line_width (cr, 2);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_arc (cr, cx, cy + 0.5, 6.5, -kPi / 2 + 0.75, 3 * kPi / 2 - 0.75);
		cairo_stroke (cr);
		cairo_move_to (cr, cx, cy - 8);
		cairo_line_to (cr, cx, cy - 1);
		cairo_stroke (cr);
	}
}

/** An "i" in a ring; the lower half is the "on" state. */
void aboutButton (cairo_t* cr)
{
	const double size = 18;
	for (int state = 0; state < 2; ++state)
	{
		const double cx = size / 2, cy = size / 2 + state * size;
		const Rgb& c = state ? kAccent : kDim;
		cairo_arc (cr, cx, cy, size / 2 - 1, 0, 2 * kPi);
		if (state)
		{
			setRgb (cr, kAccent, 0.18);
			cairo_fill_preserve (cr);
		}
		setRgb (cr, c);
		cairo_set_line_width (cr, 1.2);
		cairo_stroke (cr);
		cairo_arc (cr, cx, cy - 4, 1.2, 0, 2 * kPi);
		cairo_fill (cr);
		cairo_set_line_width (cr, 1.8);
		cairo_move_to (cr, cx, cy - 1);
		cairo_line_to (cr, cx, cy + 5);
		cairo_stroke (cr);
	}
}

} // namespace

int main (int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf (stderr, "usage: uiimages OUTPUT_FOLDER\n");
		return 2;
	}
	const std::string folder = argv[1];
	const bool ok = render (folder, "fader_cap", 30, 16, faderCap) &&
	                render (folder, "bypass_button", 26, 52, bypassButton) &&
	                render (folder, "about_button", 18, 36, aboutButton);
	return ok ? 0 : 1;
}
