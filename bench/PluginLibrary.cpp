/*
 * Loads the library, then looks up its entry point. Handle owns the library, so a throw from the
 * constructor body still closes it.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

// unique_ptr skips this for a null handle.
void PluginLibrary::Closer::operator()(void* handle) const { dlclose(handle); }

PluginLibrary::PluginLibrary(const std::string& path)
    : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!Handle) {
        throw std::runtime_error("cannot load plug-in " + path + ": " + dlerror());
    }
    EntryPoint = reinterpret_cast<PluginEntry>(dlsym(Handle.get(), PluginEntryName));
    if (EntryPoint == nullptr) {
        throw std::runtime_error("plug-in " + path + " exports no " + PluginEntryName);
    }
}
