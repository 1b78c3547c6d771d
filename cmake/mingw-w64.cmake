# Cross-builds the Windows console program (tileswap.exe) and its tests on
# Debian with mingw-w64. The posix-thread compilers are the ones whose C++
# library has std::thread; everything is linked statically, so an .exe runs
# on a bare Windows (or Wine) without the compiler's DLLs beside it. The
# tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TILESWAP_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TILESWAP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TILESWAP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TILESWAP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TILESWAP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows 7 and later: the console and file calls used are all there. The
# C library's thread-safe time functions (localtime_r, gmtime_r), which
# mingw-w64 declares only on request, serve the clock texts as on Unix.
set(TILESWAP_MINGW_DEFINES
    "-D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_POSIX_THREAD_SAFE_FUNCTIONS=200112L")
set(CMAKE_CXX_FLAGS_INIT "${TILESWAP_MINGW_DEFINES}")
set(CMAKE_C_FLAGS_INIT "${TILESWAP_MINGW_DEFINES}")

# GoogleTest comes as Debian's source package and is built with the tests.
set(TILESWAP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build")

# ctest starts every Windows program through Wine, when there is one.
find_program(TILESWAP_WINE wine)
if(TILESWAP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TILESWAP_WINE})
endif()
