# Run as a ctest test with cmake -P: installs the build into a fresh prefix, moves the prefix (so that
# nothing can come from the build tree or a fixed path), runs the installed barhost without --plugin
# on the sample data, and builds and runs a small host against the installed SysFuncs package.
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

# The installed program finds its plug-in by itself.
run(${prefix}/bin/barhost ${SOURCE_DIR}/data/ttrc.csv -o ${WORK_DIR}/ttrc-asi.csv)
run(${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/ttrc-asi.csv ${SOURCE_DIR}/tests/golden/ttrc-asi.csv)
message(STATUS "installed barhost: ${run_err}")

# Another host finds and links the host library through the package.
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
list(GET plugins 0 plugin)
# The worked example's bars in, its ASI column out.
set(example ${SOURCE_DIR}/tests/data/worked-example.csv)
run(${WORK_DIR}/consumer/consumer ${plugin} ${example})
file(STRINGS ${example} rows)
list(POP_FRONT rows)
set(expected "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^.*," "" total "${row}")
  string(APPEND expected "${total}\n")
endforeach()
if(NOT run_out STREQUAL expected)
  message(FATAL_ERROR "the host built against the package computed\n${run_out}\ninstead of\n${expected}")
endif()
