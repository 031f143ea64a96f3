# 32-bit Windows (x86), MinGW-w64 GCC; see MinGW.cmake. cmake/CompilerFlags.cmake makes every 32-bit
# x86 build compute in SSE2 (-msse2 -mfpmath=sse), as the 64-bit build does.
set(ASI_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
