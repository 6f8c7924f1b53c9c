# Cross-build for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NQ_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix-threads variant: the win32 one has no std::thread.
set(CMAKE_C_COMPILER ${NQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NQ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A plug-in is dropped into any host's folder: it must not need libgcc,
# libstdc++ or winpthread DLLs next to it, so every runtime is linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs and try_run go through wine when it is there.
find_program(NQ_WINE NAMES wine)
if(NQ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${NQ_WINE}")
endif()
