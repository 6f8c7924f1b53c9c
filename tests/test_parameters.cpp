// The nine parameters as a host sees them through the controller: information,
// display strings, typed text and the two conversion laws.
#include "plugcontroller.h"
#include "plugparamtable.h"
#include "plugprocessor.h"
#include "plugstate.h"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// Each test gets its own controller from the fixture, initialised before the body and terminated
// and released after it, so tests share no parameter state. Queries go straight to the controller,
// with display and typed wrapping the value-to-text and text-to-value calls. One test also builds
// a processor and compares its saved state with the controller's defaults. Expected values follow
// two laws: linear for Level and Mix, exponential for Predelay, Rvb Time, Size and LPCut.
constexpr int32 kParamCount = NQ::kNumParams;

// Reads up to the first zero unit, so the buffer must be terminated. The cast gives one comparable
// string type on platforms where TChar is not char16_t itself.
std::u16string text (const TChar* s)
{
	return std::u16string (reinterpret_cast<const char16_t*> (s));
}

class ParameterTest : public testing::Test
{
protected:
	void SetUp () override { controller->initialize (nullptr); }
	// terminate has to come first: release gives up the reference that new created, and the
	// controller must not be touched after it.
	void TearDown () override
	{
		controller->terminate ();
		controller->release ();
	}

	// The call must report kResultTrue even where the resulting string is empty.
	std::u16string display (ParamID id, ParamValue normalized)
	{
		String128 s{};
		EXPECT_EQ (controller->getParamStringByValue (id, normalized, s), kResultTrue);
		return text (s);
	}

	tresult typed (ParamID id, const char16_t* typedText, ParamValue& normalized)
	{
		// The interface takes a non-const TChar*, so the literal is copied into a writable,
		// zero-terminated buffer that lives until the call returns.
		std::u16string copy (typedText);
		return controller->getParamValueByString (id, reinterpret_cast<TChar*> (copy.data ()), normalized);
	}

	NQ::PlugController* controller{new NQ::PlugController};
};

TEST_F (ParameterTest, NineParametersAsTheHostSeesThem)
{
	constexpr int32 kBypassFlags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
	constexpr int32 kAuto = ParameterInfo::kCanAutomate;
	struct Row
	{
		const char16_t* title;
		const char16_t* units;
		// 1 marks a two-state switch, 0 a continuous parameter.
		int32 stepCount;
		int32 flags;
		double defaultNormalized; // to six decimals
		const char16_t* defaultDisplay;
	} const rows[] = {
	    {u"Bypass", u"", 1, kBypassFlags, 0.0, u"Off"},
	    {u"Level", u"dB", 0, kAuto, 0.75, u"0.00"},
	    {u"Mix", u"%", 0, kAuto, 0.5, u"50"},
	    {u"Predelay", u"ms", 0, kAuto, 0.542562, u"20.0"},
	    {u"Rvb Time", u"s", 0, kAuto, 0.378659, u"1.60"},
	    {u"Size", u"m3", 0, kAuto, 0.768622, u"10000"},
	    {u"Diffusion", u"%", 0, kAuto, 1.0, u"100"},
	    {u"HFDamp", u"%", 0, kAuto, 0.75, u"75"},
	    {u"LPCut", u"Hz", 0, kAuto, 0.464386, u"2500"},
	};
	// Fatal on mismatch, because the loop below indexes both the controller and rows with the same
	// nine positions.
	ASSERT_EQ (controller->getParameterCount (), 9);
	EXPECT_EQ (kBypassFlags, 0x10001);
	for (int32 i = 0; i < 9; ++i)
	{
		SCOPED_TRACE (i);
		const Row& row = rows[i];
		ParameterInfo info{};
		ASSERT_EQ (controller->getParameterInfo (i, info), kResultTrue);
		// Index and id must coincide; later loops pass an id where getParameterInfo expects an
		// index.
		EXPECT_EQ (info.id, static_cast<ParamID> (i));
		EXPECT_EQ (text (info.title), row.title);
		EXPECT_EQ (text (info.shortTitle), u"");
		EXPECT_EQ (text (info.units), row.units);
		EXPECT_EQ (info.stepCount, row.stepCount);
		EXPECT_EQ (info.flags, row.flags);
		EXPECT_EQ (info.unitId, kRootUnitId);
		// Half a unit in the sixth decimal, the most that rounding in the table can account for.
		EXPECT_NEAR (info.defaultNormalizedValue, row.defaultNormalized, 5e-7);
		EXPECT_EQ (controller->getParamNormalized (info.id), info.defaultNormalizedValue);
		EXPECT_EQ (display (info.id, info.defaultNormalizedValue), row.defaultDisplay);
	}
}

