# Toolchain file of the Release and benchmark presets: Clang 17 or later, with its linker lld, where
# the machine has them; otherwise whatever compiler CMake would pick by itself.
#
# The reason is measured time (bench/README.md): on the AMD EPYC (Zen 4) in reach, a bar of a full
# recompute takes 2% to 3% less with Clang 19 than with GCC 12 (96 to 98 ns against 99 to 101, runs
# alternating), and its ratio to the branching limit is the lower (8.05x to 8.10x against 8.4x).
# Results are the same bit for bit (see CompilerFlags.cmake). lld links the plug-in's
# link-time-optimised static layers into the tests as well, which the system linker cannot without a
# flag on every link. A compiler chosen explicitly
# (-DCMAKE_CXX_COMPILER=..., or CXX in the environment) always wins; "release-gcc" chooses GCC so.
if(DEFINED CMAKE_CXX_COMPILER OR DEFINED ENV{CXX})
  return()
endif()

# Versioned names first, newest first, as Debian and Ubuntu install them side by side; then an
# unversioned clang++, when it is recent enough.
set(asi_candidates)
foreach(version RANGE 25 17 -1)
  list(APPEND asi_candidates clang++-${version})
endforeach()
list(APPEND asi_candidates clang++)

foreach(name IN LISTS asi_candidates)
  find_program(asi_clang NAMES ${name} NO_CACHE)
  if(NOT asi_clang)
    continue()
  endif()
  execute_process(COMMAND ${asi_clang} -dumpversion OUTPUT_VARIABLE asi_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${asi_clang} -print-prog-name=ld.lld OUTPUT_VARIABLE asi_lld
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(asi_version VERSION_GREATER_EQUAL 17 AND IS_ABSOLUTE "${asi_lld}" AND EXISTS "${asi_lld}")
    set(CMAKE_CXX_COMPILER ${asi_clang})
    # Applied by CompilerFlags.cmake to our own targets; not as linker flags here, which would also
    # reach the checks CMake builds with another compiler.
    set(ASI_LINK_WITH_LLD ON CACHE BOOL "Link with lld (chosen together with Clang)")
    break()
  endif()
  unset(asi_clang)
endforeach()
