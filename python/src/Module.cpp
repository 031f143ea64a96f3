// asi._asi: the binding over the host library and the plug-in loader. The Python layer (asi/*.py)
// checks and converts arguments and builds frames; this module holds records and calls Execute.
#include "BarArrays.h"
#include "Binding.h"

#include "PluginModule.h"

#include <memory>
#include <string>

namespace py = pybind11;

void RegisterPlugin(py::module_& module) {
    py::class_<CPluginModule, std::shared_ptr<CPluginModule>>(module, "Plugin")
        .def(py::init([](const std::string& path) {
                 return std::make_shared<CPluginModule>(CPluginModule::Load(path));
             }),
             py::arg("path"))
        .def_property_readonly("path", &CPluginModule::Path)
        .def_property_readonly("name", &CPluginModule::Name);
}

PYBIND11_MODULE(_asi, module) {
    module.doc() = "The binding of the asi package over the host library and the plug-in loader.";
    module.attr("__version__") = ASI_VERSION;
    py::register_exception<PluginFailure>(module, "PluginError", PyExc_RuntimeError);
    RegisterPlugin(module);
    RegisterBatch(module);
    RegisterLive(module);
    RegisterColumns(module);
    RegisterReadBars(module);
}
