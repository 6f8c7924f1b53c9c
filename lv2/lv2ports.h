//------------------------------------------------------------------------
// The LV2 edition's names and ports, shared by the plug-in, its editor and
// the program that writes the bundle's Turtle files.
//------------------------------------------------------------------------
#pragma once

#include "plugids.h"
#include "plugparamtable.h"
#include "version.h"

#include <cstdint>

namespace NQ::Lv2
{

#define NQ_LV2_URI NQ_VENDOR_URL "/lv2/nq-velaro-hall"

inline constexpr const char* kPluginUri = NQ_LV2_URI;
inline constexpr const char* kUiUri = NQ_LV2_URI "#ui";
/** The same editor as a GTK 3 widget, for GTK 3 hosts that cannot wrap an X11 UI. */
inline constexpr const char* kGtk3UiUri = NQ_LV2_URI "#gtk3ui";
/** The key of the processor's state stream in an LV2 state. */
inline constexpr const char* kStateKey = NQ_LV2_URI "#state";
/** Factory presets are this followed by the name's own slug. */
inline constexpr const char* kPresetUriBase = NQ_LV2_URI "/preset/";

inline constexpr const char* kBinaryName = "nq-velaro-hall.so";
inline constexpr const char* kUiBinaryName = "nq-velaro-hall-ui.so";
inline constexpr const char* kGtk3UiBinaryName = "nq-velaro-hall-gtk3ui.so";
inline constexpr const char* kPluginTtl = "nq-velaro-hall.ttl";
inline constexpr const char* kPresetsTtl = "presets.ttl";
/** The editor's UI description, images and fonts, inside the bundle. */
inline constexpr const char* kResourcesFolder = "Resources";

/** The processor's state stream: exactly this long in an LV2 state. */
inline constexpr uint32_t kStateSize = 140;

/** Port indices: the nine parameters first, so a parameter's port is its
    id, then stereo audio in and out, then the reported latency. */
enum PortIndex : uint32_t
{
	kFirstParamPort = 0,
	kAudioInLeft = kNumParams,
	kAudioInRight,
	kAudioOutLeft,
	kAudioOutRight,
	kLatencyPort,

	kNumPorts
};

/** Port symbols of the parameters, in id order. */
inline constexpr const char* kParamSymbols[kNumParams] = {
    "bypass", "level", "mix", "predelay", "rvb_time", "size", "diffusion", "hfdamp", "lpcut",
};

} // namespace NQ::Lv2
