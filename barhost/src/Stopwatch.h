// Wall-clock time of the stages of a run, for --timings.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    // Seconds since construction or the last Lap, and restarts.
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        start_ = now;
        return seconds;
    }

    // Seconds since construction or the last Lap.
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

struct StageTimes {
    double Read = 0.0;
    double Compute = 0.0;
    double Write = 0.0;
    double Chart = 0.0;
    bool HasChart = false;
    // Read, computed and written at once: Read is the time until the last bar was read, Compute the
    // time spent in the plug-in's Execute calls, Write the time after the last of them, Wall the
    // whole run.
    bool Overlapped = false;
    double Wall = 0.0;
};

// The --timings report of one input: each stage's time and its bars per second.
std::string FormatTimings(const std::string& name, std::size_t bars, const StageTimes& times);
