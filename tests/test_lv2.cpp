//------------------------------------------------------------------------
// The LV2 bundle as lilv, the library most LV2 hosts use, sees and runs it:
// its description against the parameter table, renders against the VST 3
// bundle's 32-bit processing, the state extension, the factory presets
// against their table, and what hosts may hand it.
//------------------------------------------------------------------------
#include "hostkit/host.h"
#include "panel/factorypresets.h"
#include "panel/lv2presetfile.h"
#include "plugcontroller.h"
#include "plugparamtable.h"
#include "plugstate.h"
#include "presettable.h"

#include "lv2ports.h"
#include "lv2values.h"

#include "public.sdk/source/common/memorystream.h"

#include "public.sdk/source/common/memorystream.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace NQ::Lv2;

namespace
{

const std::string kLv2Bundle = NQ_LV2_BUNDLE_PATH;
const std::string kVst3Bundle = NQ_BUNDLE_PATH;

// Narrowing each UTF-16 unit to a char keeps ASCII titles intact and would garble anything else.
// The tests use the result both for trace messages and to match port names and preset table
// titles.
std::string titleOf (uint32_t id)
{
	std::string s;
	for (const char16_t* c = NQ::kParamTable[id].title; *c; ++c)
		s += static_cast<char> (*c);
	return s;
}

//------------------------------------------------------------------------
/** The host side: a URID map, the world with our bundle, and the plug-in. */
class Lv2Host
{
public:
	// Loads the LV2 specifications and this one bundle rather than whatever is installed, so other
	// plug-ins on the machine cannot affect a result. If the bundle does not describe the plug-in,
	// plugin stays null, which the fixture's SetUp turns into a failure.
	Lv2Host ()
	{
		world = lilv_world_new ();
		lilv_world_load_specifications (world);
		// The trailing slash matters: lilv expects a bundle URI to name a directory, and relative
		// URIs in the manifest resolve against it.
		LilvNode* bundle = lilv_new_file_uri (world, nullptr, (kLv2Bundle + "/").c_str ());
		lilv_world_load_bundle (world, bundle);
		lilv_node_free (bundle);
		LilvNode* uri = lilv_new_uri (world, kPluginUri);
		plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
		lilv_node_free (uri);
		// Both callbacks get this object as their handle, and featureList points at its members,
		// so an Lv2Host has to stay at one address while a plug-in uses its features.
		map.handle = this;
		map.map = [] (LV2_URID_Map_Handle h, const char* u) -> LV2_URID
		{
			auto& ids = static_cast<Lv2Host*> (h)->ids;
			auto it = ids.find (u);
			// The size is read before the insertion, so the first URI gets 1, the second 2 and so
			// on. Zero is never handed out, because LV2 reserves it for "no URID". A URI asked for
			// again gets its earlier number.
			if (it == ids.end ())
				it = ids.emplace (u, static_cast<LV2_URID> (ids.size () + 1)).first;
			return it->second;
		};
		unmap.handle = this;
		unmap.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) -> const char*
		{
			// A linear search is enough for the few URIs here. The returned pointer stays good
			// while the map grows, since std::map does not move its keys on insertion. An unknown
			// id gives null.
			for (const auto& [u, i] : static_cast<Lv2Host*> (h)->ids)
				if (i == id)
					return u.c_str ();
			return nullptr;
		};
	}
	~Lv2Host ()
	{
		// The nodes belong to the world, so they must go first. Left to the member destructor,
		// they would be freed after this body, when the world no longer exists.
		nodes.clear ();
		lilv_world_free (world);
	}

	// Makes a URI node that the host keeps until its own destruction, so callers must not free it.
	// That suits the class and property nodes used in queries; nodes which lilv returns to the
	// caller are freed in the tests.
	LilvNode* uri (const char* text)
	{
		nodes.emplace_back (lilv_new_uri (world, text), &lilv_node_free);
		return nodes.back ().get ();
	}
	const LV2_Feature* const* features () { return featureList; }

	LilvWorld* world{nullptr};
	const LilvPlugin* plugin{nullptr};
	LV2_URID_Map map{};
	LV2_URID_Unmap unmap{};
	std::map<std::string, LV2_URID> ids;

private:
	LV2_Feature mapFeature{LV2_URID__map, &map};
	LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
	// LV2 feature arrays end with a null pointer. The order of declaration also counts: map and
	// unmap come before the features that point to them, and those come before this list.
	const LV2_Feature* featureList[3]{&mapFeature, &unmapFeature, nullptr};
	std::vector<std::unique_ptr<LilvNode, void (*) (LilvNode*)>> nodes;
};

