# The plug-in's own code, the toolkit layer, and the VST 3 bundle.

set(NQ_WARNINGS -Wall -Wextra -Werror)

add_library(nqvstgui STATIC
  vstgui4/vstgui/lib/vstguiinit.cpp
)
target_include_directories(nqvstgui PUBLIC vstgui4)
target_compile_options(nqvstgui PRIVATE ${NQ_WARNINGS})

# Everything of the plug-in except its entry points, so tests can link it.
add_library(nqplug STATIC
  source/plugstate.cpp
  source/plugprocessor.cpp
  source/plugcontroller.cpp
  source/plugparameters.cpp
  source/engine/engine_setup.cpp
  source/engine/engine_control.cpp
  source/engine/engine_coefficients.cpp
  source/engine/engine_samplepath.cpp
  source/engine/engine_early.cpp
  source/engine/engine_late.cpp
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
target_link_libraries(nqplug PUBLIC vst3sdk_gap nqvstgui)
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

# Resources next to the binary, as the bundle layout wants them.
file(GLOB NQ_RESOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resource/*")
add_custom_command(TARGET NQ_VELAROHall POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${NQ_BUNDLE_DIR}/Contents/Resources"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${NQ_RESOURCES} "${NQ_BUNDLE_DIR}/Contents/Resources/"
  VERBATIM)

set(NQ_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where the install target puts the bundle")
install(DIRECTORY "${NQ_BUNDLE_DIR}" DESTINATION "${NQ_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
