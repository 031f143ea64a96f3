# The plug-in as WebAssembly: ASI.wasm, an emscripten side module that exports Execute and nothing
# else a host could call. Its host is a main module of its own (js/CMakeLists.txt), which holds the
# host library and the C++ run-time and loads the plug-in with dlopen, as a native host loads ASI.so.
#
# The plug-in is linked from the objects of its own layers only (entry point, formulas, runtime).
# Linking the layers' targets would bring in the host library, a static archive here (a WebAssembly
# build has no shared libraries of the system's kind), and so compile the host's operations into
# the plug-in, which the contract forbids: every host operation, the run-time type information of
# the function object among them, stays an import that the host module satisfies.
#
# SIDE_MODULE=2 exports only what is named (with SIDE_MODULE=1 every symbol of default visibility in
# the standard library's inline code would be exported too); besides Execute the module has only
# emscripten's constructor hook, __wasm_call_ctors, which the loader calls once (js/test/ checks the
# exports).
#
# The layers are optimised together at link time, in every build type: emscripten's linker (LLVM 14)
# exports, and imports back, every weak definition of a side module, hidden or not, so without it
# the standard library's inline code that the plug-in instantiates (the registry's tree walk, the
# key comparison) would leak out as exports and every call of it would go through an import. Link
# time optimisation makes those definitions internal: they inline, and only Execute is left.
add_executable(ASI
  $<TARGET_OBJECTS:asi_entry>
  $<TARGET_OBJECTS:asi_formulas>
  $<TARGET_OBJECTS:asi_runtime>)
# The headers the objects were built against; the objects are compiled by their own targets.
add_dependencies(ASI asi_entry asi_formulas asi_runtime)
set_target_properties(ASI PROPERTIES SUFFIX ".wasm" LINKER_LANGUAGE CXX)
foreach(layer IN ITEMS asi_entry asi_formulas asi_runtime)
  target_compile_options(${layer} PRIVATE -flto)
endforeach()
target_link_options(ASI PRIVATE -flto -sSIDE_MODULE=2 -sEXPORTED_FUNCTIONS=_Execute)
set(ASI_PLUGIN_INSTALL_PATH "" PARENT_SCOPE)