/** One instance with its ports connected to buffers of its own. */
class Instance
{
public:
	Instance (Lv2Host& host, double rate, const LV2_Feature* const* features)
	    : host (host), instance (lilv_plugin_instantiate (host.plugin, rate, features))
	{
		// The port values are filled in even when instantiation failed, and before connecting, so
		// the plug-in never sees a control port with an arbitrary value.
		for (uint32_t id = 0; id < NQ::kNumParams; ++id)
			controls[id] = static_cast<float> (NQ::kParamTable[id].defaultPlain);
		if (!instance)
			return;
		// The parameter id doubles as the port index. The ports stay connected to this array for
		// the instance's whole life, so a test changes a parameter by writing to controls, and the
		// plug-in can see it at the next run.
		for (uint32_t id = 0; id < NQ::kNumParams; ++id)
			lilv_instance_connect_port (instance, id, &controls[id]);
		lilv_instance_connect_port (instance, kLatencyPort, &latency);
	}
	explicit Instance (Lv2Host& host, double rate = 48000.) : Instance (host, rate, host.features ()) {}
	~Instance ()
	{
		// A refused instance is null and needs no cleanup. An active one has to be deactivated
		// before it is freed, as LV2 demands.
		if (instance)
		{
			if (active)
				lilv_instance_deactivate (instance);
			lilv_instance_free (instance);
		}
	}
	bool ok () const { return instance != nullptr; }
	void activate ()
	{
		lilv_instance_activate (instance);
		active = true;
	}
	/** Runs frames of in (interleaved stereo) in place of the output, appending to out. */
	void run (const float* inL, const float* inR, uint32_t frames, std::vector<float>& outL,
	          std::vector<float>& outR)
	{
		// The buffers are local copies, so after this call the audio ports point to memory that is
		// gone. The next run connects new ones; code that calls lilv_instance_run directly has to
		// call connectAudio first.
		std::vector<float> l (inL, inL + frames), r (inR, inR + frames), ol (frames), orr (frames);
		connectAudio (l.data (), r.data (), ol.data (), orr.data ());
		lilv_instance_run (instance, frames);
		outL.insert (outL.end (), ol.begin (), ol.end ());
		outR.insert (outR.end (), orr.begin (), orr.end ());
	}
	void connectAudio (const float* inL, const float* inR, float* outL, float* outR)
	{
		// lilv's connect call takes a plain void pointer for inputs and outputs alike, so the
		// const has to be cast away here although these are input ports.
		lilv_instance_connect_port (instance, kAudioInLeft, const_cast<float*> (inL));
		lilv_instance_connect_port (instance, kAudioInRight, const_cast<float*> (inR));
		lilv_instance_connect_port (instance, kAudioOutLeft, outL);
		lilv_instance_connect_port (instance, kAudioOutRight, outR);
	}
	const LV2_State_Interface* stateInterface () const
	{
		return static_cast<const LV2_State_Interface*> (
		    lilv_instance_get_extension_data (instance, LV2_STATE__interface));
	}
	/** The state extension's save, as bytes; empty when it fails. */
	std::vector<uint8_t> saveState ()
	{
		struct Sink
		{
			std::vector<uint8_t> bytes;
			uint32_t type{0};
			uint32_t key{0};
		} sink;
		// The lambda captures nothing so that it converts to the C callback type; the sink travels
		// as the handle instead. The bytes are copied, because the value need only live for the
		// duration of the store call. A second store would replace the first.
		const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size,
		                       uint32_t type, uint32_t) -> LV2_State_Status
		{
			auto* s = static_cast<Sink*> (h);
			s->bytes.assign (static_cast<const uint8_t*> (value), static_cast<const uint8_t*> (value) + size);
			s->type = type;
			s->key = key;
			return LV2_STATE_SUCCESS;
		};
		// A refused save returns before the checks below. That is the path of an instance without
		// a URID map, where an empty vector is the expected answer.
		if (stateInterface ()->save (lilv_instance_get_handle (instance), store, &sink, 0, nullptr) !=
		    LV2_STATE_SUCCESS)
			return {};
		// The ids are looked up in the same map the plug-in was given, so equal numbers mean equal
		// URIs.
		EXPECT_EQ (sink.type, host.map.map (host.map.handle, LV2_ATOM__Chunk));
		EXPECT_EQ (sink.key, host.map.map (host.map.handle, kStateKey));
		return sink.bytes;
	}
	/** The state extension's restore of the given value. */
	LV2_State_Status restoreState (const std::vector<uint8_t>& bytes, uint32_t type)
	{
		// Holds a pointer to the caller's bytes, not a copy, which is enough since the restore
		// call finishes before this function returns.
		struct Source
		{
			const std::vector<uint8_t>* bytes;
			uint32_t type;
			uint32_t key;
		} source{&bytes, type, host.map.map (host.map.handle, kStateKey)};
		const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* t,
		                          uint32_t* flags) -> const void*
		{
			auto* s = static_cast<Source*> (h);
			// Null is how LV2 says that nothing is stored under a key, so a plug-in asking for a
			// different key finds no state. For an empty vector the size is 0 and the data pointer
			// may itself be null, so the plug-in can meet either form of "nothing there".
			if (key != s->key)
				return nullptr;
			*size = s->bytes->size ();
			*t = s->type;
			*flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
			return s->bytes->data ();
		};
		return stateInterface ()->restore (lilv_instance_get_handle (instance), retrieve, &source, 0,
		                                   nullptr);
	}
	/** The instance's state as a host takes it through lilv: its ports and
	    the state extension's save. */
	LilvState* lilvState ()
	{
		// The four null arguments are folders for files a plug-in might write with its state; none
		// are used here. Control values come from the callback, which finds the parameter by its
		// port symbol, and the rest comes from the plug-in's own save. The caller frees the
		// result.
		return lilv_state_new_from_instance (
		    host.plugin, instance, &host.map, nullptr, nullptr, nullptr, nullptr,
		    [] (const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void*
		    {
			    auto* self = static_cast<Instance*> (user);
			    for (uint32_t id = 0; id < NQ::kNumParams; ++id)
				    if (std::strcmp (symbol, kParamSymbols[id]) == 0)
				    {
					    *size = sizeof (float);
					    *type = self->host.map.map (self->host.map.handle, LV2_ATOM__Float);
					    // Points straight into controls, so lilv reads the value the port holds
					    // now, including one that no run has taken in yet.
					    return &self->controls[id];
				    }
			    return nullptr;
		    },
		    this, 0, host.features ());
	}
	/** lilv's restore of a state, setting the ports as hosts do. */
	void restore (const LilvState* state)
	{
		// lilv calls the plug-in's restore and hands the port values to this callback. They land
		// in controls, so the plug-in sees both the restored state and the matching ports at the
		// next run. A value that is not four bytes long is left out, as is a symbol that belongs
		// to no parameter.
		lilv_state_restore (
		    state, instance,
		    [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
		    {
			    auto* self = static_cast<Instance*> (user);
			    for (uint32_t id = 0; id < NQ::kNumParams; ++id)
				    if (size == sizeof (float) && std::strcmp (symbol, kParamSymbols[id]) == 0)
					    std::memcpy (&self->controls[id], value, sizeof (float));
		    },
		    this, 0, host.features ());
	}

	// Only a reference: the host supplies the plug-in, the URID map and the features, so it has to
	// outlive the instance.
	Lv2Host& host;
	LilvInstance* instance;
	float controls[NQ::kNumParams]{};
	// Starts at a value the test does not expect, so a plug-in that never wrote its latency port
	// could not pass for one that reports zero.
	float latency{-1.f};
	bool active{false};
};

/** A reproducible stereo test signal: noise bursts with silence between. */
void makeInput (std::vector<float>& l, std::vector<float>& r, size_t frames)
{
	// The noise is on for 4000 frames and off for 8000: frames 0 to 3999 sound, 4000 to 11999 are
	// silent, and 12000 starts the next burst. The generator also steps during silence, so a
	// frame's value depends on its index alone. Dividing a signed 32-bit number by 2^32 gives
	// samples from -0.5 up to 0.5.
	l.resize (frames);
	r.resize (frames);
	uint32_t seed = 1234567;
	for (size_t i = 0; i < frames; ++i)
	{
		const bool on = (i / 4000) % 3 == 0;
		seed = seed * 1664525u + 1013904223u;
		l[i] = on ? static_cast<float> (static_cast<int32_t> (seed) / 4294967296.0) : 0.f;
		seed = seed * 1664525u + 1013904223u;
		r[i] = on ? static_cast<float> (static_cast<int32_t> (seed) / 4294967296.0) : 0.f;
	}
}

/** The processor's state stream for a record, as the VST 3 host takes it. */
std::vector<char> stateForHost (const NQ::PlugState& record)
{
	MemoryStream stream;
	EXPECT_EQ (NQ::writeState (&stream, record), kResultOk);
	return std::vector<char> (stream.getData (), stream.getData () + stream.getSize ());
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
	// Comparing memory is stricter than comparing floats: 0 and -0 count as different, and a NaN
	// equals another with the same bits. The size check comes first, so memcmp never reads past
	// the shorter vector.
	return a.size () == b.size () && std::memcmp (a.data (), b.data (), a.size () * sizeof (float)) == 0;
}

bool allFinite (const std::vector<float>& v)
{
	return std::all_of (v.begin (), v.end (), [] (float x) { return std::isfinite (x); });
}

// The same stream as stateForHost, but as the unsigned bytes that Instance::saveState returns, so
// that the two can be compared directly.
std::vector<uint8_t> stateBytes (const NQ::PlugState& state)
{
	MemoryStream stream;
	EXPECT_EQ (NQ::writeState (&stream, state), kResultOk);
	const auto* data = reinterpret_cast<const uint8_t*> (stream.getData ());
	return std::vector<uint8_t> (data, data + stream.getSize ());
}

/** A folder of the test's own, gone with it. */
struct ScratchFolder
{
	ScratchFolder ()
	{
		// create_directory returns false when the folder already exists, so a name clash just
		// draws another number. The loop therefore ends with a folder this object created itself,
		// which is what allows the destructor to remove it with its contents.
		std::random_device random;
		do
			path = std::filesystem::temp_directory_path () / ("nq-lv2-" + std::to_string (random ()));
		while (!std::filesystem::create_directory (path));
	}
	~ScratchFolder () { std::filesystem::remove_all (path); }
	std::filesystem::path path;
};

//------------------------------------------------------------------------
class Lv2Bundle : public testing::Test
{
protected:
	void SetUp () override
	{
		// A fatal failure in SetUp keeps the test body from running, so the tests can use
		// host.plugin without checking it. googletest builds a new fixture for each test, so each
		// starts with a world of its own and presets loaded in one are not seen in another.
		ASSERT_NE (host.plugin, nullptr) << "no " << kPluginUri << " in " << kLv2Bundle;
	}
	Lv2Host host;
};

TEST_F (Lv2Bundle, PortsAreTheParametersInIdOrderThenStereoAudioAndLatency)
{
	const LilvPlugin* p = host.plugin;
	// Fatal, because the port lookups below go by index and rely on the count being right.
	ASSERT_EQ (lilv_plugin_get_num_ports (p), kNumPorts);
	LilvNode* control = host.uri (LV2_CORE__ControlPort);
	LilvNode* audio = host.uri (LV2_CORE__AudioPort);
	LilvNode* input = host.uri (LV2_CORE__InputPort);
	LilvNode* output = host.uri (LV2_CORE__OutputPort);
	LilvNode* unit = host.uri ("http://lv2plug.in/ns/extensions/units#unit");
	LilvNode* toggled = host.uri (LV2_CORE__toggled);
	LilvNode* logarithmic = host.uri ("http://lv2plug.in/ns/ext/port-props#logarithmic");
	// Maps the parameter table's unit texts to the names in the LV2 units vocabulary. "%" becomes
	// "pc", for example, so the port must point to units#pc.
	const std::map<std::string, std::string> units{
	    {"dB", "db"}, {"%", "pc"}, {"ms", "ms"}, {"s", "s"}, {"Hz", "hz"}};

	for (uint32_t id = 0; id < NQ::kNumParams; ++id)
	{
		SCOPED_TRACE (titleOf (id));
		const NQ::ParamDef& def = NQ::kParamTable[id];
		const LilvPort* port = lilv_plugin_get_port_by_index (p, id);
		EXPECT_TRUE (lilv_port_is_a (p, port, control));
		EXPECT_TRUE (lilv_port_is_a (p, port, input));
		EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (p, port)), kParamSymbols[id]);
		LilvNode* name = lilv_port_get_name (p, port);
		EXPECT_EQ (lilv_node_as_string (name), titleOf (id));
		lilv_node_free (name);
		LilvNode *dflt = nullptr, *min = nullptr, *max = nullptr;
		lilv_port_get_range (p, port, &dflt, &min, &max);
		// The table holds plain values that are cast to float here, as lilv gives the parsed range
		// in that precision. After the cast the comparison can be exact.
		EXPECT_EQ (lilv_node_as_float (dflt), static_cast<float> (def.defaultPlain));
		EXPECT_EQ (lilv_node_as_float (min), static_cast<float> (def.minPlain));
		EXPECT_EQ (lilv_node_as_float (max), static_cast<float> (def.maxPlain));
		lilv_node_free (dflt);
		lilv_node_free (min);
		lilv_node_free (max);
		EXPECT_EQ (lilv_port_has_property (p, port, toggled), def.law == NQ::ParamLaw::Toggle);
		EXPECT_EQ (lilv_port_has_property (p, port, logarithmic), def.law == NQ::ParamLaw::Exponential);

		// There are three cases: no unit text means the port must not declare one, a text from the
		// map means the standard unit, and any other text means a blank node in which the bundle
		// describes its own unit.
		std::string ownUnit;
		for (const char16_t* c = def.units; *c; ++c)
			ownUnit += static_cast<char> (*c);
		LilvNodes* u = lilv_port_get_value (p, port, unit);
		if (ownUnit.empty ())
			EXPECT_EQ (lilv_nodes_size (u), 0u);
		else if (units.count (ownUnit))
			EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (u)),
			              ("http://lv2plug.in/ns/extensions/units#" + units.at (ownUnit)).c_str ());
		else
			EXPECT_TRUE (lilv_node_is_blank (lilv_nodes_get_first (u)))
			    << "a unit of its own for " << ownUnit;
		lilv_nodes_free (u);
	}

	LilvNode* group = host.uri ("http://lv2plug.in/ns/ext/port-groups#group");
	LilvNode* designation = host.uri (LV2_CORE__designation);
	const char* sides[] = {"left", "right"};
	// The four audio ports follow each other as in left, in right, out left, out right. So i < 2
	// picks the direction and i % 2 the side: i = 3 is an output, in the #out group, designated
	// right.
	for (uint32_t i = 0; i < 4; ++i)
	{
		const LilvPort* port = lilv_plugin_get_port_by_index (p, kAudioInLeft + i);
		EXPECT_TRUE (lilv_port_is_a (p, port, audio));
		EXPECT_TRUE (lilv_port_is_a (p, port, i < 2 ? input : output));
		LilvNodes* g = lilv_port_get_value (p, port, group);
		ASSERT_EQ (lilv_nodes_size (g), 1u);
		EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (g)),
		              (std::string (kPluginUri) + (i < 2 ? "#in" : "#out")).c_str ());
		lilv_nodes_free (g);
		LilvNodes* d = lilv_port_get_value (p, port, designation);
		ASSERT_EQ (lilv_nodes_size (d), 1u);
		EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (d)),
		              (std::string ("http://lv2plug.in/ns/ext/port-groups#") + sides[i % 2]).c_str ());
		lilv_nodes_free (d);
	}

	// Latency: reported, and zero.
	EXPECT_TRUE (lilv_plugin_has_latency (p));
	EXPECT_EQ (lilv_plugin_get_latency_port_index (p), static_cast<uint32_t> (kLatencyPort));
	Instance instance (host);
	ASSERT_TRUE (instance.ok ());
	instance.activate ();
	// The content does not matter here. A run is needed because the plug-in writes the latency
	// port then, and the value is compared after it.
	std::vector<float> inL (16, 0.f), inR (16, 0.f), outL, outR;
	instance.run (inL.data (), inR.data (), 16, outL, outR);
	EXPECT_EQ (instance.latency, 0.f);
}

