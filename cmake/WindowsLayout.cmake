# Windows finds a program's DLLs in the program's own folder: every program and DLL of the build goes
# to one folder, bin/, together with the C++ run-time DLLs they all share (one libstdc++, since the
# record's containers are filled and freed on both sides of a DLL boundary).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The compiler's run-time DLLs, found where the compiler looks for its libraries.
set(ASI_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    list(APPEND ASI_RUNTIME_DLLS "${found}")
  endif()
endforeach()
if(NOT ASI_RUNTIME_DLLS MATCHES "libstdc\\+\\+-6.dll")
  message(FATAL_ERROR "the C++ run-time DLLs of ${CMAKE_CXX_COMPILER} were not found")
endif()
file(COPY ${ASI_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(FILES ${ASI_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
