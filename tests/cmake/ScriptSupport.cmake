# Shared by the tests run as cmake -P scripts.

# Fails unless every named variable was given with -D.
function(require_variables)
  foreach(variable IN LISTS ARGN)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "${variable} is not set")
    endif()
  endforeach()
endfunction()

# Runs a command that must succeed; its output and errors are left in run_out and run_err.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

# Fails unless the two files hold the same bytes.
function(expect_same_file actual expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${expected} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${actual} differs from ${expected}")
  endif()
endfunction()

# Runs a host built against the package (under EMULATOR, if set) on the worked example's bars: it must
# print the example's ASI column, one value a line.
function(expect_worked_example source_dir host)
  set(example ${source_dir}/tests/data/worked-example.csv)
  run(${EMULATOR} ${host} ${example})
  file(STRINGS ${example} rows)
  list(POP_FRONT rows)
  set(expected "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^.*," "" total "${row}")
    string(APPEND expected "${total}\n")
  endforeach()
  # A Windows host writes its lines in text mode.
  string(REPLACE "\r\n" "\n" printed "${run_out}")
  if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "the host built against the package computed\n${printed}\ninstead of\n${expected}")
  endif()
endfunction()
