// The parts of the extension module asi._asi, each registering its functions and classes.
#pragma once

#include <pybind11/pybind11.h>

void RegisterPlugin(pybind11::module_& module);
void RegisterBatch(pybind11::module_& module);
void RegisterLive(pybind11::module_& module);
void RegisterColumns(pybind11::module_& module);
void RegisterReadBars(pybind11::module_& module);
