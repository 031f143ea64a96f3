# Windows finds a program's DLLs in the program's own folder: every program and DLL of the build goes
# to one folder, bin/, together with the C++ run-time DLLs they all share (one libstdc++, since the
# record's containers are filled and freed on both sides of a DLL boundary).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The compiler's run-time DLLs, found where the compiler looks for its libraries, and zlib's, for
# barhost's reader of compressed input.
set(ASI_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    list(APPEND ASI_RUNTIME_DLLS "${found}")
  endif()
endforeach()
if(NOT ASI_RUNTIME_DLLS MATCHES "libstdc\\+\\+-6.dll")
  message(FATAL_ERROR "the C++ run-time DLLs of ${CMAKE_CXX_COMPILER} were not found")
endif()
# Copied beside the programs, without the debugging sections that make the C++ library 23 MB and
# without the symbol table (4.3 MB of it to 2 MB): the exports, all that a program needs, stay.
set(asi_runtime_copies "")
foreach(dll IN LISTS ASI_RUNTIME_DLLS)
  get_filename_component(name ${dll} NAME)
  set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  if(NOT EXISTS ${copy} OR ${dll} IS_NEWER_THAN ${copy})
    file(COPY ${dll} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    if(CMAKE_STRIP)
      # strip writes the PE header anew, with the time of the copy unless SOURCE_DATE_EPOCH says
      # otherwise: 0, as every binary of the build has it.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_STRIP} --strip-unneeded ${copy})
    endif()
  endif()
  list(APPEND asi_runtime_copies ${copy})
endforeach()
install(FILES ${asi_runtime_copies} DESTINATION ${CMAKE_INSTALL_BINDIR})
