# Cross toolchain for 64-bit Windows programs: mingw-w64 with POSIX threads
# (the win32 thread model of GCC 12 has no std::thread), linked statically so
# that the programs run under Wine without the toolchain's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${HT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs (and the test discovery of ctest) run through Wine.
find_program(HT_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HT_WINE})
