// The built ASI plug-in, loaded as a host loads it: dlopen the file and look up Execute by name.
#pragma once

#include "PluginEntry.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path = ASI_PLUGIN_PATH)
        : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!Handle) {
            throw std::runtime_error("cannot load " + path + ": " + dlerror());
        }
        Entry = reinterpret_cast<PluginEntry>(dlsym(Handle.get(), PluginEntryName));
        if (Entry == nullptr) {
            throw std::runtime_error(path + " has no Execute");
        }
    }

    void Execute(CQWBaseData* record) const { Entry(record); }

private:
    struct Closer {
        void operator()(void* handle) const { dlclose(handle); }
    };
    std::unique_ptr<void, Closer> Handle;
    PluginEntry Entry = nullptr;
};
