// An indicator plug-in file loaded as a host loads it: the system's loader (dlopen, LoadLibraryW),
// then Execute looked up by its plain name. The module stays loaded for the lifetime of the object;
// Execute may be called from any number of threads at once, each on a record of its own.
#pragma once

#include "CQWBaseData.h"
#include "PluginEntry.h"

#include <cstdint>
#include <memory>
#include <string>

// The layout of the record as the code that loads a plug-in lays it out. Load takes it as a default
// argument, which is evaluated where Load is called: it is the host's own layout, whatever the
// loader's library was built with.
struct CRecordLayout {
    std::uint32_t StructSize = 0;
    std::uint32_t InterfaceVersion = 0;
    bool DebugContainers = false;  // built with -D_GLIBCXX_DEBUG: the standard containers are others
};

#ifdef _GLIBCXX_DEBUG
#define SYSFUNCS_DEBUG_CONTAINERS true
#else
#define SYSFUNCS_DEBUG_CONTAINERS false
#endif

class CPluginModule {
public:
    // Loads the file (a bare file name means the file in the working folder, not a library search)
    // and finds Execute. The path is UTF-8. Throws std::runtime_error naming the file and the
    // loader's own reason: a file that is not a shared library is said to be so, and on Windows a
    // library it needs that is missing is named. Before anything is loaded, the host's record
    // layout is compared with the one the plug-in and its host library were built with (the
    // loader's): a plug-in would refuse every record of another layout and compute nothing, so a
    // host of another layout (another version of the headers, or -D_GLIBCXX_DEBUG) is told what
    // differs instead.
    static CPluginModule Load(const std::string& path,
                              const CRecordLayout& host = {sizeof(CQWBaseData), CQWBaseDataVersion,
                                                           SYSFUNCS_DEBUG_CONTAINERS});

    PluginEntry Entry() const { return EntryPoint; }
    const std::string& Path() const { return FilePath; }
    // The indicator's name: the file name without its extension ("ASI" for .../ASI.so or ASI.dll).
    std::string Name() const;

private:
    // Each system's loader.
    static CPluginModule LoadFile(const std::string& path);
    // Unloads the module; implemented by each system's loader.
    struct Closer {
        void operator()(void* handle) const;
    };
    CPluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path);

    std::unique_ptr<void, Closer> Handle;
    PluginEntry EntryPoint;
    std::string FilePath;
};
