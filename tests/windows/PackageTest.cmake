# Run as a ctest test with cmake -P: makes the zip package of the build, unpacks it into a fresh
# folder and runs the barhost.exe found there, without --plugin and with nothing of the build tree,
# on the sample data; its values must be the golden ones, byte for byte.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptSupport.cmake)
require_variables(CPACK BUILD_DIR SOURCE_DIR WORK_DIR PACKAGE EMULATOR)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
run(${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
set(zip ${WORK_DIR}/${PACKAGE}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${PACKAGE}.zip")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK_DIR}/unpacked
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()
set(root ${WORK_DIR}/unpacked/${PACKAGE})

foreach(file README.txt bin/ASI.dll bin/SysFuncs.dll bin/barhost.exe bin/libstdc++-6.dll
             bin/libwinpthread-1.dll include/SysFuncs/SysFuncs.h include/SysFuncs/CQWBaseData.h
             include/SysFuncs/PluginEntry.h lib/libSysFuncs.dll.a lib/cmake/SysFuncs/SysFuncsConfig.cmake)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the package lacks ${file}")
  endif()
endforeach()

# The unpacked program finds its plug-in, the host library and the run-time beside itself.
run(${EMULATOR} ${root}/bin/barhost.exe ${SOURCE_DIR}/data/ttrc.csv -o ${WORK_DIR}/ttrc-asi.csv)
expect_same_file(${WORK_DIR}/ttrc-asi.csv ${SOURCE_DIR}/tests/golden/ttrc-asi.csv)
message(STATUS "unpacked barhost.exe: ${run_err}")
