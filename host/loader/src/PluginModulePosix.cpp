// The plug-in loader on POSIX systems: dlopen and dlsym.
#include "PluginModule.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <dlfcn.h>

void CPluginModule::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

namespace {

// A file that exists but does not start as an ELF file: the loader's own reason ("file too short",
// "invalid ELF header") says less than that.
bool NotASharedLibrary(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    if (!in || !in.read(magic, sizeof magic)) {
        return static_cast<bool>(in.is_open()) && std::filesystem::is_regular_file(file);
    }
    return !(magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F');
}

}  // namespace

CPluginModule CPluginModule::LoadFile(const std::string& path) {
    // dlopen searches the library path for a bare name; a plug-in given by name means the file.
    std::string file = path;
    if (file.find('/') == std::string::npos) {
        file = "./" + file;
    }
    ::dlerror();
    std::unique_ptr<void, Closer> handle(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = ::dlerror();
        if (NotASharedLibrary(file)) {
            throw std::runtime_error("cannot load plug-in " + path +
                                     ": it is not a shared library (a plug-in is a .so file built as one)");
        }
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
