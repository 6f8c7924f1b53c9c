# The plug-in's own code, the toolkit layer, and the VST 3 bundle.

set(NQ_WARNINGS -Wall -Wextra -Werror)

add_subdirectory(vstgui4)

# The preset table's reader, shared by the plug-in and the tools that make
# preset files from the table.
add_library(nqpresettable STATIC source/panel/presettable.cpp)
target_include_directories(nqpresettable PUBLIC source)
target_compile_options(nqpresettable PRIVATE ${NQ_WARNINGS})

# The factory presets travel inside the plug-in: the table's text is compiled in.
set(NQ_PRESET_TABLE_FILE "${CMAKE_SOURCE_DIR}/presets/factory-presets.tsv")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${NQ_PRESET_TABLE_FILE}")
file(READ "${NQ_PRESET_TABLE_FILE}" NQ_PRESET_TABLE_TEXT)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/factorypresettable.inc"
  CONTENT "R\"nqtable(@NQ_PRESET_TABLE_TEXT@)nqtable\"\n" @ONLY)

# Everything of the plug-in except its entry points, so tests can link it.
add_library(nqplug STATIC
  source/plugstate.cpp
  source/plugprocessor.cpp
  source/plugcontroller.cpp
  source/panel/decaymodel.cpp
  source/panel/panelsettings.cpp
  source/panel/resizegrip.cpp
  source/panel/factorypresets.cpp
  source/panel/lv2presetfile.cpp
  source/panel/presetlibrary.cpp
  source/panel/presetmenumodel.cpp
  source/panel/presetbar.cpp
  source/panel/utf8text.cpp
  source/panel/decaydisplay.cpp
  source/plugparameters.cpp
  source/engine/engine_setup.cpp
  source/engine/engine_control.cpp
  source/engine/engine_coefficients.cpp
  source/engine/engine_samplepath.cpp
  source/engine/engine_early.cpp
  source/engine/engine_late.cpp
  source/engine/engine_idle.cpp
  source/engine/engine_block.cpp
  source/engine/engine_block_scalar.cpp
  source/engine/engine_block_sse2.cpp
  source/engine/engine_block_avx2.cpp
  source/engine/engine_block_avx512.cpp
)
# The wide audio passes get their instruction sets file by file and run only
# where the processor has them. On Windows the compiler cannot align the stack
# for wide spills, so the assembler turns aligned vector moves into unaligned ones.
set(NQ_AVX_FLAGS "")
if(WIN32)
  set(NQ_AVX_FLAGS -Wa,-muse-unaligned-vector-move)
endif()
set_source_files_properties(source/engine/engine_block_avx2.cpp PROPERTIES
  COMPILE_OPTIONS "-mavx2;${NQ_AVX_FLAGS}")
set_source_files_properties(source/engine/engine_block_avx512.cpp PROPERTIES
  COMPILE_OPTIONS "-mavx512f;${NQ_AVX_FLAGS}")
