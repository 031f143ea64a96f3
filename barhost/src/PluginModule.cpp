/*
 * Opens a shared library, looks up its entry point and keeps both together with the path as given;
 * it also works out where a default plug-in may lie. The entry points into the loaded library, so
 * it may be called only while the module that owns the handle lives. FindDefaultPlugin tries the
 * candidates in order and returns a path, which still has to go through Load.
 */
#include "PluginModule.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <dlfcn.h>

// Compiled in by the build: the plug-in's file name and its place relative to the folder of the
// barhost executable, once installed and in the build tree.
#ifndef BARHOST_PLUGIN_FILE
#define BARHOST_PLUGIN_FILE "ASI.so"
#endif
#ifndef BARHOST_INSTALLED_PLUGIN
#define BARHOST_INSTALLED_PLUGIN "../lib/asi/ASI.so"
#endif
#ifndef BARHOST_BUILD_TREE_PLUGIN
#define BARHOST_BUILD_TREE_PLUGIN "../plugin/ASI.so"
#endif

void PluginModule::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

PluginModule::PluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path)
    : handle_(std::move(handle)), entry_(entry), path_(std::move(path)) {}

PluginModule PluginModule::Load(const std::string& path) {
    // dlopen searches the library path for a bare name; a plug-in given by name means the file.
    std::string file = path;
    // "ASI.so" becomes "./ASI.so", while "lib/ASI.so" stays as it is; messages keep the path the
    // caller gave.
    if (file.find('/') == std::string::npos) {
        file = "./" + file;
    }
    ::dlerror();
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, rather than in the middle of a
    // computation; RTLD_LOCAL keeps the plug-in's symbols from libraries loaded later.
    std::unique_ptr<void, Closer> handle(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = ::dlerror();
        throw std::runtime_error("cannot load plug-in " + path + ": " + (reason != nullptr ? reason : "unknown reason"));
    }
    ::dlerror();
    void* symbol = ::dlsym(handle.get(), PluginEntryName);
    // The dlerror call before the lookup cleared older errors, so a reason found now belongs to
    // this lookup. Throwing closes the library through handle.
    if (symbol == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error("plug-in " + path + " has no " + PluginEntryName + ": " +
                                 (reason != nullptr ? reason : "the symbol is null"));
    }
    // dlsym hands out functions as object pointers; POSIX guarantees the conversion.
    const auto entry = reinterpret_cast<PluginEntry>(symbol);
    return PluginModule(std::move(handle), entry, path);
}

std::string PluginModule::Name() const { return std::filesystem::path(path_).stem().string(); }

std::vector<std::string> DefaultPluginCandidates() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // An empty list tells FindDefaultPlugin that the executable's place is unknown, which gets
        // a message of its own.
        return {};
    }
    const std::filesystem::path folder = executable.parent_path();
    std::vector<std::string> candidates;
    for (const char* relative : {BARHOST_PLUGIN_FILE, BARHOST_INSTALLED_PLUGIN, BARHOST_BUILD_TREE_PLUGIN}) {
        // With the executable in /opt/bin, "../lib/asi/ASI.so" gives /opt/lib/asi/ASI.so. The ".."
        // is resolved in the text alone, so the file need not exist.
        candidates.push_back((folder / relative).lexically_normal().string());
    }
    return candidates;
}

std::string FindDefaultPlugin() {
    const std::vector<std::string> candidates = DefaultPluginCandidates();
    std::string searched;
    for (const std::string& candidate : candidates) {
        std::error_code error;
        // With an error code, a missing or unreadable place counts as no match instead of
        // throwing, and the search goes on.
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
        searched += (searched.empty() ? "" : ", ") + candidate;
    }
    if (candidates.empty()) {
        throw std::runtime_error("cannot find the default plug-in: the location of barhost is unknown "
                                 "(no /proc/self/exe); give one with --plugin PATH");
    }
    throw std::runtime_error("cannot find the default plug-in " + std::string(BARHOST_PLUGIN_FILE) +
                             " (searched " + searched + "); give one with --plugin PATH");
}