TEST_F (Lv2Bundle, RequiresNothingOfTheHostAndOffersStateAnX11EditorAndAGtk3One)
{
	LilvNodes* required = lilv_plugin_get_required_features (host.plugin);
	EXPECT_EQ (lilv_nodes_size (required), 0u);
	lilv_nodes_free (required);
	EXPECT_TRUE (lilv_plugin_has_extension_data (host.plugin, host.uri (LV2_STATE__interface)));

	LilvUIs* uis = lilv_plugin_get_uis (host.plugin);
	ASSERT_EQ (lilv_uis_size (uis), 2u);
	// Keyed by the UI's URI, since lilv's order of UIs is not something to rely on. With the count
	// fixed at two above, each UI found must be one of these, with its type and its binary.
	const std::map<std::string, std::pair<std::string, std::string>> expected{
	    {kUiUri, {"http://lv2plug.in/ns/extensions/ui#X11UI", kUiBinaryName}},
	    {kGtk3UiUri, {"http://lv2plug.in/ns/extensions/ui#Gtk3UI", kGtk3UiBinaryName}}};
	LILV_FOREACH (uis, i, uis)
	{
		const LilvUI* ui = lilv_uis_get (uis, i);
		const auto it = expected.find (lilv_node_as_uri (lilv_ui_get_uri (ui)));
		ASSERT_NE (it, expected.end ()) << lilv_node_as_uri (lilv_ui_get_uri (ui));
		EXPECT_TRUE (lilv_ui_is_a (ui, host.uri (it->second.first.c_str ())));
		// Turns the file URI back into a path so that it can be compared with the bundle path. The
		// string is allocated by lilv and goes back through lilv_free.
		char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
		EXPECT_EQ (std::string (binary), kLv2Bundle + "/" + it->second.second);
		lilv_free (binary);
	}
	lilv_uis_free (uis);

	// GTK 2 and Qt hosts load the X11 editor: it must not bring GTK 3 into them.
	void* x11Ui = dlopen ((kLv2Bundle + "/" + kUiBinaryName).c_str (), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE (x11Ui, nullptr) << dlerror ();
	// On Linux this file lists what is mapped into the whole process, so it has to be read while
	// the editor is still loaded. It also shows libraries that came in through another library,
	// which a look at the editor's direct dependencies would miss.
	std::ifstream maps ("/proc/self/maps");
	const std::string mapped ((std::istreambuf_iterator<char> (maps)), std::istreambuf_iterator<char> ());
	EXPECT_EQ (mapped.find ("libgtk-3"), std::string::npos);
	dlclose (x11Ui);

	// Not even the URID map: without it, audio and ports work and only the state is refused.
	Instance bare (host, 48000., nullptr);
	ASSERT_TRUE (bare.ok ());
	bare.activate ();
	std::vector<float> in (64, 0.25f), outL, outR;
	bare.run (in.data (), in.data (), 64, outL, outR);
	EXPECT_TRUE (allFinite (outL) && allFinite (outR));
	EXPECT_TRUE (bare.saveState ().empty ());
}

//------------------------------------------------------------------------
/** A render: settings (port values) that take effect before the given block. */
struct RenderCase
{
	// Doubles as the test's name suffix, so it may hold only letters and digits.
	const char* name;
	// Pairs of parameter id and plain value in the parameter's own unit, as a port carries it; the
	// VST 3 side has to convert them.
	std::vector<std::pair<uint32_t, float>> settings;
	// An index into the test's block list, not a frame. 0 means before activation; 3 means before
	// the 333-frame block, which starts at frame 1025. An index past the list would mean the
	// settings are never applied.
	uint32_t settingsAtBlock;
};

// googletest finds this by its name and uses it to print the parameter; otherwise it would dump
// the bytes of the struct.
void PrintTo (const RenderCase& c, std::ostream* os)
{
	*os << c.name;
}

class Lv2Render : public Lv2Bundle, public testing::WithParamInterface<RenderCase>
{
};

TEST_P (Lv2Render, IsBitIdenticalToTheVst3BundlesThirtyTwoBitProcessing)
{
	const RenderCase& c = GetParam ();
	const double rate = 48000.;
	// Mixes repeated, single-frame, odd and empty blocks with one of 8192 frames, the maximum the
	// VST 3 host is set up for below. A longer block would need that setup raised as well.
	// Together they make 15694 frames, long enough to reach the input's second burst at frame
	// 12000.
	const std::vector<uint32_t> blocks{512, 512, 1, 333, 8192, 0, 2048, 4096};
	size_t total = 0;
	for (uint32_t b : blocks)
		total += b;
	std::vector<float> inL, inR;
	makeInput (inL, inR, total);

	Instance lv2 (host, rate);
	ASSERT_TRUE (lv2.ok ());
	hostkit::Host vst3;
	ASSERT_TRUE (vst3.open (kVst3Bundle)) << vst3.error ();
	ASSERT_TRUE (vst3.setup (rate, 8192, Vst::kSample32));
	if (c.settingsAtBlock == 0)
	{
		// Ports the host set before activating hold from the first sample, as a
		// state the VST 3 host restores before activating does.
		NQ::PlugState start = NQ::PlugState::startValues ();
		// The same plain value goes to both sides: directly to the LV2 port, and through the
		// controller's conversion into the VST 3 state. Bypass has a field of its own, so the
		// other parameters sit in normValue one place below their id.
		for (const auto& [id, value] : c.settings)
		{
			lv2.controls[id] = value;
			const double normalized = vst3.controller ()->plainParamToNormalized (id, value);
			if (id == NQ::kBypassId)
				start.bypass = value > 0.5f;
			else
				start.normValue[id - 1] = normalized;
		}
		// The state has to be in before setActive; set later, it could be heard as a change while
		// running instead of a starting value.
		ASSERT_TRUE (vst3.setState (stateForHost (start)));
	}
	lv2.activate ();
	ASSERT_TRUE (vst3.setActive (true));

	std::vector<float> lv2L, lv2R, vstL, vstR;
	size_t at = 0;
	for (uint32_t b = 0; b < blocks.size (); ++b)
	{
		// The b > 0 test keeps settings for block 0 from being applied a second time, since they
		// went in before activation.
		if (b == c.settingsAtBlock && b > 0)
			for (const auto& [id, value] : c.settings)
			{
				lv2.controls[id] = value;
				// The same plain value, as the VST 3 host's controller makes it normalized.
				vst3.setParameter (id, id == NQ::kBypassId
				                           ? (value > 0.5f ? 1.0 : 0.0)
				                           : vst3.controller ()->plainParamToNormalized (id, value));
			}
		const uint32_t n = blocks[b];
		lv2.run (inL.data () + at, inR.data () + at, n, lv2L, lv2R);
		// The VST 3 call takes pointers to non-const samples, so it gets copies and the shared
		// input stays the same for both sides.
		std::vector<float> l (inL.begin () + at, inL.begin () + at + n),
		    r (inR.begin () + at, inR.begin () + at + n);
		std::vector<float> ol (n), orr (n);
		float* in[] = {l.data (), r.data ()};
		float* out[] = {ol.data (), orr.data ()};
		// An LV2 host may run zero frames to pass on port changes. The VST 3 counterpart is a
		// parameter flush without audio, so the block with n = 0 goes that way.
		if (n > 0)
			vst3.process (in, out, static_cast<int32> (n));
		else
			vst3.flushParameters ();
		vstL.insert (vstL.end (), ol.begin (), ol.end ());
		vstR.insert (vstR.end (), orr.begin (), orr.end ());
		at += n;
	}
	EXPECT_TRUE (sameBits (lv2L, vstL));
	EXPECT_TRUE (sameBits (lv2R, vstR));
	// Not a render of silence.
	EXPECT_GT (*std::max_element (lv2L.begin (), lv2L.end ()), 0.01f);
}

// Apart from the defaults, one case moves the parameters other than bypass before activation, one
// moves Mix and Size in mid-run, and one switches bypass just before the single-frame block at
// frame 1024.
INSTANTIATE_TEST_SUITE_P (
    Settings, Lv2Render,
    testing::Values (RenderCase{"Defaults", {}, 0},
                     RenderCase{"EveryParameter",
                                {{NQ::kLevelId, -3.5f},
                                 {NQ::kMixId, 35.f},
                                 {NQ::kPredelayId, 3.7f},
                                 {NQ::kRvbTimeId, 2.5f},
                                 {NQ::kSizeId, 5000.f},
                                 {NQ::kDiffusionId, 60.f},
                                 {NQ::kHFDampId, 30.f},
                                 {NQ::kLPCutId, 9000.f}},
                                0},
                     RenderCase{"ChangesWhileRunning", {{NQ::kMixId, 80.f}, {NQ::kSizeId, 19000.f}}, 3},
                     RenderCase{"BypassWhileRunning", {{NQ::kBypassId, 1.f}}, 2}),
    [] (const testing::TestParamInfo<RenderCase>& info) { return std::string (info.param.name); });

//------------------------------------------------------------------------
// lv2apply runs a plug-in one frame at a time, without host features, from
// the head of the file: a burst there, then a tail that must ring as in the
// VST 3 bundle.
TEST_F (Lv2Bundle, FrameByFrameWithoutFeaturesTheTailRingsAsInTheVst3Bundle)
{
	const double rate = 48000.;
	const size_t burstAt = 0, frames = 36000;
	std::vector<float> burstL, burstR, inL (frames), inR (frames);
	// 2400 frames lie within makeInput's first 4000, so the burst is noise throughout, 50 ms of it
	// at 48 kHz. The rest of the 0.75 s of input stays zero.
	makeInput (burstL, burstR, 2400);
	std::copy (burstL.begin (), burstL.end (), inL.begin () + burstAt);
	std::copy (burstR.begin (), burstR.end (), inR.begin () + burstAt);

	// The null feature list means the plug-in gets no URID map, as with a host that offers
	// nothing.
	Instance lv2 (host, rate, nullptr);
	ASSERT_TRUE (lv2.ok ());
	lv2.activate ();
	std::vector<float> lv2L, lv2R;
	for (size_t k = 0; k < frames; ++k)
		lv2.run (&inL[k], &inR[k], 1, lv2L, lv2R);

	hostkit::Host vst3;
	ASSERT_TRUE (vst3.open (kVst3Bundle)) << vst3.error ();
	ASSERT_TRUE (vst3.setup (rate, 8192, Vst::kSample32));
	ASSERT_TRUE (vst3.setActive (true));
	std::vector<float> vstL (frames), vstR (frames);
	for (size_t k = 0; k < frames; ++k)
	{
		float* in[] = {&inL[k], &inR[k]};
		float* out[] = {&vstL[k], &vstR[k]};
		vst3.process (in, out, 1);
	}
	EXPECT_TRUE (sameBits (lv2L, vstL));
	EXPECT_TRUE (sameBits (lv2R, vstR));
	// At the defaults (1.6 s), 0.5 s after the burst the tail is some 20 dB down.
	const auto rms = [&] (size_t from)
	{
		double sum = 0.0;
		for (size_t k = from; k < from + 2400; ++k)
			sum += static_cast<double> (lv2L[k]) * lv2L[k];
		return std::sqrt (sum / 2400.0);
	};
	// Compares 50 ms from 0.5 s on with the 50 ms right after the burst. The dry burst is over in
	// both windows, so they hold the tail alone. They are 0.45 s apart, and a decay of 60 dB in
	// 1.6 s gives about 17 dB over that time. The bounds are wide because a reverb tail does not
	// fall evenly.
	const double drop = 20.0 * std::log10 (rms (burstAt + 24000) / rms (burstAt + 2400));
	EXPECT_GT (drop, -40.0);
	EXPECT_LT (drop, -5.0);
}

//------------------------------------------------------------------------
// Hosts that activate at the head of the material (lv2apply, lv2file, ecasound,
// an export that re-activates its plug-ins) hand over the first note in the
// first block. Its reverb rings from there, as it does after a stretch of
// silence: the two renders agree, shifted, to far below any converter.

/** Stereo noise for the first 50 ms of `frames`, silence after it. */
void burstAtHead (std::vector<float>& l, std::vector<float>& r, double rate, size_t frames)
{
	// assign clears what the vectors held, so they can be reused. The noise stops at the shorter
	// of 50 ms and the buffer: at 48 kHz that is 2400 frames, so a buffer of 1024 frames is filled
	// with noise to its end.
	l.assign (frames, 0.f);
	r.assign (frames, 0.f);
	uint32_t seed = 7654321;
	for (size_t i = 0; i < std::min (frames, static_cast<size_t> (rate * 0.05)); ++i)
	{
		seed = seed * 1664525u + 1013904223u;
		l[i] = static_cast<float> (static_cast<int32_t> (seed) / 4294967296.0);
		seed = seed * 1664525u + 1013904223u;
		r[i] = static_cast<float> (static_cast<int32_t> (seed) / 4294967296.0);
	}
}

// Shared by both renderers below, and also the maximum block size given to the VST 3 host, so a
// block may be shorter but not longer.
constexpr uint32_t kHeadBlock = 1024;

/** The VST 3 bundle's output for `preroll` frames of silence, then the input;
    the output from the input's first frame on, left then right. */
template <typename Sample>
std::vector<double> renderVst3AfterPreroll (double rate, size_t preroll, const std::vector<float>& inL,
                                            const std::vector<float>& inR)
{
	hostkit::Host h;
	EXPECT_TRUE (h.open (kVst3Bundle)) << h.error ();
	NQ::PlugState wet = NQ::PlugState::startValues ();
	// Fully wet, so that the comparison is about the reverb alone.
	wet.normValue[NQ::kMixId - 1] = 1.0;
	EXPECT_TRUE (h.setState (stateForHost (wet)));
	EXPECT_TRUE (h.setup (rate, kHeadBlock, sizeof (Sample) == 8 ? Vst::kSample64 : Vst::kSample32));
	EXPECT_TRUE (h.setActive (true));
	const size_t total = preroll + inL.size ();
	std::vector<double> outL, outR;
	std::vector<Sample> l (kHeadBlock), r (kHeadBlock), ol (kHeadBlock), orr (kHeadBlock);
	for (size_t at = 0; at < total; at += kHeadBlock)
	{
		const size_t n = std::min<size_t> (kHeadBlock, total - at);
		for (size_t k = 0; k < n; ++k)
		{
			// The input rarely starts on a block boundary. With 28800 frames of preroll, the block
			// at 28672 has 128 silent frames and then the input's frame 0 at k = 128. The two
			// renders therefore also split the same input into blocks differently.
			l[k] = at + k < preroll ? Sample (0) : static_cast<Sample> (inL[at + k - preroll]);
			r[k] = at + k < preroll ? Sample (0) : static_cast<Sample> (inR[at + k - preroll]);
		}
		Sample* in[] = {l.data (), r.data ()};
		Sample* out[] = {ol.data (), orr.data ()};
		h.process (in, out, static_cast<int32> (n));
		for (size_t k = 0; k < n; ++k)
			if (at + k >= preroll)
			{
				outL.push_back (ol[k]);
				outR.push_back (orr[k]);
			}
	}
	// Joins the channels into one vector so that a single comparison covers both. The left channel
	// comes first, which rmsBetween relies on.
	outL.insert (outL.end (), outR.begin (), outR.end ());
	return outL;
}

/** The same through the LV2 bundle, Mix set on its port before activation. */
std::vector<double> renderLv2AfterPreroll (Lv2Host& host, double rate, size_t preroll,
                                           const std::vector<float>& inL, const std::vector<float>& inR)
{
	Instance lv2 (host, rate);
	EXPECT_TRUE (lv2.ok ());
	// The port takes percent, where the VST 3 state above takes the normalized 1.0.
	lv2.controls[NQ::kMixId] = 100.f;
	lv2.activate ();
	std::vector<float> l (preroll, 0.f), r (preroll, 0.f), outL, outR;
	l.insert (l.end (), inL.begin (), inL.end ());
	r.insert (r.end (), inR.begin (), inR.end ());
	for (size_t at = 0; at < l.size (); at += kHeadBlock)
	{
		const auto n = static_cast<uint32_t> (std::min<size_t> (kHeadBlock, l.size () - at));
		lv2.run (l.data () + at, r.data () + at, n, outL, outR);
	}
	// Drops the preroll from each channel, so both renders start at the input's first frame and
	// have the same length.
	std::vector<double> out (outL.begin () + static_cast<long> (preroll), outL.end ());
	out.insert (out.end (), outR.begin () + static_cast<long> (preroll), outR.end ());
	return out;
}

double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
	EXPECT_EQ (a.size (), b.size ());
	double d = 0.0;
	// The size check above does not stop the function, so the loop goes only as far as the shorter
	// vector to stay in bounds.
	for (size_t k = 0; k < std::min (a.size (), b.size ()); ++k)
		d = std::max (d, std::fabs (a[k] - b[k]));
	return d;
}

