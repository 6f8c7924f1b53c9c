//------------------------------------------------------------------------
// Text that a user typed into a host's parameter field, as any UTF-16 the
// host may pass on (malformed surrogates, control characters, no number at
// all), read by the controller for every parameter id. Nothing may escape
// as an exception, and an accepted text is a normalized value that shows
// as a string the controller reads back.
//------------------------------------------------------------------------
#include "fuzzcheck.h"
#include "plugcontroller.h"
#include "plugids.h"

#include "pluginterfaces/base/smartpointer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using nqfuzz::check;

std::vector<char16_t> textOf (const uint8_t* data, size_t size)
{
	std::vector<char16_t> text (size / 2 + 1, 0);
	for (size_t i = 0; i + 1 < size; i += 2)
		text[i / 2] = static_cast<char16_t> (data[i] | (data[i + 1] << 8));
	return text;
}

bool parse (IEditController& controller, ParamID id, const TChar* text, ParamValue& value)
{
	value = -12345.0; // a value no accepted text gives
	const tresult result = controller.getParamValueByString (id, const_cast<TChar*> (text), value);
	check (result == kResultTrue || result == kResultFalse, "the answer is true or false");
	if (result != kResultTrue)
		return false;
	check (std::isfinite (value) && value >= 0.0 && value <= 1.0,
	       "an accepted text gives a normalized value");
	return true;
}

struct Controller
{
	IPtr<NQ::PlugController> controller = Steinberg::owned (new NQ::PlugController);
	Controller () { controller->initialize (nullptr); }
	~Controller () { controller->terminate (); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static Controller instance;
	IEditController& controller = *instance.controller;
	const std::vector<char16_t> text = textOf (data, size);
	const auto* typed = reinterpret_cast<const TChar*> (text.data ());

	for (ParamID id = 0; id < NQ::kNumParams; ++id)
	{
		ParamValue value = 0.0;
		if (!parse (controller, id, typed, value))
			continue;
		if (id == NQ::kBypassId)
			continue; // shows as "On" or "Off", which are not numbers
		// What the value shows as reads back, and shows the same after one round.
		String128 shown{}, again{};
		check (controller.getParamStringByValue (id, value, shown) == kResultTrue, "a value has a display");
		ParamValue reread = 0.0;
		check (parse (controller, id, shown, reread), "a display string reads back");
		check (controller.getParamStringByValue (id, reread, again) == kResultTrue, "a value has a display");
		ParamValue third = 0.0;
		check (parse (controller, id, again, third), "a display string reads back");
		String128 last{};
		controller.getParamStringByValue (id, third, last);
		check (std::memcmp (again, last, sizeof again) == 0, "a display read back shows the same");
	}
	for (ParamID id : {static_cast<ParamID> (NQ::kNumParams), 0x7FFFFFFFu, 0xFFFFFFFFu})
	{
		ParamValue value = 0.0;
		check (!parse (controller, id, typed, value), "an unknown id reads nothing");
	}
	return 0;
}
