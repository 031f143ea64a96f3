// Running the real barhost (or any program) as a child process, as a user would.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ProcessResult {
    int Exit = -1;  // exit status; 128 + N when killed by signal N
    std::string Out;
    std::string Err;
};

// Runs program with args, feeds it input on stdin, and collects its output until it exits.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input = {}, const std::string& workingDir = {});

// A child that is fed and read step by step (for --follow).
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Write(std::string_view data);
    void CloseInput();
    // Reads stdout until done(all stdout so far) holds or the timeout passes; returns done's last value.
    // done is checked at least every 20 ms.
    bool ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout);
    // The same for stderr.
    bool ReadErrUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Waits for the exit and collects the rest of the output; closes the child's input first unless
    // told not to (a child stopped by a signal must not see its input end before).
    ProcessResult Wait(bool closeInput = true);
    const std::string& Out() const { return result_.Out; }

private:
    void Pump(int timeoutMs);
    bool PumpUntil(const std::string& watched, const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds timeout);

    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    ProcessResult result_;
};

// The lines of a text.
std::vector<std::string> SplitLines(const std::string& text);
