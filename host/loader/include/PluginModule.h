// An indicator plug-in file loaded as a host loads it: the system's loader (dlopen, LoadLibraryW),
// then Execute looked up by its plain name. The module stays loaded for the lifetime of the object;
// Execute may be called from any number of threads at once, each on a record of its own.
#pragma once

#include "PluginEntry.h"

#include <memory>
#include <string>

class CPluginModule {
public:
    // Loads the file (a bare file name means the file in the working folder, not a library search)
    // and finds Execute. The path is UTF-8. Throws std::runtime_error naming the file and the
    // loader's own reason.
    static CPluginModule Load(const std::string& path);

    PluginEntry Entry() const { return EntryPoint; }
    const std::string& Path() const { return FilePath; }
    // The indicator's name: the file name without its extension ("ASI" for .../ASI.so or ASI.dll).
    std::string Name() const;

private:
    // Unloads the module; implemented by each system's loader.
    struct Closer {
        void operator()(void* handle) const;
    };
    CPluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path);

    std::unique_ptr<void, Closer> Handle;
    PluginEntry EntryPoint;
    std::string FilePath;
};
