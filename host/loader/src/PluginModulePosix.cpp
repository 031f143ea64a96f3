// The plug-in loader on POSIX systems: dlopen and dlsym.
#include "PluginModule.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void CPluginModule::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

namespace {

// What a plug-in file starts with, and what it is called: an ELF file, or under emscripten a
// WebAssembly module.
#if defined(__EMSCRIPTEN__)
constexpr char PluginMagic[4] = {0x00, 'a', 's', 'm'};
constexpr const char* PluginKind = "a .wasm side module";
#else
constexpr char PluginMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr const char* PluginKind = "a .so file built as one";
#endif

// A regular file that does not start as a plug-in file does: the loader's own reason ("file too
// short", "invalid ELF header") says less than that. Read with the system's calls alone: iostreams
// and std::filesystem would put 150 KB of the C++ library into the WebAssembly host module, which
// has no other use for them.
bool NotASharedLibrary(const std::string& file) {
    struct Descriptor {
        int Fd;
        ~Descriptor() {
            if (Fd >= 0) {
                ::close(Fd);
            }
        }
    } in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.Fd < 0 || ::fstat(in.Fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    char magic[sizeof PluginMagic] = {};
    return ::read(in.Fd, magic, sizeof magic) != static_cast<ssize_t>(sizeof magic) ||
           !std::equal(std::begin(magic), std::end(magic), std::begin(PluginMagic));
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
                                     ": it is not a shared library (a plug-in is " + PluginKind + ")");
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
