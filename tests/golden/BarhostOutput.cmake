# Run as a ctest test with cmake -P: barhost (under EMULATOR, if given) on each sample file writes
# exactly the golden file, byte for byte: through an output file, through standard output, following
# standard input, and with input and output named in UTF-8 beyond ASCII; and a missing input is
# refused by its name, with no output made.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptSupport.cmake)
require_variables(BARHOST SOURCE_DIR WORK_DIR)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs barhost with standard input from barhost_input (a file; none when empty). Its exit status,
# output and errors are left in barhost_code, barhost_out and barhost_err.
set(barhost_input "")
function(run_barhost)
  set(input "")
  if(barhost_input)
    set(input INPUT_FILE ${barhost_input})
  endif()
  execute_process(COMMAND ${EMULATOR} ${BARHOST} ${ARGN} ${input}
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(barhost_code "${code}" PARENT_SCOPE)
  set(barhost_out "${out}" PARENT_SCOPE)
  set(barhost_err "${err}" PARENT_SCOPE)
endfunction()

# The same, for a run that must succeed.
function(barhost)
  run_barhost(${ARGN})
  if(NOT barhost_code EQUAL 0)
    message(FATAL_ERROR "barhost ${ARGN} failed (${barhost_code}):\n${barhost_err}")
  endif()
  set(barhost_out "${barhost_out}" PARENT_SCOPE)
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

set(barhost_input ${SOURCE_DIR}/data/msft.csv)
barhost(--follow -)
set(barhost_input "")
file(WRITE ${WORK_DIR}/msft-follow.csv "${barhost_out}")
expect_same_file(${WORK_DIR}/msft-follow.csv ${SOURCE_DIR}/tests/golden/msft-asi.csv)

run_barhost(no-such-file.csv -o never.csv)
if(barhost_code EQUAL 0 OR NOT barhost_err MATCHES "no-such-file.csv" OR EXISTS ${WORK_DIR}/never.csv)
  message(FATAL_ERROR "a missing input gave exit ${barhost_code}, stderr\n${barhost_err}\nstdout\n${barhost_out}")
endif()
