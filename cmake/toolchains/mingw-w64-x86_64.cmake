# 64-bit Windows (x86-64), MinGW-w64 GCC; see MinGW.cmake.
set(ASI_MINGW_TARGET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