TEST_F (ParameterTest, ProcessorStartValuesAreTheDefaultsToSixDecimals)
{
	auto* processor = new NQ::PlugProcessor;
	ASSERT_EQ (processor->initialize (nullptr), kResultOk);
	MemoryStream stream;
	ASSERT_EQ (processor->getState (&stream), kResultOk);
	processor->terminate ();
	processor->release ();
	// Writing the state left the position at the end, so reading needs a rewind.
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	NQ::PlugState start;
	ASSERT_EQ (NQ::readState (&stream, start), kResultOk);

	for (int32 id = 0; id < kParamCount; ++id)
	{
		SCOPED_TRACE (id);
		ParameterInfo info{};
		ASSERT_EQ (controller->getParameterInfo (id, info), kResultTrue);
		// The controller keeps the full-precision default while the processor starts from the
		// rounded one: ln 20 / ln 250 = 0.5425618... becomes 0.542562. Dividing a whole number by
		// 1e6 yields the same double as the decimal literal, which permits exact comparison.
		const double sixDecimals = std::round (info.defaultNormalizedValue * 1e6) / 1e6;
		EXPECT_EQ (sixDecimals, NQ::kParamTable[id].startNorm);
		// Bypass is stored as a separate flag, so the values begin with id 1 at index 0; Mix, id
		// 2, is at index 1.
		if (id == NQ::kBypassId)
			EXPECT_EQ (start.bypass, info.defaultNormalizedValue > 0.5);
		else
			EXPECT_EQ (start.normValue[id - 1], sixDecimals);
	}
}

// Level maps to normalized * 48 - 36, so 0.0 and 1.0 show -36.00 and 12.00. LPCut at 0.5 is 500 *
// sqrt (32), about 2828. Bypass reads On only above one half.
TEST_F (ParameterTest, DisplayStrings)
{
	struct Case
	{
		ParamID id;
		double normalized;
		const char16_t* expected;
	} const cases[] = {
	    // Level: a plain value that prints as zero shows no sign; a larger one keeps it.
	    {NQ::kLevelId, (36.0 - 0.00004) / 48.0, u"0.00"},
	    {NQ::kLevelId, (36.0 - 0.004) / 48.0, u"-0.00"},
	    {NQ::kLevelId, 0.0, u"-36.00"},
	    {NQ::kLevelId, 1.0, u"12.00"},
	    {NQ::kPredelayId, 0.0, u"1.0"},
	    {NQ::kPredelayId, 1.0, u"250.0"},
	    {NQ::kLPCutId, 0.5, u"2828"},
	    {NQ::kRvbTimeId, 1.0, u"8.00"},
	    {NQ::kBypassId, 0.5, u"Off"},
	    {NQ::kBypassId, 0.51, u"On"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.normalized);
		EXPECT_EQ (display (c.id, c.normalized), c.expected);
	}
}

// The normalized value is not clamped on the way to text: 1e300 * 48 has 302 digits, more than a
// String128 holds.
TEST_F (ParameterTest, DisplayThatDoesNotFitIsEmpty)
{
	// Far outside the range the plain value has hundreds of digits.
	EXPECT_EQ (display (NQ::kLevelId, 1e300), u"");
}

// Clamping precedes conversion: 300 ms becomes 250 and gives 1.0, 0.5 ms becomes 1 and gives 0.0,
// and infinity ends at the top of Size. Leading spaces and a trailing unit are accepted.
TEST_F (ParameterTest, TypedTextIsAPlainValueClampedAndConvertedByTheParametersLaw)
{
	struct Case
	{
		ParamID id;
		const char16_t* typedText;
		double expected;
	} const cases[] = {
	    {NQ::kPredelayId, u"300", 1.0},
	    {NQ::kPredelayId, u"0.5", 0.0},
	    {NQ::kPredelayId, u"20", std::log (20.0) / std::log (250.0)},
	    {NQ::kLPCutId, u" 2500 Hz", std::log (5.0) / std::log (32.0)},
	    {NQ::kLevelId, u"-40", 0.0},
	    {NQ::kLevelId, u"-12", 0.5},
	    {NQ::kMixId, u"25", 0.25},
	    {NQ::kSizeId, u"inf", 1.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "id " << c.id << ", expected " << c.expected);
		// Lies outside 0 to 1, so an output left unwritten cannot match an expected value.
		ParamValue normalized = -1.0;
		ASSERT_EQ (typed (c.id, c.typedText, normalized), kResultTrue);
		EXPECT_DOUBLE_EQ (normalized, c.expected);
	}
}

