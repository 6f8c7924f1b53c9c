//------------------------------------------------------------------------
// nq-lv2-ttl: writes the LV2 bundle's Turtle files, the ports from the
// parameter table and the presets from the factory preset table, each
// preset's values parsed by the controller and its state written by the
// processor, as the VST 3 presets are made.
//     nq-lv2-ttl PRESET_TABLE BUNDLE_FOLDER
//------------------------------------------------------------------------
#include "lv2ports.h"
#include "lv2values.h"

#include "errors.h"
#include "presettable.h"

#include "panel/lv2presetfile.h"
#include "plugcontroller.h"
#include "plugprocessor.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/common/memorystream.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace NQ;
using namespace NQ::Lv2;
using namespace Steinberg;
using namespace Steinberg::Vst;

// Each 16-bit unit is cut to one char, which holds for ASCII alone. A null pointer gives an empty
// string, since the loop tests the pointer before reading through it.
std::string utf8 (const char16_t* text)
{
	std::string out;
	for (; text && *text; ++text)
		out += static_cast<char> (*text); // the table's titles and units are ASCII
	return out;
}

// Both sides of the title comparison in makePresets pass through here, so a table may spell a
// title in any case. The cast to unsigned char is needed because tolower is undefined for negative
// char values.
std::string lower (std::string s)
{
	for (char& c : s)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return s;
}

using Lv2Presets::base64;
using Lv2Presets::turtleNumber;

std::string quoted (const std::string& text)
{
	return Lv2Presets::turtleString (text);
}

/** The preset's address: its name in lower case, words joined by hyphens. */
std::string presetUri (const std::string& name)
{
	// Each character that is not a letter or digit becomes its own hyphen, and runs are not
	// joined: "Big Hall 2" gives "big-hall-2" and "A & B" gives "a---b". Names must therefore
	// differ in more than case or punctuation to get different addresses. The manifest and the
	// presets file both build their addresses here, which keeps them matching.
	std::string slug;
	for (char c : name)
		slug += std::isalnum (static_cast<unsigned char> (c)) ? static_cast<char> (std::tolower (c)) : '-';
	return std::string (kPresetUriBase) + slug;
}

/** LV2's unit for the table's unit text; a unit LV2 has no name for is described in place. */
std::string unitOf (const std::string& units)
{
	// The result goes into the Turtle text unquoted, directly after units:unit, so it must be a
	// prefixed name or a complete bracketed node.
	if (units == "dB")
		return "units:db";
	if (units == "%")
		return "units:pc";
	if (units == "ms")
		return "units:ms";
	if (units == "s")
		return "units:s";
	if (units == "Hz")
		return "units:hz";
	if (units == "m3")
		return "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label \"cubic metres\" ;\n\t\t\tunits:symbol \"m3\" ;\n"
		       "\t\t\tunits:render \"%.0f m3\"\n\t\t]";
	// A new unit in the parameter table needs a branch above. Until it has one, the exception ends
	// the run in main with exit code 1, before the plug-in's file is written.
	throw std::runtime_error ("no LV2 unit for \"" + units + "\"");
}

// Prefixes hold for one Turtle document only, so each generated file starts with this block. A
// prefix used in any of them must be declared here, or a parser rejects that file.
const char* kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                        "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                        "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                        "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                        "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                        "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                        "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

struct Preset
{
	// The name supplies the label and the address, the purpose the comment in the presets file.
	velaro::PresetRow row;
	// Indexed by parameter id. The zero initialiser matters: it is the value of a parameter that
	// the row may leave out.
	double normalized[kNumParams]{};
	// Exactly kStateSize bytes once makePresets has filled it.
	std::vector<uint8_t> state;
};

/** Every row's values through the controller's own parsing, then the
    processor's state after taking them in as a host delivers them. */
