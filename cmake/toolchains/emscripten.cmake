# WebAssembly with Debian's emscripten (3.1.6, package emscripten): the `wasm` preset.
#
# Its tools run on Node.js and need NODE_PATH=/usr/share/nodejs to find the JavaScript packages they
# use (acorn and others), so every compile and link here runs under that setting, whatever the shell
# has. EM_CACHE must stay unset: Debian's cache under /usr/share/emscripten/cache is frozen and holds
# every system library this build links; another cache would be empty and could not be filled.
set(ASI_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
# The processor is wasm32, not the x86 that the platform file claims by default, so that nothing
# meant for 32-bit x86 (SSE2 flags among them) is applied.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(${ASI_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# WebAssembly's own exceptions, in every object and at every link: without it emscripten's default
# turns each C++ throw into an abort that reaches JavaScript as a bare number, even one that C++
# catches; its JavaScript-based exceptions (-fexceptions) make the plug-in several times slower.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions")