TEST_F (ParameterTest, TextThatIsNotANumberIsRefusedAndChangesNothing)
{
	// "Off" is refused even for Bypass, although that is the text it displays.
	const char16_t* const notNumbers[] = {u"abc", u"", u"  ", u"-", u"Off"};
	for (int32 id = 0; id < kParamCount; ++id)
	{
		for (const char16_t* t : notNumbers)
		{
			SCOPED_TRACE (testing::Message ()
			              << "id " << id << ", text of " << std::u16string (t).size () << " characters");
			ParamValue normalized = 0.123;
			EXPECT_EQ (typed (id, t, normalized), kResultFalse);
			EXPECT_EQ (normalized, 0.123);
		}
	}
	// A typed "nan" would hand the host a value that is no number at all.
	for (int32 id = NQ::kLevelId; id < kParamCount; ++id)
	{
		ParamValue normalized = 0.123;
		EXPECT_EQ (typed (id, u"nan", normalized), kResultFalse);
		EXPECT_EQ (normalized, 0.123);
	}
	// Non-ASCII text after a number ends the number.
	ParamValue normalized = 0.123;
	EXPECT_EQ (typed (NQ::kMixId, u"50\xD800", normalized), kResultTrue);
	EXPECT_EQ (normalized, 0.5);
	// The literal is split because a hex escape takes in every hex digit that follows, and would
	// swallow the 50.
	EXPECT_EQ (typed (NQ::kMixId,
	                  u"\xD800"
	                  u"50",
	                  normalized),
	           kResultFalse);
	// Still the 0.5 from the successful call before, not a new result.
	EXPECT_EQ (normalized, 0.5);

	// Converting text only fills the caller's variable; the controller's own values must still be
	// the defaults.
	for (int32 id = 0; id < kParamCount; ++id)
	{
		ParameterInfo info{};
		controller->getParameterInfo (id, info);
		EXPECT_EQ (controller->getParamNormalized (id), info.defaultNormalizedValue);
	}
}

TEST_F (ParameterTest, ExponentialLawHasNoClampAndNoImpossibleResults)
{
	EXPECT_DOUBLE_EQ (std::round (controller->normalizedParamToPlain (NQ::kLPCutId, 0.5) * 100.0) / 100.0,
	                  2828.43);
	EXPECT_EQ (controller->plainParamToNormalized (NQ::kLPCutId, 16000.0), 1.0);
	// Twice the maximum gives ln 64 / ln 32 = 6 / 5, unclamped, unlike typed text. Half the
	// minimum, 250 Hz, gives -0.2 in the same way.
	EXPECT_NEAR (controller->plainParamToNormalized (NQ::kLPCutId, 32000.0), 1.2, 1e-15);
	EXPECT_LT (controller->plainParamToNormalized (NQ::kLPCutId, 250.0), 0.0);

	// The logarithm has no value at or below zero: such plain values give 0.
	const double noLog[] = {0.0, -0.0, -1.0, -std::numeric_limits<double>::infinity (),
	                        std::numeric_limits<double>::quiet_NaN ()};
	for (ParamID id : {NQ::kPredelayId, NQ::kRvbTimeId, NQ::kSizeId, NQ::kLPCutId})
		for (double plain : noLog)
		{
			SCOPED_TRACE (testing::Message () << id << " " << plain);
			EXPECT_EQ (controller->plainParamToNormalized (id, plain), 0.0);
		}
}

TEST_F (ParameterTest, ExponentialRoundTrip)
{
	for (ParamID id : {NQ::kPredelayId, NQ::kRvbTimeId, NQ::kSizeId, NQ::kLPCutId})
		for (double normalized : {0.0, 0.25, 0.5, 0.75, 1.0})
		{
			const double plain = controller->normalizedParamToPlain (id, normalized);
			// Power and logarithm each round, so the round trip is compared with a small
			// tolerance.
			EXPECT_NEAR (controller->plainParamToNormalized (id, plain), normalized, 1e-12);
		}
	EXPECT_DOUBLE_EQ (controller->normalizedParamToPlain (NQ::kSizeId, 0.0), 1000.0);
	EXPECT_DOUBLE_EQ (controller->normalizedParamToPlain (NQ::kSizeId, 1.0), 20000.0);
}

} // namespace