std::vector<Preset> makePresets (const std::string& table)
{
	// One controller parses all rows, while each row gets a fresh processor, so nothing from one
	// preset can reach the state of the next.
	IPtr<PlugController> controller = Steinberg::owned (new PlugController);
	controller->initialize (nullptr);

	std::vector<Preset> presets;
	for (const velaro::PresetRow& row : velaro::readPresetTable (table))
	{
		Preset preset;
		preset.row = row;
		// Tracks which parameters the row named. The value itself cannot tell, because 0.0 is also
		// a valid normalized value.
		bool given[kNumParams]{};
		for (const auto& [title, value] : row.values)
		{
			uint32_t id = 0;
			// Linear search by title, ignoring case; id stops at kNumParams when nothing matches.
			while (id < kNumParams && lower (utf8 (kParamTable[id].title)) != lower (title))
				++id;
			if (id == kNumParams)
				throw std::runtime_error (row.name + ": no parameter named " + title);
			// Widens the text char by char for the controller's UTF-16 parser. The string must
			// stay alive through the call below, which receives a pointer into it; the const_cast
			// is there because that parameter is not const.
			std::u16string text (value.begin (), value.end ());
			if (controller->getParamValueByString (
			        id, reinterpret_cast<TChar*> (const_cast<char16_t*> (text.c_str ())),
			        preset.normalized[id]) != kResultOk)
				throw std::runtime_error (row.name + ": " + title + " cannot be " + value);
			given[id] = true;
		}
		// Only ids from kLevelId upwards are required. Those below it may be missing from the
		// table and then keep 0.0.
		for (uint32_t id = kLevelId; id < kNumParams; ++id)
			if (!given[id])
				throw std::runtime_error (row.name + ": no value for " + utf8 (kParamTable[id].title));

		// The calls follow the VST 3 life cycle: initialize, setupProcessing, setActive, process,
		// and terminate at the end. The setup names offline 64-bit processing, blocks of at most
		// 512 samples and a rate of 48 kHz.
		IPtr<PlugProcessor> processor = Steinberg::owned (new PlugProcessor);
		processor->initialize (nullptr);
		ProcessSetup setup{kOffline, kSample64, 512, 48000.0};
		processor->setupProcessing (setup);
		processor->setActive (true);
		// A read-only change list with one queue per parameter. It lives on the stack, so addRef
		// and release count nothing and delete nothing, and the processor must not keep a pointer
		// to it after process returns.
		struct Changes : IParameterChanges
		{
			struct Queue : IParamValueQueue
			{
				ParamID id{0};
				ParamValue value{0};
				ParamID PLUGIN_API getParameterId () override { return id; }
				int32 PLUGIN_API getPointCount () override { return 1; }
				tresult PLUGIN_API getPoint (int32, int32& offset, ParamValue& v) override
				{
					// The point index is ignored because getPointCount reports a single point; it
					// sits at the start of the block.
					offset = 0;
					v = value;
					return kResultOk;
				}
				tresult PLUGIN_API addPoint (int32, ParamValue, int32&) override { return kResultFalse; }
				tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
				uint32 PLUGIN_API addRef () override { return 1; }
				uint32 PLUGIN_API release () override { return 1; }
			} queues[kNumParams];
			int32 PLUGIN_API getParameterCount () override { return kNumParams; }
			// The index is not checked; it must be below getParameterCount.
			IParamValueQueue* PLUGIN_API getParameterData (int32 i) override { return &queues[i]; }
			IParamValueQueue* PLUGIN_API addParameterData (const ParamID&, int32&) override
			{
				return nullptr;
			}
			tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
			uint32 PLUGIN_API addRef () override { return 1; }
			uint32 PLUGIN_API release () override { return 1; }
		} changes;
		// All parameters are sent, including those left at 0.0, so the state does not rest on the
		// processor's own defaults.
		for (uint32_t id = 0; id < kNumParams; ++id)
		{
			changes.queues[id].id = id;
			changes.queues[id].value = preset.normalized[id];
		}
		// The rest stays zero: no samples and no audio buses. In VST 3 such a call only delivers
		// parameter changes. The sample size matches the one given to setupProcessing.
		ProcessData data{};
		data.processMode = kOffline;
		data.symbolicSampleSize = kSample64;
		data.inputParameterChanges = &changes;
		processor->process (data);
		processor->setActive (false);
		MemoryStream stream;
		// The exact size is checked because the copy below reads kStateSize bytes and the presets
		// file states that length.
		if (processor->getState (&stream) != kResultOk || stream.getSize () != kStateSize)
			throw std::runtime_error (row.name + ": the processor wrote no state");
		// The bytes are copied out because the stream and its buffer end with this pass of the
		// loop.
		const auto* bytes = reinterpret_cast<const uint8_t*> (stream.getData ());
		preset.state.assign (bytes, bytes + kStateSize);
		processor->terminate ();
		presets.push_back (std::move (preset));
	}
	controller->terminate ();
	return presets;
}

