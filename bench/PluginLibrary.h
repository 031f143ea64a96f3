// The built ASI plug-in, loaded as a host loads it: dlopen the file, look Execute up by name.
#pragma once

#include "PluginEntry.h"

#include <memory>
#include <string>

class PluginLibrary {
public:
    // Throws std::runtime_error naming the file and the loader's reason when it cannot be loaded.
    explicit PluginLibrary(const std::string& path);

    PluginEntry Entry() const { return EntryPoint; }

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> Handle;
    PluginEntry EntryPoint = nullptr;
};
