# The Windows packages: cpack -G ZIP makes, for the 64-bit build (win64) or the 32-bit one (win32),
# - ASI-<version>-<system>.zip: bin/ (ASI.dll, SysFuncs.dll, barhost.exe, stripped when
#   ASI_SEPARATE_DEBUG is on, and the C++ run-time DLLs they share), include/SysFuncs/ (the contract
#   and the host library's headers), lib/ (the import library, the loader and the CMake package),
#   README.txt for host integrators (packaging/README-windows.txt.in, made right for the
#   architecture), LICENSE.txt and licenses/ (the licence texts of the bundled libraries);
# - ASI-<version>-<system>-debug.zip with ASI_SEPARATE_DEBUG: bin/*.debug, the debugging information
#   of the three binaries (install component Debug).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
  set(ASI_README_ARCH "64-bit Windows")
  set(ASI_README_TITLE "ASI - accumulation swing index indicator plug-in, for 64-bit Windows (x86-64)")
else()
  set(CPACK_SYSTEM_NAME win32)
  set(ASI_README_ARCH "32-bit Windows")
  set(ASI_README_TITLE "ASI - accumulation swing index indicator plug-in, for 32-bit Windows (x86, SSE2)")
endif()
set(ASI_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

# The README names the GCC support library that this compiler's run-time has: libgcc_s_seh-1.dll
# (64-bit, table-based exceptions) or libgcc_s_dw2-1.dll (32-bit, DWARF-2 unwinding).
set(asi_gcc_dlls ${ASI_RUNTIME_DLLS})
list(FILTER asi_gcc_dlls INCLUDE REGEX "libgcc_s_[a-z0-9]+-1[.]dll$")
list(LENGTH asi_gcc_dlls asi_gcc_dll_count)
if(NOT asi_gcc_dll_count EQUAL 1)
  message(FATAL_ERROR "expected one GCC support DLL among [${ASI_RUNTIME_DLLS}]")
endif()
get_filename_component(ASI_GCC_DLL ${asi_gcc_dlls} NAME)
if(ASI_GCC_DLL MATCHES "seh")
  set(ASI_GCC_DLL_KIND SEH)
else()
  set(ASI_GCC_DLL_KIND DWARF-2)
endif()
string(LENGTH "${ASI_README_TITLE}" asi_title_length)
string(REPEAT "=" ${asi_title_length} ASI_README_RULE)
set(ASI_README_DEBUG "")
if(ASI_SEPARATE_DEBUG)
  set(ASI_README_DEBUG "${ASI_PACKAGE_FILE_NAME}-debug.zip holds the debugging information of ASI.dll, SysFuncs.dll and
barhost.exe (bin\\*.debug): unpack it over this folder and gdb finds it beside each file, which names
its .debug file by a GNU debug link. The files here are stripped of it.

")
endif()
set(ASI_README_LAA "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ASI_README_LAA "\n\nbarhost.exe is large-address aware: on 64-bit Windows it may use up to 4 GB, not only 2.")
endif()
# With Windows line ends, for every editor there (the paragraphs above included, which
# configure_file's NEWLINE_STYLE would leave as they are); rewritten only when it changes.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${PROJECT_BINARY_DIR}/README-lf.txt @ONLY)
file(READ ${PROJECT_BINARY_DIR}/README-lf.txt asi_readme)
string(REPLACE "\n" "\r\n" asi_readme "${asi_readme}")
file(WRITE ${PROJECT_BINARY_DIR}/README-crlf.txt "${asi_readme}")
configure_file(${PROJECT_BINARY_DIR}/README-crlf.txt ${PROJECT_BINARY_DIR}/README.txt COPYONLY)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The licence texts of what the zip bundles, as Debian ships them with the compiler's packages.
string(REPLACE "_" "-" asi_debian_arch "${ASI_MINGW_TARGET}")
string(REGEX REPLACE "-w64-mingw32$" "" asi_debian_arch "${asi_debian_arch}")
set(asi_licenses
  gcc-runtime.txt /usr/share/doc/gcc-mingw-w64-${asi_debian_arch}-posix-runtime/copyright
  GPL-3.txt /usr/share/common-licenses/GPL-3
  mingw-w64.txt /usr/share/doc/mingw-w64-${asi_debian_arch}-dev/copyright
  zlib.txt /usr/share/doc/libz-mingw-w64/copyright)
while(asi_licenses)
  list(POP_FRONT asi_licenses name source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "the licence text ${source} is missing, and the zip must hold it as ${name}")
  endif()
  install(FILES ${source} DESTINATION licenses RENAME ${name})
endwhile()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${ASI_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
if(ASI_SEPARATE_DEBUG)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL Runtime Debug)
  set(CPACK_ARCHIVE_RUNTIME_FILE_NAME ${ASI_PACKAGE_FILE_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${ASI_PACKAGE_FILE_NAME}-debug)
endif()
include(CPack)
