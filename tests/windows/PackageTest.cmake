# Run as a ctest test with cmake -P: makes the zip packages of the build as an integrator receives
# them, unpacks each into a fresh folder and checks them:
# - the files README.txt lists are the files in the zip, and the licences are there;
# - ASI.dll, SysFuncs.dll and barhost.exe carry a version resource with the project's version, are
#   stripped and name their .debug file, which the debug zip holds at the same place, where Execute
#   resolves to its source line; a 32-bit barhost.exe is large-address aware;
# - the barhost.exe found there, without --plugin and with nothing of the build tree, computes the
#   golden values of the sample data under Wine;
# - a host built against the unpacked package alone (the consumer of the install test, with this
#   build's toolchain) finds the plug-in through SysFuncs::ASIPlugin and computes the worked example.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptSupport.cmake)
require_variables(CPACK BUILD_DIR SOURCE_DIR WORK_DIR PACKAGE EMULATOR OBJDUMP ADDR2LINE WINDRES TOOLCHAIN
                  GENERATOR VERSION BITS)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
foreach(zip ${PACKAGE} ${PACKAGE}-debug)
  if(NOT EXISTS ${WORK_DIR}/${zip}.zip)
    message(FATAL_ERROR "cpack made no ${zip}.zip")
  endif()
  file(MAKE_DIRECTORY ${WORK_DIR}/${zip})
  run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/${zip} ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/${zip}.zip)
endforeach()
set(root ${WORK_DIR}/${PACKAGE}/${PACKAGE})
set(debug_root ${WORK_DIR}/${PACKAGE}-debug/${PACKAGE})

# README.txt's list: under "What is here", each line indented by two spaces names a file, or a folder
# (ending in \) whose every file it covers; deeper lines go on describing.
file(STRINGS ${root}/README.txt readme)
list(TRANSFORM readme REPLACE "\r$" "")
set(listed_files "")
set(listed_folders "")
set(in_list OFF)
foreach(line IN LISTS readme)
  if(line STREQUAL "What is here")
    set(in_list ON)
  elseif(in_list AND line STREQUAL "")
    break()
  elseif(in_list AND line MATCHES "^  ([^ ]+)")
    string(REPLACE "\\" "/" entry "${CMAKE_MATCH_1}")
    if(entry MATCHES "/$")
      list(APPEND listed_folders ${entry})
    else()
      list(APPEND listed_files ${entry})
    endif()
  endif()
endforeach()
foreach(file IN LISTS listed_files)
  if(NOT EXISTS ${root}/${file} OR IS_DIRECTORY ${root}/${file})
    message(FATAL_ERROR "README.txt lists ${file}, which the zip lacks")
  endif()
