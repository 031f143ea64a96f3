// An indicator plug-in file loaded as a host loads it: dlopen, then Execute looked up by its plain
// name. The module stays loaded for the lifetime of the object; Execute may be called from any number
// of threads at once, each on a record of its own.
#pragma once

#include "PluginEntry.h"
#include "SysFuncsExport.h"

#include <memory>
#include <string>

class SYSFUNCS_API CPluginModule {
public:
    // Loads the file (a bare file name means the file in the working folder, not a library search)
    // and finds Execute. Throws std::runtime_error naming the file and the loader's reason.
    static CPluginModule Load(const std::string& path);

    PluginEntry Entry() const { return EntryPoint; }
    const std::string& Path() const { return FilePath; }
    // The indicator's name: the file name without its extension ("ASI" for .../ASI.so).
    std::string Name() const;

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    CPluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path);

    std::unique_ptr<void, Closer> Handle;
    PluginEntry EntryPoint;
    std::string FilePath;
};
