// The plug-in loader on POSIX systems: dlopen and dlsym.
#include "PluginModule.h"

#include <stdexcept>
#include <utility>

#include <dlfcn.h>

void CPluginModule::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

CPluginModule CPluginModule::Load(const std::string& path) {
    // dlopen searches the library path for a bare name; a plug-in given by name means the file.
    std::string file = path;
    if (file.find('/') == std::string::npos) {
        file = "./" + file;
    }
    ::dlerror();
    std::unique_ptr<void, Closer> handle(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = ::dlerror();
        throw std::runtime_error("cannot load plug-in " + path + ": " +
                                 (reason != nullptr ? reason : "unknown reason"));
    }
    ::dlerror();
    void* symbol = ::dlsym(handle.get(), PluginEntryName);
    if (symbol == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error("plug-in " + path + " has no " + PluginEntryName + ": " +
                                 (reason != nullptr ? reason : "the symbol is null"));
    }
    // dlsym hands out functions as object pointers; POSIX guarantees the conversion.
    const auto entry = reinterpret_cast<PluginEntry>(symbol);
    return CPluginModule(std::move(handle), entry, path);
}