/** Root mean square of the left channel from `from` to `to` seconds. */
double rmsBetween (const std::vector<double>& leftThenRight, double rate, double from, double to)
{
	// The times are used as indices from the start of the vector, so both must lie within the left
	// channel, and to must be later than from by at least a frame. For 0.40 to 0.45 s at 48 kHz
	// the frames are 19200 to 21599.
	double sum = 0.0;
	const auto a = static_cast<size_t> (from * rate), b = static_cast<size_t> (to * rate);
	for (size_t k = a; k < b; ++k)
		sum += leftThenRight[k] * leftThenRight[k];
	return std::sqrt (sum / static_cast<double> (b - a));
}

class ReverbFromTheFirstSample : public Lv2Bundle, public testing::WithParamInterface<double>
{
};

TEST_P (ReverbFromTheFirstSample, AsAfterAPrerollInBothEditionsAndSampleSizes)
{
	const double rate = GetParam ();
	// Longer than the 0.45 s the wet path once took to fade in after activation.
	const auto preroll = static_cast<size_t> (rate * 0.6);
	std::vector<float> inL, inR;
	burstAtHead (inL, inR, rate, static_cast<size_t> (rate * 1.2));
	// The root mean square of uniform noise is its peak divided by the square root of 3, here
	// about 0.289. The tail is judged against this computed level, not against a measurement.
	const double burst = std::sqrt (0.5 * 0.5 / 3.0); // uniform noise in [-0.5, 0.5)

	// Gives the three renderers one signature so that the loop below can treat them alike. The
	// lambdas capture nothing, so they convert to function pointers; the VST 3 ones ignore the
	// host argument, which only the LV2 renderer needs.
	const struct
	{
		const char* edition;
		std::vector<double> (*render) (Lv2Host&, double, size_t, const std::vector<float>&,
		                               const std::vector<float>&);
	} editions[] = {
	    {"VST 3, 64-bit",
	     [] (Lv2Host&, double fs, size_t pre, const std::vector<float>& l, const std::vector<float>& r)
	     { return renderVst3AfterPreroll<double> (fs, pre, l, r); }},
	    {"VST 3, 32-bit",
	     [] (Lv2Host&, double fs, size_t pre, const std::vector<float>& l, const std::vector<float>& r)
	     { return renderVst3AfterPreroll<float> (fs, pre, l, r); }},
	    {"LV2", &renderLv2AfterPreroll},
	};
	for (const auto& e : editions)
	{
		SCOPED_TRACE (e.edition);
		const std::vector<double> atHead = e.render (host, rate, 0, inL, inR);
		const std::vector<double> afterSilence = e.render (host, rate, preroll, inL, inR);
		// A tiny absolute bound instead of a comparison of bits. For the 32-bit renders it still
		// amounts to equality at normal levels, as neighbouring floats near 0.1 are about 7e-9
		// apart.
		EXPECT_LE (largestDifference (atHead, afterSilence), 1e-12);
		// The tail rings through the first half second: some 30 to 36 dB below the burst.
		const double tail = rmsBetween (atHead, rate, 0.40, 0.45);
		// Keeps the comparison above from passing on two silent outputs. The tail must lie between
		// about 0.0029 and 0.144, that is 40 to 6 dB below the burst.
		EXPECT_GT (tail, burst * 0.01);
		EXPECT_LT (tail, burst * 0.5);
	}
}

