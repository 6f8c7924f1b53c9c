//------------------------------------------------------------------------
// This plug-in's LV2 presets as LV2 hosts keep them: a bundle folder
// (NAME.preset.lv2) whose manifest names the preset, and a Turtle file
// with the port values and the processor's state. The panels of both
// editions read them from the user's LV2 folder and the LV2 panel saves
// them there, where the LV2 hosts' own preset menus find them too.
// Reading goes through serd, LV2's own Turtle reader, so whatever a host
// writes is understood; where serd is not built in, none are read.
//------------------------------------------------------------------------
#pragma once

#include "plugstate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NQ::Lv2Presets
{

/** One preset of this plug-in found in a bundle. */
struct Found
{
	std::string name;
	/** The bundle's folder and the preset's address in it. */
	std::string bundle;
	std::string uri;
	PlugState state;
};

/** Whether LV2 presets can be read here. */
bool canRead ();

/** The user's LV2 folder, where hosts save presets: ~/.lv2 (empty where
    there is none). */
std::string userFolder ();

/** The presets of this plug-in in the bundles directly inside folder, in
    no particular order. Bundles of other plug-ins, damaged or unreadable
    ones, and presets without a whole state are left out. */
std::vector<Found> scanFolder (const std::string& folder);

/** The presets of this plug-in that one bundle's manifest names. */
std::vector<Found> readBundle (const std::string& bundle);

/** Writes a preset bundle for name with state into folder (made if
    missing), replacing the one saved under the same name before; its
    folder in bundle. False with a short reason. */
bool write (const std::string& folder, const std::string& name, const PlugState& state, std::string& bundle,
            std::string& why);

/** The bundle folder's name for a preset name: readable, and different for
    different names. */
std::string bundleName (const std::string& name);

//--- Turtle text, shared with the program that writes the plug-in's bundle
/** A Turtle string literal of UTF-8 text. */
std::string turtleString (const std::string& text);
/** The shortest decimal text that reads back as the same float. */
std::string turtleNumber (float value);
std::string base64 (const std::vector<uint8_t>& data);

} // namespace NQ::Lv2Presets
