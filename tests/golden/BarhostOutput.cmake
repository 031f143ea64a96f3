# Run as a ctest test with cmake -P: barhost (under EMULATOR, if given) on each sample file writes
# exactly the golden file, byte for byte: through an output file, through standard output, and with
# input and output named in UTF-8 beyond ASCII.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptSupport.cmake)
require_variables(BARHOST SOURCE_DIR WORK_DIR)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(barhost)
  execute_process(COMMAND ${EMULATOR} ${BARHOST} ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "barhost ${ARGN} failed (${code}):\n${err}")
  endif()
  set(barhost_out "${out}" PARENT_SCOPE)
endfunction()

function(expect_same actual expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${expected} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${actual} differs from ${expected}")
  endif()
endfunction()

foreach(sample ttrc msft)
  set(golden ${SOURCE_DIR}/tests/golden/${sample}-asi.csv)
  barhost(${SOURCE_DIR}/data/${sample}.csv -o ${sample}-asi.csv)
  expect_same_file(${WORK_DIR}/${sample}-asi.csv ${golden})

  barhost(${SOURCE_DIR}/data/${sample}.csv)
  file(WRITE ${WORK_DIR}/${sample}-stdout.csv "${barhost_out}")
  expect_same_file(${WORK_DIR}/${sample}-stdout.csv ${golden})
endforeach()

set(name "Kurse-äöü-数据")
file(COPY_FILE ${SOURCE_DIR}/data/ttrc.csv "${WORK_DIR}/${name}.csv")
barhost("${name}.csv" -o "${name}-asi.csv")
expect_same_file("${WORK_DIR}/${name}-asi.csv" ${SOURCE_DIR}/tests/golden/ttrc-asi.csv)