// The suffix makes names such as 48000Hz; the cast to int drops the decimal point, which a
// googletest name may not contain.
INSTANTIATE_TEST_SUITE_P (Rates, ReverbFromTheFirstSample, testing::Values (44100., 48000., 192000.),
                          [] (const testing::TestParamInfo<double>& info)
                          { return std::to_string (static_cast<int> (info.param)) + "Hz"; });

// A host that sets Mix 100 % before the first block: not one sample of the dry
// input reaches the output (the wet arrives after the predelay and the
// shortest late line, some 40 ms in).
TEST_F (Lv2Bundle, PortsSetBeforeTheFirstBlockHoldFromItsFirstSample)
{
	// The port is written either before activate or between activate and the first run. In both
	// cases the value has to count as the starting point and not as a change to glide to.
	for (const bool beforeActivation : {true, false})
	{
		SCOPED_TRACE (beforeActivation ? "ports set before activate()" : "ports set before the first run()");
		Instance lv2 (host, 48000.);
		ASSERT_TRUE (lv2.ok ());
		if (beforeActivation)
			lv2.controls[NQ::kMixId] = 100.f;
		lv2.activate ();
		if (!beforeActivation)
			lv2.controls[NQ::kMixId] = 100.f;
		std::vector<float> inL, inR, outL, outR;
		// 1024 frames are about 21 ms at 48 kHz, which ends before the wet signal arrives. So the
		// correct output is exactly zero throughout, and a trace of dry noise would show.
		burstAtHead (inL, inR, 48000., 1024);
		lv2.run (inL.data (), inR.data (), 1024, outL, outR);
		EXPECT_TRUE (std::all_of (outL.begin (), outL.end (), [] (float x) { return x == 0.f; }));
		EXPECT_TRUE (std::all_of (outR.begin (), outR.end (), [] (float x) { return x == 0.f; }));

		// A port moved after that glides as before: right after a move to Mix 0 %
		// the output is still wet, not the dry input.
		lv2.controls[NQ::kMixId] = 0.f;
		// run appends, so without clearing, outL[0] would still be the first sample of the earlier
		// block.
		outL.clear ();
		outR.clear ();
		lv2.run (inL.data (), inR.data (), 64, outL, outR);
		EXPECT_NE (outL[0], inL[0]);
	}
}

