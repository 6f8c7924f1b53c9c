#include "factorypresets.h"
#include "plugparameters.h"
#include "plugparamtable.h"
#include "presettable.h"

#include "pluginterfaces/base/smartpointer.h"

#include <cctype>
#include <string_view>

namespace NQ
{

namespace
{

// The table's text, put here by the build.
constexpr std::string_view kTable =
#include "factorypresettable.inc"
    ;

bool sameTitle (const char16_t* title, const std::string& text)
{
	size_t i = 0;
	for (; title[i]; ++i)
		if (i >= text.size () ||
		    std::tolower (static_cast<unsigned char> (text[i])) != std::tolower (static_cast<int> (title[i])))
			return false;
	return i == text.size ();
}

/** A row as the processor's state; false when a title or value is not the
    parameters' or a parameter has no value. */
bool stateOf (const PresetTableRow& row, PlugState& state)
{
	state = PlugState::startValues ();
	state.bypass = false;
	bool given[kNumParams]{};
	for (const auto& [title, text] : row.values)
	{
		uint32_t id = 0;
		while (id < kNumParams && !sameTitle (kParamTable[id].title, title))
			++id;
		if (id == kBypassId || id >= kNumParams)
			return false;
		const Steinberg::IPtr<Steinberg::Vst::Parameter> parameter =
		    Steinberg::owned (makeParameter (kParamTable[id]));
		const std::u16string text16 (text.begin (), text.end ()); // the table's values are ASCII
		double normalized = 0.0;
		if (!parameter->fromString (reinterpret_cast<const Steinberg::Vst::TChar*> (text16.c_str ()),
		                            normalized))
			return false;
		state.normValue[id - kLevelId] = normalized;
		given[id] = true;
	}
	for (uint32_t id = kLevelId; id < kNumParams; ++id)
		if (!given[id])
			return false;
	return true;
}

std::vector<FactoryPreset> readTable ()
{
	std::vector<FactoryPreset> presets;
	std::vector<PresetTableRow> rows;
	PresetTableError error;
	// The build makes the preset files from the same table and stops on a
	// fault, so a row left out here is never expected.
	if (!parsePresetTable (kTable, rows, error))
		return presets;
	for (const PresetTableRow& row : rows)
	{
		FactoryPreset preset{row.name, row.purpose, {}};
		if (stateOf (row, preset.state))
			presets.push_back (std::move (preset));
	}
	return presets;
}

} // namespace

const std::vector<FactoryPreset>& factoryPresets ()
{
	static const std::vector<FactoryPreset> presets = readTable ();
	return presets;
}

} // namespace NQ
