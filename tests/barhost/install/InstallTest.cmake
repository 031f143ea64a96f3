# Run as a ctest test with cmake -P: installs the build into a fresh prefix, moves the prefix (so that
# nothing can come from the build tree or a fixed path), runs the installed barhost without --plugin
# on the sample data, and builds and runs a small host against the installed SysFuncs package, which
# gives it the plug-in too.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptSupport.cmake)
require_variables(BUILD_DIR SOURCE_DIR WORK_DIR CMAKE_COMMAND CXX_COMPILER GENERATOR)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/staged)
file(RENAME ${WORK_DIR}/staged ${WORK_DIR}/prefix)
set(prefix ${WORK_DIR}/prefix)

foreach(file bin/barhost include/SysFuncs/SysFuncs include/SysFuncs/SysFuncs.h
             lib/cmake/SysFuncs/SysFuncsConfig.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE plugins ${prefix}/*/ASI.so)
file(GLOB_RECURSE libraries ${prefix}/*/libSysFuncs.so)
if(NOT plugins OR NOT libraries)
  message(FATAL_ERROR "the install lacks ASI.so or libSysFuncs.so")
endif()

# Built with ASI_SEPARATE_DEBUG: the binaries stripped, each naming its .debug file installed beside it.
if(SEPARATE_DEBUG)
  list(GET libraries 0 library)
  file(REAL_PATH ${library} library)
  foreach(binary ${prefix}/bin/barhost ${plugins} ${library})
    execute_process(COMMAND ${OBJDUMP} -h ${binary} OUTPUT_VARIABLE sections)
    if(sections MATCHES "[.]debug_info" OR NOT sections MATCHES "[.]gnu_debuglink" OR NOT EXISTS ${binary}.debug)
      message(FATAL_ERROR "${binary} is not stripped with its debugging information in ${binary}.debug")
    endif()
  endforeach()
endif()

# The installed program finds its plug-in by itself.
run(${prefix}/bin/barhost ${SOURCE_DIR}/data/ttrc.csv -o ${WORK_DIR}/ttrc-asi.csv)
run(${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/ttrc-asi.csv ${SOURCE_DIR}/tests/golden/ttrc-asi.csv)
message(STATUS "installed barhost: ${run_err}")

# Another host finds and links the host library, and finds the plug-in, through the package alone.
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
expect_worked_example(${SOURCE_DIR} ${WORK_DIR}/consumer/consumer)
