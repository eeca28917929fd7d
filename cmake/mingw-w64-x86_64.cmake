# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix thread model)
# and runs the results under Wine. DISKORRA_WIN_DEPS names the prefix where
# scripts/windows.sh installs the libraries it builds for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DISKORRA_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(DISKORRA_WIN_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DISKORRA_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A clean Windows has no MinGW runtime DLLs: libstdc++, libgcc and winpthread go into each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(DISKORRA_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT DISKORRA_WINE)
  find_program(DISKORRA_WINE NAMES wine64 wine)
endif()
if(DISKORRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DISKORRA_WINE})
endif()