//------------------------------------------------------------------------
// The LV2 edition idles as the VST 3 bundle does, though its hosts send no
// silence flags: once a burst's tail has died away its output is exact zeros,
// and one lone sample wakes it, bit for bit as in the VST 3 bundle.
TEST_F (Lv2Bundle, IdlesAndWakesAsTheVst3BundleDoes)
{
	const double rate = 48000.;
	const auto at = [&] (double seconds) { return static_cast<size_t> (seconds * rate); };
	std::vector<float> inL, inR;
	burstAtHead (inL, inR, rate, at (8.0));
	// 4.0 s is frame 192000, which is exactly the start of block 375 of 512 frames. The extra 5
	// puts the sample inside that block, so waking has to work for a block that begins with
	// silence.
	const size_t lone = at (4.0) + 5;
	inL[lone] = 0.5f;

	Instance lv2 (host, rate);
	ASSERT_TRUE (lv2.ok ());
	// A short reverb time lets the tail die away within the few seconds of silence on either side
	// of the lone sample. The VST 3 side gets the same value through its state below.
	lv2.controls[NQ::kRvbTimeId] = 0.6f;
	lv2.activate ();
	hostkit::Host vst3;
	ASSERT_TRUE (vst3.open (kVst3Bundle)) << vst3.error ();
	NQ::PlugState shortest = NQ::PlugState::startValues ();
	shortest.normValue[NQ::kRvbTimeId - 1] =
	    vst3.controller ()->plainParamToNormalized (NQ::kRvbTimeId, 0.6f);
	ASSERT_TRUE (vst3.setState (stateForHost (shortest)));
	ASSERT_TRUE (vst3.setup (rate, 512, Vst::kSample32));
	ASSERT_TRUE (vst3.setActive (true));

	std::vector<float> lv2L, lv2R, vstL (inL.size ()), vstR (inL.size ());
	for (size_t from = 0; from < inL.size (); from += 512)
	{
		const auto n = static_cast<uint32_t> (std::min<size_t> (512, inL.size () - from));
		lv2.run (inL.data () + from, inR.data () + from, n, lv2L, lv2R);
		std::vector<float> l (inL.begin () + static_cast<long> (from),
		                      inL.begin () + static_cast<long> (from + n));
		std::vector<float> r (inR.begin () + static_cast<long> (from),
		                      inR.begin () + static_cast<long> (from + n));
		float* in[] = {l.data (), r.data ()};
		// The output vectors have their full size from the start, so the plug-in writes straight
		// to its place in them; the LV2 side appends instead.
		float* out[] = {vstL.data () + from, vstR.data () + from};
		vst3.process (in, out, static_cast<int32> (n));
	}
	EXPECT_TRUE (sameBits (lv2L, vstL));
	EXPECT_TRUE (sameBits (lv2R, vstR));
	const auto zerosBetween = [&] (size_t from, size_t to)
	{
		return std::all_of (lv2L.begin () + static_cast<long> (from), lv2L.begin () + static_cast<long> (to),
		                    [] (float x) { return x == 0.f; });
	};
	// Idle well before the lone sample's block, awake in it, idle again by the end.
	EXPECT_TRUE (zerosBetween (at (3.5), lone / 512 * 512));
	// The wet signal comes later than its input, so a non-zero output in this very frame is the
	// dry path, heard without delay.
	EXPECT_NE (lv2L[lone], 0.f);
	EXPECT_TRUE (zerosBetween (at (7.9), at (8.0)));
}

//------------------------------------------------------------------------
TEST_F (Lv2Bundle, OutOfRangeValuesAreClampedAndNonFiniteOnesIgnored)
{
	// Each call uses a new instance, so renders share no history and can be compared bit by bit.
	// The settings go in after activation and before the first run. There are two runs so that the
	// same port values are also read again by an engine already in motion. The result is left,
	// then right.
	const auto render = [&] (const std::vector<std::pair<uint32_t, float>>& settings)
	{
		Instance lv2 (host);
		lv2.activate ();
		std::vector<float> inL, inR, outL, outR;
		makeInput (inL, inR, 12000);
		for (const auto& [id, value] : settings)
			lv2.controls[id] = value;
		lv2.run (inL.data (), inR.data (), 6000, outL, outR);
		lv2.run (inL.data () + 6000, inR.data () + 6000, 6000, outL, outR);
		EXPECT_TRUE (allFinite (outL) && allFinite (outR));
		outL.insert (outL.end (), outR.begin (), outR.end ());
		return outL;
	};
	const float inf = std::numeric_limits<float>::infinity ();
	const float nan = std::numeric_limits<float>::quiet_NaN ();
	// Each pair sets values outside the range against the limits themselves: Mix 250 must sound as
	// 100, and an LPCut of -5 as 500.
	EXPECT_TRUE (sameBits (render ({{NQ::kMixId, 250.f}, {NQ::kLPCutId, -5.f}}),
	                       render ({{NQ::kMixId, 100.f}, {NQ::kLPCutId, 500.f}})));
	EXPECT_TRUE (sameBits (render ({{NQ::kPredelayId, 1e30f}, {NQ::kLevelId, -1000.f}}),
	                       render ({{NQ::kPredelayId, 250.f}, {NQ::kLevelId, -36.f}})));
	// The reference for the loop below. The bad value is there from the first run, so ignoring it
	// means keeping the parameter's default.
	const auto defaults = render ({});
	for (uint32_t id = 0; id < NQ::kNumParams; ++id)
		for (float bad : {nan, inf, -inf})
		{
			SCOPED_TRACE (titleOf (id) + " = " + std::to_string (bad));
			EXPECT_TRUE (sameBits (render ({{id, bad}}), defaults));
		}
}