// The text is one long statement about the plug-in whose port list stays open across several
// steps: control ports first, then four audio ports, then latency. Ports before the last end in a
// comma and the latency port ends in the full stop, so a new port must go before it.
std::string pluginTtl ()
{
	const PortValues values;
	std::ostringstream t;
	t << kPrefixes;
	// The two groups are subjects of their own, so that the audio ports and the mainInput and
	// mainOutput lines can refer to them.
	t << "<" << kPluginUri << "#in>\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"in\" ;\n"
	  << "\trdfs:label \"Input\" .\n\n";
	t << "<" << kPluginUri << "#out>\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"out\" ;\n"
	  << "\trdfs:label \"Output\" .\n\n";
	// The minor version is doubled to stay even: 3 is written as 6.
	t << "<" << kPluginUri << ">\n\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
	  << "\tdoap:name " << quoted (NQ_PLUGIN_NAME) << " ;\n"
	  << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted (NQ_VENDOR) << " ;\n\t\tfoaf:homepage <"
	  << NQ_VENDOR_URL << "> ;\n\t\tfoaf:mbox <" << NQ_VENDOR_EMAIL << ">\n\t] ;\n"
	  << "\trdfs:comment \"A stereo hall reverb.\" ;\n"
	  // LV2 versions: an even minor version is a release.
	  << "\tlv2:minorVersion " << NQ_VERSION_MINOR * 2 << " ;\n\tlv2:microVersion " << NQ_VERSION_PATCH
	  << " ;\n"
	  << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
	  << "\tlv2:extensionData state:interface ;\n"
	  << "\tpg:mainInput <" << kPluginUri << "#in> ;\n\tpg:mainOutput <" << kPluginUri << "#out> ;\n"
	  << "\tui:ui <" << kUiUri << "> , <" << kGtk3UiUri << "> ;\n\tlv2:port ";
	// The port index is the parameter id. The editor relies on this, since it writes to and reads
	// from ports by parameter id without a lookup.
	for (uint32_t id = 0; id < kNumParams; ++id)
	{
		const ParamDef& def = kParamTable[id];
		t << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << id << " ;\n\t\tlv2:symbol "
		  << quoted (kParamSymbols[id]) << " ;\n\t\tlv2:name " << quoted (utf8 (def.title)) << " ;\n"
		  << "\t\tlv2:default " << turtleNumber (values.defaultPort (id)) << " ;\n\t\tlv2:minimum "
		  << turtleNumber (static_cast<float> (def.minPlain)) << " ;\n\t\tlv2:maximum "
		  << turtleNumber (static_cast<float> (def.maxPlain));
		// A toggle gets no unit, so its unit text is never looked up; the other parameters need
		// one that unitOf knows.
		if (def.law == ParamLaw::Toggle)
			t << " ;\n\t\tlv2:portProperty lv2:toggled , lv2:integer";
		else
			t << " ;\n\t\tunits:unit " << unitOf (utf8 (def.units));
		if (def.law == ParamLaw::Exponential)
			t << " ;\n\t\tlv2:portProperty pprops:logarithmic";
		t << "\n\t] , ";
	}
	// Symbol and name in pairs: port i uses entries 2i and 2i + 1.
	const char* audio[] = {"in_l", "Left In", "in_r", "Right In", "out_l", "Left Out", "out_r", "Right Out"};
	// The first two ports are inputs, and odd ones are right channels. For i = 3 this writes an
	// output at index kAudioInLeft + 3 with symbol "out_r", in group #out, designated right.
	for (uint32_t i = 0; i < 4; ++i)
		t << "[\n\t\ta lv2:" << (i < 2 ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n\t\tlv2:index "
		  << kAudioInLeft + i << " ;\n\t\tlv2:symbol " << quoted (audio[2 * i]) << " ;\n\t\tlv2:name "
		  << quoted (audio[2 * i + 1]) << " ;\n\t\tpg:group <" << kPluginUri << (i < 2 ? "#in" : "#out")
		  << "> ;\n\t\tlv2:designation pg:" << (i % 2 ? "right" : "left") << "\n\t] , ";
	// Minimum, maximum and default are all 0, which declares a latency of zero frames. A host may
	// leave the port unconnected.
	t << "[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " << kLatencyPort
	  << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
	  << "\t\tlv2:designation lv2:latency ;\n"
	  << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , "
	     "pprops:notOnGUI ;\n"
	  << "\t\tunits:unit units:frame ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 0 ;\n\t\tlv2:default 0\n\t] "
	     ".\n\n";

	// These lists must agree with the editor's code: instantiate returns null without a parent
	// window but copes without resize and touch, and extensionData answers for the two interfaces
	// named here.
	t << "<" << kUiUri << ">\n\ta ui:X11UI ;\n"
	  << "\tlv2:requiredFeature ui:parent ;\n"
	  << "\tlv2:optionalFeature ui:idleInterface , ui:resize , ui:touch ;\n"
	  << "\tlv2:extensionData ui:idleInterface , ui:resize .\n\n";
	// The same panel as a GTK 3 widget: what GTK 3 hosts without suil's X11
	// wrapper show. It runs on GLib's main loop and sizes itself.
	t << "<" << kGtk3UiUri << ">\n\ta ui:Gtk3UI ;\n"
	  << "\tlv2:optionalFeature ui:touch .\n";
	return t.str ();
}

// Hosts read the manifest first to discover what a bundle holds, so it has just the types,
// binaries and labels, with seeAlso pointing to the file that has the rest.
std::string manifestTtl (const std::vector<Preset>& presets)
{
	std::ostringstream t;
	t << kPrefixes;
	t << "<" << kPluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << kBinaryName << "> ;\n\trdfs:seeAlso <"
	  << kPluginTtl << "> .\n\n";
	t << "<" << kUiUri << ">\n\ta ui:X11UI ;\n\tui:binary <" << kUiBinaryName << "> ;\n\trdfs:seeAlso <"
	  << kPluginTtl << "> .\n\n";
	t << "<" << kGtk3UiUri << ">\n\ta ui:Gtk3UI ;\n\tui:binary <" << kGtk3UiBinaryName
	  << "> ;\n\trdfs:seeAlso <" << kPluginTtl << "> .\n";
	for (const Preset& p : presets)
		t << "\n<" << presetUri (p.row.name) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kPluginUri
		  << "> ;\n\trdfs:label " << quoted (p.row.name) << " ;\n\trdfs:seeAlso <" << kPresetsTtl << "> .\n";
	return t.str ();
}

std::string presetsTtl (const std::vector<Preset>& presets)
{
	const PortValues values;
	std::ostringstream t;
	t << kPrefixes;
	// Describes the property under which each preset below stores its state.
	t << "<" << kStateKey << ">\n\ta rdf:Property ;\n\trdfs:label \"processor state\" ;\n"
	  << "\trdfs:comment \"The processor's state stream, " << kStateSize << " bytes.\" .\n\n";
	// Each preset carries its settings twice, as port values and as the processor's state. The
	// port symbols come from the same table as in pluginTtl, which is how a host matches values to
	// ports.
	for (const Preset& p : presets)
	{
		t << "<" << presetUri (p.row.name) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kPluginUri
		  << "> ;\n\trdfs:label " << quoted (p.row.name) << " ;\n\trdfs:comment " << quoted (p.row.purpose)
		  << " ;\n\tlv2:port ";
		// The values the ports show for the state, so that a host that sets
		// the ports after restoring the state changes nothing.
		for (uint32_t id = 0; id < kNumParams; ++id)
			t << (id ? " , " : "") << "[\n\t\tlv2:symbol " << quoted (kParamSymbols[id])
			  << " ;\n\t\tpset:value " << turtleNumber (values.normalizedToPort (id, p.normalized[id]))
			  << "\n\t]";
		// The state is binary, so it is written as base64 with its datatype.
		t << " ;\n\tstate:state [\n\t\t<" << kStateKey << "> \"" << base64 (p.state)
		  << "\"^^xsd:base64Binary\n\t] .\n\n";
	}
	return t.str ();
}

void write (const std::filesystem::path& path, const std::string& text)
{
	// Written beside and renamed, so a failed run leaves no half file for a host.
	const std::filesystem::path part = path.string () + ".part";
	{
		// Truncation drops whatever an earlier run left in the part file. The inner scope closes
		// the file before it is renamed.
		std::ofstream file (part, std::ios::binary | std::ios::trunc);
		file << text;
		// Flushing here pushes buffered text out, so that a write error shows before the rename.
		if (!file.flush ())
			throw std::runtime_error ("cannot write " + part.string ());
	}
	std::filesystem::rename (part, path);
}

} // namespace

// Exit codes: 0 for success, 1 for a failed run, 2 for a wrong number of arguments.
int main (int argc, char** argv)
{
	if (argc != 3)
	{
		std::cerr << "usage: nq-lv2-ttl PRESET_TABLE BUNDLE_FOLDER\n";
		return 2;
	}
	try
	{
		// The presets come first, so a mistake in the table stops the run before the bundle folder
		// is touched.
		const std::vector<Preset> presets = makePresets (argv[1]);
		const std::filesystem::path bundle (argv[2]);
		std::filesystem::create_directories (bundle);
		write (bundle / kPluginTtl, pluginTtl ());
		write (bundle / kPresetsTtl, presetsTtl (presets));
		// The manifest goes last because it points to the other two files, which are then in
		// place.
		write (bundle / "manifest.ttl", manifestTtl (presets));
	}
	catch (const std::exception& e)
	{
		std::cerr << "nq-lv2-ttl: " << e.what () << "\n";
		return 1;
	}
	return 0;
}
