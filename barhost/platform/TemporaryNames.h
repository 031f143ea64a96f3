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

// Removes every registered file. Async-signal-safe.
void RemoveTemporaries() noexcept;
