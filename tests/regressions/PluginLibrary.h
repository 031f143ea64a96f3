// The built plug-in, loaded as a host loads it, handing out its Execute.
#pragma once

#include "PluginEntry.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

// Opens a shared library with dlopen, looks up its entry function once and hands out the pointer.
// The destructor closes the library, so the object must outlive every call through that pointer.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path = ASI_PLUGIN_PATH)
        : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!Handle) {
            throw std::runtime_error("cannot load " + path + ": " + dlerror());
        }
        Entry = reinterpret_cast<PluginEntry>(dlsym(Handle.get(), PluginEntryName));
        if (Entry == nullptr) {
            // Handle is already built here, so the throw closes the library again.
            throw std::runtime_error(path + " has no Execute");
        }
    }

    PluginEntry Execute() const { return Entry; }

private:
    struct Closer {
        void operator()(void* handle) const { dlclose(handle); }
    };
    std::unique_ptr<void, Closer> Handle;
    PluginEntry Entry = nullptr;
};
