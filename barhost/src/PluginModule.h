// An indicator plug-in loaded with dlopen, and where barhost finds its default plug-in.
#pragma once

#include "PluginEntry.h"

#include <memory>
#include <string>
#include <vector>

class PluginModule {
public:
    // Loads the file and finds Execute by its plain name. Throws std::runtime_error naming the file
    // and the loader's reason.
    static PluginModule Load(const std::string& path);

    PluginEntry Entry() const { return entry_; }
    const std::string& Path() const { return path_; }
    // The indicator's name: the file name without its extension ("ASI" for .../ASI.so).
    std::string Name() const;

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    PluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path);

    std::unique_ptr<void, Closer> handle_;
    PluginEntry entry_;
    std::string path_;
};

// Where barhost looks for its default plug-in, in order: beside the executable, where the install
// puts it relative to the executable, and where the build tree puts it.
std::vector<std::string> DefaultPluginCandidates();

// The first candidate that exists. Throws std::runtime_error listing the places searched.
std::string FindDefaultPlugin();