TEST_F (Lv2Bundle, RunsAtEveryRateAndBlockLengthWithPortsConnectedLateOrMoved)
{
	for (double rate : {8000., 22050., 44100., 96000., 192000., 384000.})
	{
		SCOPED_TRACE (rate);
		Instance lv2 (host, rate);
		ASSERT_TRUE (lv2.ok ());
		std::vector<float> inL, inR;
		makeInput (inL, inR, 8192);
		// 7 marks samples that were not written. The input stays within 0.5, so the output is not
		// expected to reach it.
		std::vector<float> a (8192, 7.f), b (8192, 7.f), c (8192, 7.f), d (8192, 7.f);
		// Run with no audio connected yet: only the ports are taken in.
		lilv_instance_activate (lv2.instance);
		// This test activates through lilv directly, so the flag is set by hand; without it the
		// destructor would free an instance that is still active.
		lv2.active = true;
		lv2.controls[NQ::kMixId] = 100.f;
		lilv_instance_run (lv2.instance, 256);
		for (uint32_t frames : {0u, 1u, 8192u, 17u})
		{
			// The first run goes to a and b, the second to c and d. Results are looked for in c
			// and d, so an engine that kept the earlier pointers would leave the marks standing.
			lv2.connectAudio (inL.data (), inR.data (), a.data (), b.data ());
			lilv_instance_run (lv2.instance, frames);
			// Moved to other buffers between runs: the output goes there.
			lv2.connectAudio (inL.data (), inR.data (), c.data (), d.data ());
			// c still holds output from the previous length, so the marks are renewed before the
			// run that is checked.
			std::fill (c.begin (), c.end (), 7.f);
			lilv_instance_run (lv2.instance, frames);
			for (size_t i = 0; i < frames; ++i)
				ASSERT_TRUE (std::isfinite (c[i]) && c[i] != 7.f && std::isfinite (d[i]));
			// For 8192 frames there is no sample after the block to look at. For 17 it is c[17],
			// and for 0 it is c[0], which shows that an empty run writes nothing.
			if (frames < c.size ())
			{
				EXPECT_EQ (c[frames], 7.f) << "wrote past the block";
			}
		}
	}
	// A rate the engine cannot hold: refused, not crashed.
	for (double rate : {0., -48000., std::nan (""), 1e9})
		EXPECT_FALSE (Instance (host, rate).ok ()) << rate;
}

//------------------------------------------------------------------------
TEST_F (Lv2Bundle, StateSavesTheProcessorsStreamAndRestoresItExactly)
{
	Instance a (host);
	a.activate ();
	a.controls[NQ::kRvbTimeId] = 3.3f;
	a.controls[NQ::kSizeId] = 2222.f;
	a.controls[NQ::kBypassId] = 1.f;
	std::vector<float> in (128, 0.f), outL, outR;
	// The ports reach the processor in a run, so the state is saved after one. Without it the
	// values just written to controls might not be in the state yet.
	a.run (in.data (), in.data (), 128, outL, outR);
	const std::vector<uint8_t> saved = a.saveState ();
	ASSERT_EQ (saved.size (), kStateSize);

	// Through lilv, as a host saves a project and loads it in another instance.
	LilvState* state = a.lilvState ();
	ASSERT_NE (state, nullptr);
	// Writing the state to text and reading it back takes it through lilv's Turtle form, as in a
	// saved project, instead of passing the object on. unmap is needed to turn the numeric ids
	// back into URIs.
	char* text = lilv_state_to_string (host.world, &host.map, &host.unmap, state, "urn:test:state", nullptr);
	LilvState* reloaded = lilv_state_new_from_string (host.world, &host.map, text);
	lilv_free (text);
	ASSERT_NE (reloaded, nullptr);

	Instance b (host);
	b.activate ();
	b.restore (reloaded);
	// b runs once before its state is read, so the restored ports are taken in as well. The saved
	// state must stay the same through that.
	b.run (in.data (), in.data (), 128, outL, outR);
	EXPECT_EQ (b.saveState (), saved);
	EXPECT_EQ (b.controls[NQ::kSizeId], 2222.f);
	lilv_state_free (state);
	lilv_state_free (reloaded);

	// A host that restores only the port values: the same settings come back.
	Instance c (host);
	c.activate ();
	std::copy (std::begin (a.controls), std::end (a.controls), std::begin (c.controls));
	c.run (in.data (), in.data (), 128, outL, outR);
	const std::vector<uint8_t> fromPorts = c.saveState ();
	ASSERT_EQ (fromPorts.size (), kStateSize);
	EXPECT_EQ (fromPorts[8], 1) << "bypass";
	// In the state, bypass is at byte 8 and the normalized values follow as 8-byte doubles from
	// byte 12, at 12 + 8 * (id - 1): id 1 is at 12, id 2 at 20. memcpy is used because these
	// offsets are not aligned for a double.
	double rvb = 0;
	std::memcpy (&rvb, fromPorts.data () + 12 + 8 * (NQ::kRvbTimeId - 1), sizeof rvb);
	double savedRvb = 0;
	std::memcpy (&savedRvb, saved.data () + 12 + 8 * (NQ::kRvbTimeId - 1), sizeof savedRvb);
	// Unlike the restore through lilv, this path is compared with a small tolerance, as the value
	// came through a float port.
	EXPECT_NEAR (rvb, savedRvb, 1e-7);
}

TEST_F (Lv2Bundle, StatesOfTheWrongSizeOrTypeAreRefusedAndChangeNothing)
{
	Instance a (host);
	a.activate ();
	a.controls[NQ::kMixId] = 12.f;
	std::vector<float> in (64, 0.f), outL, outR;
	a.run (in.data (), in.data (), 64, outL, outR);
	const std::vector<uint8_t> before = a.saveState ();
	ASSERT_EQ (before.size (), kStateSize);

	// Another, valid state of different values to restore in its wrong forms.
	std::vector<uint8_t> other = before;
	const double mix = 0.9;
	std::memcpy (other.data () + 12 + 8 * (NQ::kMixId - 1), &mix, sizeof mix);
	const uint32_t chunk = host.map.map (host.map.handle, LV2_ATOM__Chunk);
	const uint32_t string = host.map.map (host.map.handle, LV2_ATOM__String);

	// One byte less and one byte more: the size has to match exactly, so a state that merely
	// starts correctly is refused too.
	std::vector<uint8_t> shorter (other.begin (), other.end () - 1);
	std::vector<uint8_t> longer = other;
	longer.push_back (0);
	EXPECT_NE (a.restoreState (shorter, chunk), LV2_STATE_SUCCESS);
	EXPECT_NE (a.restoreState (longer, chunk), LV2_STATE_SUCCESS);
	EXPECT_NE (a.restoreState (other, string), LV2_STATE_SUCCESS);
	EXPECT_NE (a.restoreState ({}, chunk), LV2_STATE_SUCCESS);
	// The run comes before the check so that a refused state which was kept aside and applied late
	// would show up as well.
	a.run (in.data (), in.data (), 64, outL, outR);
	EXPECT_EQ (a.saveState (), before);

	// The same bytes with the right size and type are accepted, which shows that the content was
	// not the reason for the refusals.
	EXPECT_EQ (a.restoreState (other, chunk), LV2_STATE_SUCCESS);
	// restoreState does not touch controls, so the Mix port still says 12 here. The saved state
	// must nevertheless be the restored one: a port that has not moved may not overwrite it.
	a.run (in.data (), in.data (), 64, outL, outR);
	EXPECT_EQ (a.saveState (), other);
}

