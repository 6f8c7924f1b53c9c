# The SDK's own sources that the plug-in calls, compiled once into a static library.
if(NOT EXISTS "${VST3_SDK_ROOT}/pluginterfaces/base/funknown.h")
  message(FATAL_ERROR "VST3_SDK_ROOT (${VST3_SDK_ROOT}) holds no VST 3 SDK; "
                      "install juce-modules-source-data or point VST3_SDK_ROOT at a full SDK")
endif()

set(_sdk "${VST3_SDK_ROOT}")
add_library(vst3sdk STATIC
  ${_sdk}/base/source/baseiids.cpp
  ${_sdk}/base/source/fbuffer.cpp
  ${_sdk}/base/source/fdebug.cpp
  ${_sdk}/base/source/fobject.cpp
  ${_sdk}/base/source/fstreamer.cpp
  ${_sdk}/base/source/fstring.cpp
  ${_sdk}/base/source/updatehandler.cpp
  ${_sdk}/base/thread/source/flock.cpp
  ${_sdk}/pluginterfaces/base/conststringtable.cpp
  ${_sdk}/pluginterfaces/base/coreiids.cpp
  ${_sdk}/pluginterfaces/base/funknown.cpp
  ${_sdk}/pluginterfaces/base/ustring.cpp
  ${_sdk}/public.sdk/source/common/memorystream.cpp
  ${_sdk}/public.sdk/source/common/pluginview.cpp
  ${_sdk}/public.sdk/source/vst/vstbus.cpp
  ${_sdk}/public.sdk/source/vst/vstcomponent.cpp
  ${_sdk}/public.sdk/source/vst/vstcomponentbase.cpp
  ${_sdk}/public.sdk/source/vst/vsteditcontroller.cpp
  ${_sdk}/public.sdk/source/vst/vstinitiids.cpp
  ${_sdk}/public.sdk/source/vst/vstparameters.cpp
  ${_sdk}/public.sdk/source/vst/vstpresetfile.cpp
  ${_sdk}/public.sdk/source/vst/hosting/hostclasses.cpp
  ${_sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp
  # Identifiers the copy declares but never defines; they belong with the SDK.
  ${CMAKE_SOURCE_DIR}/sdk/public.sdk/source/main/missingiids.cpp
)
target_include_directories(vst3sdk PUBLIC "${CMAKE_SOURCE_DIR}/sdk")
target_include_directories(vst3sdk SYSTEM PUBLIC "${_sdk}")
target_compile_definitions(vst3sdk PUBLIC $<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)
# The SDK's own sources are not ours to warn about.
target_compile_options(vst3sdk PRIVATE -w)
find_package(Threads REQUIRED)
target_link_libraries(vst3sdk PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# What the SDK copy lacks, written for this project at the full SDK's include
# paths so that plug-in code reads like ordinary VST 3 code.
add_library(vst3sdk_gap STATIC
  ${CMAKE_SOURCE_DIR}/sdk/public.sdk/source/vst/vstaudioeffect.cpp
  ${CMAKE_SOURCE_DIR}/sdk/public.sdk/source/main/pluginfactory.cpp
)
target_link_libraries(vst3sdk_gap PUBLIC vst3sdk)
target_compile_options(vst3sdk_gap PRIVATE -Wall -Wextra -Werror)
