#pragma once

#define NQ_VENDOR "MERLOQ Soft"
#define NQ_VENDOR_URL "https://www.merloq-soft.com"
#define NQ_VENDOR_EMAIL "mailto:support@merloq-soft.com"
#define NQ_PLUGIN_NAME "nq VELARO Hall"
#define NQ_CONTROLLER_NAME "nq VELARO Hall Controller"
#define NQ_CLASS_VERSION "1.0.0.0"
#define NQ_VERSION_STR "1.0.0"
// The same version as the four numbers of the Windows version resource.
#define NQ_VERSION_MAJOR 1
#define NQ_VERSION_MINOR 0
#define NQ_VERSION_PATCH 0
#define NQ_VERSION_BUILD 0
#define NQ_SDK_VERSION "VST 3.7.3"
#define NQ_FORMAT_STR "VST3"
#if defined(_WIN32)
#define NQ_PLATFORM_STR "x86_64-win"
#else
#define NQ_PLATFORM_STR "x86_64-linux"
#endif
#define NQ_MODULE_FILENAME "NQ_VELAROHall.vst3"
#define NQ_LEGAL_NOTICE "Copyright (c) 2026 MERLOQ Soft. All rights reserved."