//------------------------------------------------------------------------
TEST_F (Lv2Bundle, EachPresetRestoresExactlyItsTableRow)
{
	const auto rows = velaro::readPresetTable (NQ_PRESET_TABLE);
	// owned takes over the reference that new creates; an ordinary assignment would add a second
	// one and leak the object.
	IPtr<NQ::PlugController> controller = Steinberg::owned (new NQ::PlugController);
	controller->initialize (nullptr);

	LilvNode* presetClass = host.uri (LV2_PRESETS__Preset);
	LilvNodes* presets = lilv_plugin_get_related (host.plugin, presetClass);
	EXPECT_EQ (lilv_nodes_size (presets), rows.size ());
	LilvNode* label = host.uri ("http://www.w3.org/2000/01/rdf-schema#label");
	std::map<std::string, const LilvNode*> byName;
	LILV_FOREACH (nodes, i, presets)
	{
		const LilvNode* preset = lilv_nodes_get (presets, i);
		// Loads the data the preset's resource refers to. Both the label lookup here and
		// lilv_state_new_from_world further down depend on it.
		lilv_world_load_resource (host.world, preset);
		LilvNodes* labels = lilv_world_find_nodes (host.world, preset, label, nullptr);
		ASSERT_EQ (lilv_nodes_size (labels), 1u);
		// The nodes belong to presets, so that collection is freed only after the loop over the
		// rows. Two presets with one label would share an entry here.
		byName[lilv_node_as_string (lilv_nodes_get_first (labels))] = preset;
		lilv_nodes_free (labels);
	}

	for (const velaro::PresetRow& row : rows)
	{
		SCOPED_TRACE (row.name);
		ASSERT_EQ (byName.count (row.name), 1u);
		// The row's values as the controller reads them, in a fresh processor state.
		std::vector<uint8_t> expected;
		{
			// A new instance that has never run supplies the starting bytes, so parameters which a
			// row does not name keep their start values in the expected state.
			Instance fresh (host);
			expected = fresh.saveState ();
		}
		for (const auto& [title, value] : row.values)
		{
			uint32_t id = 0;
			// Finds the id by title. A title that is not in the table leaves id at kNumParams,
			// which the assertion below catches before it is used for an offset.
			while (id < NQ::kNumParams && titleOf (id) != title)
				++id;
			ASSERT_LT (id, NQ::kNumParams);
			// Widens char by char, which is right for ASCII text only.
			std::u16string text (value.begin (), value.end ());
			double normalized = 0.0;
			ASSERT_EQ (
			    controller->getParamValueByString (
			        id, reinterpret_cast<Vst::TChar*> (const_cast<char16_t*> (text.c_str ())), normalized),
			    kResultOk);
			// Writes the parsed value over the default at the parameter's place in the stream. The
			// offset holds for ids from 1 on; bypass is stored elsewhere.
			std::memcpy (expected.data () + 12 + 8 * (id - 1), &normalized, sizeof normalized);
		}

		// The preset the plug-in carries for its panel is the same, to the bit.
		const auto& carried = NQ::factoryPresets ();
		const auto same =
		    std::find_if (carried.begin (), carried.end (), [&] (auto& p) { return p.name == row.name; });
		ASSERT_NE (same, carried.end ());
		EXPECT_EQ (stateBytes (same->state), expected);

		Instance lv2 (host);
		lv2.activate ();
		lv2.controls[NQ::kMixId] = 77.f; // a setting of the user's before the preset
		std::vector<float> in (64, 0.f), outL, outR;
		// This run takes Mix 77 in, so the preset has to replace a setting that is really in
		// effect.
		lv2.run (in.data (), in.data (), 64, outL, outR);
		LilvState* state = lilv_state_new_from_world (host.world, &host.map, byName[row.name]);
		ASSERT_NE (state, nullptr);
		lv2.restore (state);
		lilv_state_free (state);
		// The ports carry floats, while the expected state holds doubles parsed from text.
		// Equality to the bit after this run shows that the restored ports did not replace the
		// exact values with rounded ones.
		lv2.run (in.data (), in.data (), 64, outL, outR);
		EXPECT_EQ (lv2.saveState (), expected);
	}
	lilv_nodes_free (presets);
	controller->terminate ();
}

//------------------------------------------------------------------------
// User presets: what the LV2 panel saves is what lilv lists and restores,
// and what a host saves through lilv the panel lists.

TEST_F (Lv2Bundle, APresetSavedFromThePanelIsOneLilvListsAndRestoresExactly)
{
	ScratchFolder home;
	IPtr<NQ::PlugController> panel = Steinberg::owned (new NQ::PlugController);
	panel->initialize (nullptr);
	panel->setEdition (NQ::PlugController::Edition::Lv2);
	panel->setPresetFolders ({{}, home.path.string ()});
	// Values as the ports bring them: floats in each parameter's unit.
	const NQ::Lv2::PortValues ports;
	// Values such as 3.3 have no exact binary form, so a loss of precision on the way through the
	// preset file would show in the comparisons at the end.
	const std::pair<uint32_t, float> values[] = {
	    {NQ::kRvbTimeId, 3.3f}, {NQ::kSizeId, 2222.f}, {NQ::kMixId, 35.f}};
	for (const auto& [id, value] : values)
	{
		double normalized = 0.;
		ASSERT_TRUE (ports.portToNormalized (id, value, normalized));
		panel->setParamNormalized (id, normalized);
	}
	// The name has curly quotes and a dash in UTF-8 as well as an apostrophe, so it tests both the
	// escaping in the preset file and the making of a folder name.
	const std::string name = "Mein Saal \xE2\x80\x9Cweit\xE2\x80\x9D \xE2\x80\x93 Kirche's";
	std::string why;
	ASSERT_TRUE (panel->saveUserPreset (name, why)) << why;
	NQ::PlugState expected = NQ::PlugState::startValues ();
	// Read before terminate, while the controller still has its parameters. The loop starts at
	// kLevelId, so bypass keeps its start value in the expected state.
	for (uint32_t id = NQ::kLevelId; id < NQ::kNumParams; ++id)
		expected.normValue[id - 1] = panel->getParamNormalized (id);
	panel->terminate ();

	// lilv finds it in the user's folder as a preset of the plug-in, by its name.
	const auto bundle = home.path / NQ::Lv2Presets::bundleName (name);
	LilvNode* bundleUri = lilv_new_file_uri (host.world, nullptr, (bundle.string () + "/").c_str ());
	lilv_world_load_bundle (host.world, bundleUri);
	lilv_node_free (bundleUri);
	// The search comes after the new bundle is loaded; a collection fetched earlier would not
	// contain the preset.
	LilvNodes* presets = lilv_plugin_get_related (host.plugin, host.uri (LV2_PRESETS__Preset));
	const LilvNode* found = nullptr;
	LILV_FOREACH (nodes, i, presets)
	{
		const LilvNode* preset = lilv_nodes_get (presets, i);
		lilv_world_load_resource (host.world, preset);
		// The label may be missing, in which case the node is null; the comparison checks for that
		// first, and lilv_node_free accepts null.
		LilvNode* label = lilv_world_get (host.world, preset, host.uri (LILV_NS_RDFS "label"), nullptr);
		if (label && lilv_node_as_string (label) == name)
			found = preset;
		lilv_node_free (label);
	}
	// The 13 factory presets plus the one saved here, so saving neither hid a preset nor added
	// two.
	EXPECT_EQ (lilv_nodes_size (presets), 13u + 1);
	ASSERT_NE (found, nullptr);

	// Restored as a host restores it: the state the panel had, and ports that agree.
	LilvState* state = lilv_state_new_from_world (host.world, &host.map, found);
	ASSERT_NE (state, nullptr);
	EXPECT_EQ (lilv_state_get_label (state), name);
	Instance lv2 (host);
	lv2.activate ();
	std::vector<float> in (64, 0.f), outL, outR;
	lv2.run (in.data (), in.data (), 64, outL, outR);
	lv2.restore (state);
	lilv_state_free (state);
	lv2.run (in.data (), in.data (), 64, outL, outR);
	EXPECT_EQ (lv2.saveState (), stateBytes (expected));
	// The values went from float to a normalized double, into the file and back to a float port,
	// and must come out as the same float.
	for (const auto& [id, value] : values)
		EXPECT_EQ (lv2.controls[id], value) << id;
	lilv_nodes_free (presets);
}

TEST_F (Lv2Bundle, APresetAHostSavesThroughLilvIsListedWithItsNameAndState)
{
	ScratchFolder home;
	Instance a (host);
	a.activate ();
	a.controls[NQ::kPredelayId] = 42.f;
	a.controls[NQ::kHFDampId] = 12.f;
	std::vector<float> in (64, 0.f), outL, outR;
	a.run (in.data (), in.data (), 64, outL, outR);
	LilvState* state = a.lilvState ();
	ASSERT_NE (state, nullptr);
	// The label differs from the file name given below, so the scan has to take the name from the
	// preset's content to pass.
	lilv_state_set_label (state, "Host's Hall");
	// As jalv saves one: a bundle PLUGIN_NAME.preset.lv2 in the user's LV2 folder.
	const std::string dir = (home.path / "nq_VELARO_Hall_Hosts_Hall.preset.lv2").string ();
	// The null argument is an optional URI for the state; without one it is identified by its
	// file. lilv creates the folder and its manifest and returns 0 on success.
	ASSERT_EQ (
	    lilv_state_save (host.world, &host.map, &host.unmap, state, nullptr, dir.c_str (), "Hosts_Hall.ttl"),
	    0);
	lilv_state_free (state);

	// The scan gets the parent folder, not the bundle, as the panel does with a user's folder of
	// presets.
	const auto found = NQ::Lv2Presets::scanFolder (home.path.string ());
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].name, "Host's Hall");
	// a has not run since its state was taken, so saving again gives the same settings to compare
	// with.
	EXPECT_EQ (stateBytes (found[0].state), a.saveState ());
}

} // namespace