endforeach()
file(GLOB_RECURSE zipped RELATIVE ${root} ${root}/*)
foreach(file IN LISTS zipped)
  set(covered OFF)
  if(file IN_LIST listed_files)
    set(covered ON)
  endif()
  foreach(folder IN LISTS listed_folders)
    string(FIND "${file}" "${folder}" at)
    if(at EQUAL 0)
      set(covered ON)
    endif()
  endforeach()
  if(NOT covered)
    message(FATAL_ERROR "the zip holds ${file}, which README.txt does not list")
  endif()
endforeach()
foreach(file LICENSE.txt licenses/gcc-runtime.txt licenses/GPL-3.txt licenses/mingw-w64.txt licenses/zlib.txt
             include/SysFuncs/SysFuncs.h include/SysFuncs/CQWBaseData.h include/SysFuncs/PluginModule.h
             lib/cmake/SysFuncs/SysFuncsConfig.cmake)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the package lacks ${file}")
  endif()
endforeach()
# Every header the zip holds is named in README.txt's list (a folder of them by its name), so that an
# integrator finds each one described.
file(READ ${root}/README.txt readme_text)
file(GLOB_RECURSE headers RELATIVE ${root}/include/SysFuncs ${root}/include/SysFuncs/*)
foreach(header IN LISTS headers)
  get_filename_component(named "${header}" NAME)
  get_filename_component(folder "${header}" DIRECTORY)
  if(folder)
    string(FIND "${readme_text}" "${folder}\\" at)
    if(at LESS 0)
      message(FATAL_ERROR "README.txt does not name the folder include/SysFuncs/${folder}")
    endif()
  endif()
  string(FIND "${readme_text}" "${named}" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.txt does not name include/SysFuncs/${named}")
  endif()
endforeach()
# The README is the one of this architecture, with Windows line ends.
file(READ ${root}/README.txt text)
if(NOT text MATCHES "for ${BITS}-bit Windows")
  message(FATAL_ERROR "README.txt does not say it is for ${BITS}-bit Windows")
endif()
# Read as bytes: file(READ) as text gives no carriage returns.
file(READ ${root}/README.txt bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
string(REPLACE "0d 0a " "" bytes "${bytes}")
if(bytes MATCHES "(^| )0a ")
  message(FATAL_ERROR "README.txt has a line end without a carriage return")
endif()

# The project's own binaries: version, stripped, a debug link to the file the debug zip holds.
foreach(binary ASI.dll SysFuncs.dll barhost.exe)
  run(${WINDRES} -i ${root}/bin/${binary} -O rc)
  foreach(value "\"FileVersion\", \"${VERSION}\"" "\"ProductVersion\", \"${VERSION}\""
                "\"OriginalFilename\", \"${binary}\"" "\"ProductName\", \"ASI")
    string(FIND "${run_out}" "VALUE ${value}" at)
    if(at LESS 0)
      message(FATAL_ERROR "the version resource of ${binary} lacks ${value}:\n${run_out}")
    endif()
  endforeach()
  run(${OBJDUMP} -h ${root}/bin/${binary})
  if(run_out MATCHES "[.]debug_")
    message(FATAL_ERROR "${binary} in the zip still holds debugging information")
  endif()
  if(NOT run_out MATCHES "[.]gnu_debuglink")
    message(FATAL_ERROR "${binary} names no .debug file")
  endif()
  if(NOT EXISTS ${debug_root}/bin/${binary}.debug)
    message(FATAL_ERROR "the debug zip lacks bin/${binary}.debug")
  endif()
  run(${OBJDUMP} -h ${debug_root}/bin/${binary}.debug)
  if(NOT run_out MATCHES "[.]debug_info")
    message(FATAL_ERROR "bin/${binary}.debug holds no debugging information")
  endif()
endforeach()
# The plug-in's debugging information is its own, not only the C run-time's start-up code: the
# address of Execute resolves to its line in plugin/Execute.cpp, named without the build's folder.
run(${OBJDUMP} -p ${root}/bin/ASI.dll)
if(NOT run_out MATCHES "ImageBase[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "no image base in the headers of ASI.dll")
endif()
set(image_base ${CMAKE_MATCH_1})
if(NOT run_out MATCHES "\\[ *0\\] \\+base\\[ *1\\] ([0-9a-fA-F]+) Export RVA")
  message(FATAL_ERROR "no export of ASI.dll found:\n${run_out}")
endif()
math(EXPR execute_address "0x${image_base} + 0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
run(${ADDR2LINE} -f -e ${debug_root}/bin/ASI.dll.debug ${execute_address})
string(FIND "${run_out}" "${SOURCE_DIR}" absolute)
if(NOT run_out MATCHES "Execute" OR NOT run_out MATCHES "plugin/Execute[.]cpp:[0-9]+" OR absolute GREATER_EQUAL 0)
  message(FATAL_ERROR "Execute (${execute_address}) does not resolve to its source line in ASI.dll.debug:\n${run_out}")
endif()
message(STATUS "Execute in ASI.dll.debug: ${run_out}")

# barhost.exe's application manifest declares it long-path aware.
run(${WINDRES} -i ${root}/bin/barhost.exe -O rc)
if(NOT run_out MATCHES "longPathAware>true<")
  message(FATAL_ERROR "barhost.exe has no application manifest that declares long paths:\n${run_out}")
endif()

if(BITS EQUAL 32)
  run(${OBJDUMP} -p ${root}/bin/barhost.exe)
  if(NOT run_out MATCHES "large address aware")
    message(FATAL_ERROR "the 32-bit barhost.exe is not large-address aware")
  endif()
endif()

# The unpacked program finds its plug-in, the host library and the run-time beside itself.
run(${EMULATOR} ${root}/bin/barhost.exe ${SOURCE_DIR}/data/ttrc.csv -o ${WORK_DIR}/ttrc-asi.csv)
expect_same_file(${WORK_DIR}/ttrc-asi.csv ${SOURCE_DIR}/tests/golden/ttrc-asi.csv)
message(STATUS "unpacked barhost.exe: ${run_err}")
# Its help speaks of what Windows files have: no mode or owner that it would keep.
run(${EMULATOR} ${root}/bin/barhost.exe --help)
if(run_out MATCHES "mode, owner" OR NOT run_out MATCHES "keeping its hidden attribute")
  message(FATAL_ERROR "barhost.exe --help promises what Windows files do not have:\n${run_out}")
endif()

# A host of an integrator's, built with the same toolchain against the unpacked package (named by
# SysFuncs_DIR: a cross toolchain searches packages in its own system root only), run with the
# package's bin\ on its path for the DLLs.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/barhost/install/consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DSysFuncs_DIR=${root}/lib/cmake/SysFuncs -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
set(ENV{WINEPATH} ${root}/bin)
expect_worked_example(${SOURCE_DIR} ${WORK_DIR}/consumer/consumer.exe)
