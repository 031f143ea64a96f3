# Run as a ctest test with cmake -P: reads the export and import tables of the Windows build's DLLs
# with objdump -p. ASI.dll exports Execute alone, by its plain name; SysFuncs.dll exports the host
# classes with their type information (the checked down-cast of the function object compares it
# across the DLLs); and the plug-in takes the C++ run-time from the one libstdc++ DLL that the host
# library and the programs use.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptSupport.cmake)
require_variables(OBJDUMP PLUGIN HOST_LIBRARY)

function(read_tables file exports_var imports_var)
  execute_process(COMMAND ${OBJDUMP} -p ${file} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed: ${err}")
  endif()
  # Exported names follow "[Ordinal/Name Pointer] Table" as "[   0] Name", up to an empty line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${out}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  set(exports "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND exports "${name}")
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${out}")
  list(TRANSFORM dlls REPLACE "^DLL Name: " "")
  set(${exports_var} "${exports}" PARENT_SCOPE)
  set(${imports_var} "${dlls}" PARENT_SCOPE)
endfunction()

read_tables(${PLUGIN} plugin_exports plugin_imports)
if(NOT plugin_exports STREQUAL "Execute")
  message(FATAL_ERROR "${PLUGIN} exports [${plugin_exports}], not Execute alone")
endif()
foreach(dll SysFuncs.dll libstdc++-6.dll)
  if(NOT dll IN_LIST plugin_imports)
    message(FATAL_ERROR "${PLUGIN} does not import ${dll}; it imports [${plugin_imports}]")
  endif()
endforeach()

read_tables(${HOST_LIBRARY} host_exports host_imports)
foreach(symbol _ZTI12CSysFuncBase _ZTI12CSystemFuncs _ZTV12CSystemFuncs _ZTI13CHostObserver)
  if(NOT symbol IN_LIST host_exports)
    message(FATAL_ERROR "${HOST_LIBRARY} does not export ${symbol}")
  endif()
endforeach()
if(NOT "libstdc++-6.dll" IN_LIST host_imports)
  message(FATAL_ERROR "${HOST_LIBRARY} does not import libstdc++-6.dll; it imports [${host_imports}]")
endif()
message(STATUS "${PLUGIN}: exports ${plugin_exports}; imports ${plugin_imports}")
