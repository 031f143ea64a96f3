# Compiler flags. Warnings are for our own code only: the interface target asi_warnings, which each of
# our targets links privately. The floating-point flags are for all code compiled into the build,
# test frameworks included, since results must not depend on which target computes them.

add_library(asi_warnings INTERFACE)
target_compile_options(asi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  # GCC 12 reports -Wrestrict for std::string concatenation at -O2 and above, in its own headers (GCC
  # bug 105329, fixed in 13): a false positive that would otherwise fail Release builds.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${ASI_WERROR}>:-Werror>
)
# Clang 19 with GCC 12's libstdc++ reports std::stable_sort's own use of the deprecated
# std::get_temporary_buffer, in the library's header: there the warning stays, but fails no build.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-Werror")
check_cxx_source_compiles([[
#include <algorithm>
#include <vector>
int main() {
    std::vector<int> v{2, 1};
    std::stable_sort(v.begin(), v.end());
    return v[0] - 1;
}]] ASI_STABLE_SORT_WITHOUT_WARNING)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT ASI_STABLE_SORT_WITHOUT_WARNING)
  target_compile_options(asi_warnings INTERFACE -Wno-error=deprecated-declarations)
endif()

# Results must match bit for bit whatever the optimisation level or target CPU: no fused
# multiply-add contraction (GCC contracts across statements by default), and never -ffast-math or
# anything else that lets the compiler reassociate or change rounding.
add_compile_options(-ffp-contract=off -fno-fast-math)
# 32-bit x86 computes in SSE2 registers, rounded to double at every step, never on the x87 stack
# with its extended precision.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# Cheaper calls on ELF systems, with no effect on results. The host library's exported functions
# cannot be replaced by another definition at load time, so the library may inline and call them
# directly; and calls into shared libraries (the host library, the C++ runtime) go straight through
# the GOT instead of through a PLT stub. Not for WebAssembly, which is no ELF system (emscripten's
# clang warns of both flags).
if(NOT WIN32 AND NOT EMSCRIPTEN)
  add_compile_options(-fno-semantic-interposition -fno-plt)
endif()

# lld with the Clang that cmake/PreferClang.cmake chose: it links the link-time-optimised static
# layers into every program, the tests included, without a flag on each link.
if(ASI_LINK_WITH_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=lld)
endif()

if(ASI_SANITIZE)
  add_compile_options(-fsanitize=${ASI_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ASI_SANITIZE})
endif()

# Reproducible builds: one commit gives the same bytes wherever it is built. No folder of the build
# in the binaries (__FILE__, debugging information): source paths are relative to the source folder,
# those of generated files to the build folder (named second, since the last matching map wins and
# the build folder may lie inside the source folder). No build time in Windows' PE header, which
# would otherwise hold the time of the link.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
