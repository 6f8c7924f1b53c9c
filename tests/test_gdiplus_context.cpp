// The GDI+ drawing back end on its own: what each primitive puts into the
// pixels (edges on whole units at every scale, clip and transform, alpha,
// anti-aliased edges, gradients held at their ends), text in the privately
// registered typeface, and PNG files written and read back.
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/platform/iplatformfactory.h"
#include "vstgui/lib/platform/win32/gdiplusdrawcontext.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace VSTGUI;

namespace
{

class GdiplusEnvironment : public testing::Environment
{
public:
	void SetUp () override { initPlatform (); }
	void TearDown () override { exitPlatform (); }
};
const auto* const environment = testing::AddGlobalTestEnvironment (new GdiplusEnvironment);

struct Argb
{
	int a, r, g, b;
};

Argb pixelAt (const COffscreenContext::Pixels& p, int x, int y)
{
	const uint32_t v = p.argb[static_cast<size_t> (y * p.width + x)];
	return {int (v >> 24), int ((v >> 16) & 0xff), int ((v >> 8) & 0xff), int (v & 0xff)};
}

SharedPointer<COffscreenContext> canvas (double w, double h, double scale = 1.)
{
	auto c = getPlatformFactory ().createOffscreenContext (CPoint (w, h), scale);
	EXPECT_TRUE (c);
	return c;
}

/** Columns of x in row y that carry any ink. */
std::pair<int, int> inkSpan (const COffscreenContext::Pixels& p, int y0, int y1)
{
	int first = p.width, last = -1;
	for (int y = y0; y < y1; ++y)
		for (int x = 0; x < p.width; ++x)
			if (pixelAt (p, x, y).a > 64)
			{
				first = std::min (first, x);
				last = std::max (last, x);
			}
	return {first, last};
}

/** Wine's GDI+ differs from Windows' where noted. */
bool runsUnderWine ()
{
	return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string tempFile (const char* name)
{
	const auto path = std::filesystem::temp_directory_path () / name;
	const auto u8 = path.u8string ();
	return std::string (u8.begin (), u8.end ());
}

} // namespace

TEST (GdiplusContext, FilledRectCoversWholeUnitsAtEveryScale)
{
	for (double scale : {1., 1.5, 2.})
	{
		SCOPED_TRACE (scale);
		auto c = canvas (40, 40, scale);
		c->setFillColor (CColor (0, 0, 255));
		c->drawRect (CRect (10, 10, 20, 20), kDrawFilled);
		const auto p = c->readPixels ();
		ASSERT_EQ (p.width, static_cast<int> (std::ceil (40 * scale)));
		const int in0 = static_cast<int> (std::ceil (10 * scale)), in1 = static_cast<int> (20 * scale) - 1;
		for (int xy : {in0, in1})
		{
			const Argb inside = pixelAt (p, xy, xy);
			EXPECT_EQ (inside.a, 255);
			EXPECT_EQ (inside.b, 255);
			EXPECT_EQ (inside.r, 0);
		}
		EXPECT_EQ (pixelAt (p, in0 - 2, in0 - 2).a, 0);
		EXPECT_EQ (pixelAt (p, in1 + 2, in1 + 2).a, 0);
	}
	// At whole-pixel edges nothing bleeds: scale 2, the rectangle is pixels 20 to 39.
	auto c = canvas (40, 40, 2.);
	c->setFillColor (kBlackCColor);
	c->drawRect (CRect (10, 10, 20, 20), kDrawFilled);
	const auto p = c->readPixels ();
	EXPECT_EQ (pixelAt (p, 20, 20).a, 255);
	EXPECT_EQ (pixelAt (p, 39, 39).a, 255);
	EXPECT_EQ (pixelAt (p, 19, 30).a, 0);
	EXPECT_EQ (pixelAt (p, 40, 30).a, 0);
}

TEST (GdiplusContext, PixelsArePremultipliedAndGlobalAlphaScales)
{
	auto c = canvas (10, 10);
	c->setFillColor (CColor (255, 0, 0, 128));
	c->drawRect (CRect (0, 0, 5, 10), kDrawFilled);
	c->setGlobalAlpha (0.5f);
	c->setFillColor (CColor (0, 255, 0, 255));
	c->drawRect (CRect (5, 0, 10, 10), kDrawFilled);
	const auto p = c->readPixels ();
	const Argb half = pixelAt (p, 2, 5);
	EXPECT_NEAR (half.a, 128, 1);
	EXPECT_NEAR (half.r, 128, 1);
	const Argb faded = pixelAt (p, 7, 5);
	EXPECT_NEAR (faded.a, 128, 1);
	EXPECT_NEAR (faded.g, 128, 1);
}

TEST (GdiplusContext, TransformMovesAndClipLimits)
{
	auto c = canvas (60, 20);
	c->setFillColor (kBlackCColor);
	{
		CDrawContext::Transform shift (*c, CGraphicsTransform::translate (30, 0));
		// The clip is given in the shifted coordinates: units 30 to 40 of the surface.
		c->setClipRect (CRect (0, 0, 10, 20));
		c->drawRect (CRect (0, 0, 20, 20), kDrawFilled);
		EXPECT_EQ (c->getClipRect (), CRect (0, 0, 10, 20));
	}
	c->resetClipRect ();
	const auto p = c->readPixels ();
	EXPECT_EQ (pixelAt (p, 10, 10).a, 0);
	EXPECT_EQ (pixelAt (p, 29, 10).a, 0);
	EXPECT_EQ (pixelAt (p, 30, 10).a, 255);
	EXPECT_EQ (pixelAt (p, 39, 10).a, 255);
	EXPECT_EQ (pixelAt (p, 40, 10).a, 0);

	// After the transform ended and the clip was reset, drawing reaches everything.
	c->drawRect (CRect (0, 0, 5, 5), kDrawFilled);
	EXPECT_EQ (pixelAt (c->readPixels (), 2, 2).a, 255);
}

TEST (GdiplusContext, CurvesAreAntiAliasedAndPathsFollowFillRules)
{
	auto c = canvas (100, 50);
	c->setFillColor (kBlackCColor);
	c->drawEllipse (CRect (5, 5, 45, 45), kDrawFilled);
	// Two nested squares in one path: even-odd leaves the inner one empty, winding fills it.
	for (auto [mode, left] :
	     {std::pair{CDrawContext::kPathFilledEvenOdd, 50.}, {CDrawContext::kPathFilled, 75.}})
	{
		auto path = owned (c->createGraphicsPath ());
		path->addRect (CRect (left, 5, left + 20, 25));
		path->addRect (CRect (left + 5, 10, left + 15, 20));
		c->drawGraphicsPath (path, mode);
	}
	const auto p = c->readPixels ();
	int partial = 0;
	for (int y = 0; y < 50; ++y)
		for (int x = 0; x < 50; ++x)
			if (const int a = pixelAt (p, x, y).a; a > 0 && a < 255)
				++partial;
	if (runsUnderWine ())
		std::printf ("note: wine's GDI+ fills and strokes without anti-aliasing (%d edge pixels "
		             "with partial coverage); Windows' GDI+ smooths them\n",
		             partial);
	else
		EXPECT_GT (partial, 40) << "the circle's edge has no intermediate coverage";
	EXPECT_EQ (pixelAt (p, 25, 25).a, 255);
	EXPECT_EQ (pixelAt (p, 6, 6).a, 0);
	EXPECT_EQ (pixelAt (p, 52, 7).a, 255);
	EXPECT_EQ (pixelAt (p, 60, 15).a, 0);
	EXPECT_EQ (pixelAt (p, 85, 15).a, 255);
}

TEST (GdiplusContext, StrokedShapesAndArcs)
{
	auto c = canvas (60, 60);
	c->setFrameColor (kBlackCColor);
	c->setLineWidth (2);
	c->drawRect (CRect (0, 0, 30, 30), kDrawStroked);
	auto arc = owned (c->createGraphicsPath ());
	// A quarter circle clockwise from 0 to 90 degrees: the lower right of the circle.
	arc->addArc (CRect (30, 30, 60, 60), 0, 90, true);
	c->drawGraphicsPath (arc, CDrawContext::kPathStroked);
	const auto p = c->readPixels ();
	// The stroke lies inside the rectangle.
	EXPECT_EQ (pixelAt (p, 0, 15).a, 255);
	EXPECT_EQ (pixelAt (p, 1, 15).a, 255);
	EXPECT_EQ (pixelAt (p, 2, 15).a, 0);
	EXPECT_EQ (pixelAt (p, 29, 15).a, 255);
	EXPECT_EQ (pixelAt (p, 15, 15).a, 0);
	// Centre (45, 45), radius 15: the arc passes (45 + 10.6, 45 + 10.6) but not the upper left.
	EXPECT_GT (pixelAt (p, 55, 55).a, 100);
	EXPECT_EQ (pixelAt (p, 34, 34).a, 0);
}

TEST (GdiplusContext, LinearGradientHoldsItsEndColours)
{
	auto c = canvas (100, 10);
	auto path = owned (c->createGraphicsPath ());
	path->addRect (CRect (0, 0, 100, 10));
	CGradient gradient ({{0., CColor (255, 0, 0)}, {1., CColor (0, 0, 255)}});
	// The gradient runs from x 25 to 75 only; outside, its end colours stay.
	c->fillLinearGradient (path, gradient, CPoint (25, 0), CPoint (75, 0));
	const auto p = c->readPixels ();
	for (int x : {1, 20})
	{
		EXPECT_GT (pixelAt (p, x, 5).r, 245) << x;
		EXPECT_LT (pixelAt (p, x, 5).b, 10) << x;
	}
	for (int x : {80, 98})
	{
		EXPECT_GT (pixelAt (p, x, 5).b, 245) << x;
		EXPECT_LT (pixelAt (p, x, 5).r, 10) << x;
	}
	EXPECT_NEAR (pixelAt (p, 50, 5).r, 128, 12);
	EXPECT_NEAR (pixelAt (p, 50, 5).b, 128, 12);
	EXPECT_EQ (pixelAt (p, 50, 5).a, 255);
}

TEST (GdiplusContext, ClearRectMakesTransparent)
{
	auto c = canvas (20, 20);
	c->setFillColor (kWhiteCColor);
	c->drawRect (CRect (0, 0, 20, 20), kDrawFilled);
	c->clearRect (CRect (5, 5, 10, 10));
	const auto p = c->readPixels ();
	EXPECT_EQ (pixelAt (p, 7, 7).a, 0);
	EXPECT_EQ (pixelAt (p, 12, 12).a, 255);
}

TEST (GdiplusContext, TextInThePrivateTypefaceWithItsAdvanceWidths)
{
	ASSERT_TRUE (getPlatformFactory ().registerFontFile (NQ_TEST_FONT_FILE));
	EXPECT_TRUE (getPlatformFactory ().registerFontFile (NQ_TEST_FONT_FILE))
	    << "a second registration is no error";
	EXPECT_FALSE (getPlatformFactory ().registerFontFile ("Z:/no/such/font.ttf"));

	auto c = canvas (300, 125, 2.);
	CFontDesc roboto (kDefaultFontFamily, 100);
	c->setFont (&roboto);
	// Golden figure: Roboto Regular's advances of H, e, l, l, o sum to 4711 of 2048
	// font units (read from the font's hmtx table); at 100 units that is 230.0.
	EXPECT_NEAR (c->getStringWidth ("Hello"), 230.0, 3.0);
	EXPECT_EQ (c->getStringWidth (""), 0.);

	CFontDesc small (kDefaultFontFamily, 20);
	c->setFont (&small);
	c->setFontColor (kBlackCColor);
	const double w = c->getStringWidth ("Hello");
	// One row per alignment, each in its own band of 30 units: the ink sits at the
	// rectangle's left edge, its middle or its right edge (side bearings allowed for).
	const CHoriTxtAlign aligns[] = {kLeftText, kCenterText, kRightText};
	double top = 5.;
	for (auto align : aligns)
	{
		c->drawString ("Hello", CRect (10, top, 290, top + 30), align);
		top += 30.;
	}
	// A rectangle lower than the line still shows the text, centred on it.
	c->drawString ("Hello", CRect (10, 110, 290, 114), kLeftText);
	const auto p = c->readPixels ();
	top = 5.;
	for (auto align : aligns)
	{
		SCOPED_TRACE (int (align));
		const auto [first, last] = inkSpan (p, int (top * 2), int ((top + 30) * 2));
		ASSERT_LT (first, last) << "no text drawn";
		const double left = first / 2., right = (last + 1) / 2.;
		EXPECT_NEAR (right - left, w, 4.);
		if (align == kLeftText)
			EXPECT_NEAR (left, 10., 3.);
		else if (align == kRightText)
			EXPECT_NEAR (right, 290., 3.);
		else
			EXPECT_NEAR ((left + right) / 2., 150., 3.);
		// Vertically centred: the ink stays inside its band.
		EXPECT_EQ (inkSpan (p, int (top * 2), int (top * 2) + 4).second, -1);
		top += 30.;
	}
	// Smoothed glyph edges: coverage between none and full.
	int partial = 0;
	for (int y = 10; y < 70; ++y)
		for (int x = 0; x < p.width; ++x)
			if (const int a = pixelAt (p, x, y).a; a > 0 && a < 255)
				++partial;
	EXPECT_GT (partial, 50);
	const auto [first, last] = inkSpan (p, 200, 248);
	EXPECT_LT (first, last) << "a low rectangle lost its text";
	EXPECT_EQ (inkSpan (p, 200, 206).second, -1);
	EXPECT_EQ (inkSpan (p, 242, 248).second, -1);
}

TEST (GdiplusContext, PngRoundTripAndBitmapDrawing)
{
	const std::string file = tempFile ("nq gdiplus ü.png");
	{
		auto c = canvas (8, 4);
		c->setFillColor (CColor (255, 0, 0));
		c->drawRect (CRect (0, 0, 4, 4), kDrawFilled);
		c->setFillColor (CColor (0, 0, 255, 128));
		c->drawRect (CRect (4, 0, 8, 4), kDrawFilled);
		ASSERT_TRUE (c->writePNG (file.c_str ()));
	}
	auto loaded = getPlatformFactory ().createBitmapFromPath (file.c_str ());
	ASSERT_TRUE (loaded);
	EXPECT_EQ (loaded->getSize (), CPoint (8, 4));
	EXPECT_FALSE (getPlatformFactory ().createBitmapFromPath (tempFile ("nq-missing.png").c_str ()));

	auto bitmap = makeOwned<CBitmap> (loaded);
	auto c = canvas (20, 10);
	// The right half of the image (offset 4) at (10, 2), then the whole at half opacity.
	c->drawBitmap (bitmap, CRect (10, 2, 14, 6), CPoint (4, 0));
	c->drawBitmap (bitmap, CRect (0, 2, 8, 6), CPoint (0, 0), 0.5f);
	const auto p = c->readPixels ();
	const Argb blue = pixelAt (p, 12, 4);
	EXPECT_NEAR (blue.a, 128, 2);
	EXPECT_NEAR (blue.b, 128, 2);
	EXPECT_EQ (pixelAt (p, 15, 4).a, 0);
	const Argb faded = pixelAt (p, 2, 4);
	EXPECT_NEAR (faded.a, 128, 2);
	EXPECT_NEAR (faded.r, 128, 2);
	std::filesystem::remove (std::filesystem::u8path (file));
}
