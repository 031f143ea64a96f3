// Files of this process that must go if a signal ends it. The list is kept where a signal handler may
// read it: a handler may only walk fixed memory and call unlink.
#pragma once

#include <cstddef>
#include <string>

// The name of a file this process made: registered while it lives, so that a signal that ends the
// process meanwhile removes the file, and removed with it unless Keep was called (after the file was
// moved away to a name of its own).
class TemporaryName {
public:
    explicit TemporaryName(const std::string& path);
    ~TemporaryName();
    void Keep() { kept_ = true; }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::size_t slot_;
    bool kept_ = false;
};

// Held while a registered name is given to a file (created, linked) or taken from it (moved): the
// end of the process waits for it in RemoveTemporaries, so that no file appears under a name that
// was removed already. Once the process is ending, a new one never returns.
class NamingFile {
public:
    NamingFile();
    ~NamingFile();
    NamingFile(const NamingFile&) = delete;
    NamingFile& operator=(const NamingFile&) = delete;
};

// Removes every registered file, after the files being named in other threads have their names. For
// the end of the process only: from then on no file gets a name. Async-signal-safe.
void RemoveTemporaries() noexcept;

// The registry's size, and where it is to live instead of in the process's own memory: in memory
// shared with a supervising process, which removes the files when the process ends otherwise. Set
// before any file is registered.
std::size_t TemporaryRegistryBytes();
void PlaceTemporaryRegistry(void* memory);
