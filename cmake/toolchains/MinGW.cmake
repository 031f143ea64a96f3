# Cross-building for Windows with Debian's MinGW-w64 GCC (the POSIX-threads flavour, whose C++ library
# has std::thread), running the built programs under Wine. Set ASI_MINGW_TARGET to x86_64-w64-mingw32
# (the default) or i686-w64-mingw32 before this file is read: the two toolchain files do.
if(NOT ASI_MINGW_TARGET)
  set(ASI_MINGW_TARGET x86_64-w64-mingw32)
endif()
set(CMAKE_SYSTEM_NAME Windows)
if(ASI_MINGW_TARGET MATCHES "^i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()

find_program(CMAKE_CXX_COMPILER NAMES ${ASI_MINGW_TARGET}-g++-posix REQUIRED)
# GoogleTest's project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${ASI_MINGW_TARGET}-gcc-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ASI_MINGW_TARGET}-windres)
find_program(ASI_MINGW_OBJDUMP NAMES ${ASI_MINGW_TARGET}-objdump)
find_program(ASI_MINGW_ADDR2LINE NAMES ${ASI_MINGW_TARGET}-addr2line)
set(CMAKE_FIND_ROOT_PATH /usr/${ASI_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the test programs: the 64-bit loader for 64-bit programs, the 32-bit one (package wine32)
# for 32-bit ones, through a script that gives Wine a prefix of its own and a quiet, display-less start.
if(ASI_MINGW_TARGET MATCHES "^i686")
  find_program(ASI_WINE_LOADER NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
  find_program(ASI_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT ASI_WINE_LOADER)
    find_program(ASI_WINE_LOADER NAMES wine64 wine)
  endif()
endif()
if(ASI_WINE_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${ASI_WINE_LOADER})
endif()