target_include_directories(nqplug PUBLIC source)
# The LV2 edition's names (its plug-in address, port symbols), for the LV2
# presets both editions' panels read and the LV2 panel writes.
target_include_directories(nqplug PRIVATE lv2 "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(nqplug PUBLIC vst3sdk_gap nqvstgui nqpresettable)
# LV2 presets are read with serd, LV2's own Turtle reader, where there is one
# (Linux); the Windows module has no LV2 edition beside it and reads none.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT WIN32)
  pkg_check_modules(NQ_SERD REQUIRED IMPORTED_TARGET serd-0)
  target_link_libraries(nqplug PRIVATE PkgConfig::NQ_SERD)
  target_compile_definitions(nqplug PRIVATE NQ_HAVE_SERD=1)
else()
  target_compile_definitions(nqplug PRIVATE NQ_HAVE_SERD=0)
endif()
if(WIN32)
  # The user's preset folder under Documents.
  target_link_libraries(nqplug PUBLIC shell32 ole32 uuid)
endif()
target_compile_options(nqplug PRIVATE ${NQ_WARNINGS})

if(WIN32)
  set(NQ_BUNDLE_ARCH "x86_64-win")
  set(NQ_BUNDLE_SUFFIX ".vst3")
else()
  set(NQ_BUNDLE_ARCH "x86_64-linux")
  set(NQ_BUNDLE_SUFFIX ".so")
endif()
set(NQ_BUNDLE_DIR "${CMAKE_BINARY_DIR}/VST3/NQ_VELAROHall.vst3" CACHE INTERNAL "")
set(NQ_BUNDLE_BINARY "${NQ_BUNDLE_DIR}/Contents/${NQ_BUNDLE_ARCH}/NQ_VELAROHall${NQ_BUNDLE_SUFFIX}" CACHE INTERNAL "")

add_library(NQ_VELAROHall MODULE
  source/plugentry.cpp
  sdk/public.sdk/source/main/moduleentry.cpp
)
target_link_libraries(NQ_VELAROHall PRIVATE nqplug)
target_compile_options(NQ_VELAROHall PRIVATE ${NQ_WARNINGS})
set_target_properties(NQ_VELAROHall PROPERTIES
  PREFIX ""
  SUFFIX "${NQ_BUNDLE_SUFFIX}"
  LIBRARY_OUTPUT_DIRECTORY "${NQ_BUNDLE_DIR}/Contents/${NQ_BUNDLE_ARCH}"
  RUNTIME_OUTPUT_DIRECTORY "${NQ_BUNDLE_DIR}/Contents/${NQ_BUNDLE_ARCH}"
)
if(WIN32)
  # The library file's version resource; windres reports no header
  # dependencies, so the one it reads is named here.
  enable_language(RC)
  target_sources(NQ_VELAROHall PRIVATE source/version.rc)
  set_source_files_properties(source/version.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/source/version.h")
endif()
if(NOT WIN32)
  # Only the module's entry points leave the library.
  target_link_options(NQ_VELAROHall PRIVATE
    "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map" "-Wl,--no-undefined")
  set_property(TARGET NQ_VELAROHall APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/exports.map")
endif()

# Resources next to the binary, as the bundle layout wants them; copied again
# whenever one of them changes.
file(GLOB NQ_RESOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resource/*")
set(_res_stamp "${CMAKE_BINARY_DIR}/bundle-resources.stamp")
add_custom_command(OUTPUT "${_res_stamp}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${NQ_BUNDLE_DIR}/Contents/Resources"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${NQ_RESOURCES} "${NQ_BUNDLE_DIR}/Contents/Resources/"
  COMMAND ${CMAKE_COMMAND} -E touch "${_res_stamp}"
  DEPENDS ${NQ_RESOURCES} VERBATIM)
add_custom_target(bundle-resources ALL DEPENDS "${_res_stamp}")
add_dependencies(NQ_VELAROHall bundle-resources)

# The editor's typeface, from Debian's Roboto package, with its licence.
find_file(NQ_FONT_REGULAR Roboto-Regular.ttf PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(NQ_FONT_BOLD Roboto-Bold.ttf PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(NQ_FONT_LICENSE "${CMAKE_BINARY_DIR}/Roboto-LICENSE.txt")
file(READ /usr/share/common-licenses/Apache-2.0 _apache)
file(WRITE "${NQ_FONT_LICENSE}" "The editor's typeface: Roboto, Copyright 2015 Google Inc.,\nfrom Debian's fonts-roboto-unhinted package, under the Apache License 2.0:\n\n${_apache}")
add_custom_command(TARGET NQ_VELAROHall POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${NQ_FONT_REGULAR}" "${NQ_FONT_BOLD}" "${NQ_FONT_LICENSE}"
    "${NQ_BUNDLE_DIR}/Contents/Resources/"
  VERBATIM)

# Snapshots for hosts' plug-in browsers, rendered from the bundle's own UI
# description (Linux builds; the Windows bundle takes the same pictures).
if(NOT WIN32)
  add_subdirectory(tools/editorsnapshot)
  set(_snap "${NQ_BUNDLE_DIR}/Contents/Resources/Snapshots/5B1D7E2493A6418C8F2E60D71C4B9A35_snapshot")
  add_custom_command(OUTPUT "${_snap}.png" "${_snap}_2.0x.png"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${NQ_BUNDLE_DIR}/Contents/Resources/Snapshots"
    # A build step, not a test: sanitizer builds do not check it (pango's font
    # set-up thread and the font libraries' caches are not ours to report).
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
      $<TARGET_FILE:editorsnapshot> "${NQ_BUNDLE_DIR}/Contents/Resources" "${_snap}.png"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
      $<TARGET_FILE:editorsnapshot> "${NQ_BUNDLE_DIR}/Contents/Resources" "${_snap}_2.0x.png" --scale 2
    DEPENDS NQ_VELAROHall editorsnapshot "${_res_stamp}"
    COMMENT "Rendering the editor's snapshots" VERBATIM)
  add_custom_target(snapshots ALL DEPENDS "${_snap}.png" "${_snap}_2.0x.png")
endif()

set(NQ_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where the install target puts the bundle")
install(DIRECTORY "${NQ_BUNDLE_DIR}" DESTINATION "${NQ_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
