// barhost's reader alone on one file, as a batch run reads it (ReadWholeInput: a regular file in
// pieces at once on every thread), with nothing computed or written: the figure to set against
// another program's CSV reader. barhost's own "read" stage no longer is one, since a large input is
// read while it is computed.
//
//   asi_read_stage FILE [threads]      (default: one per core)
//
// Prints "read <ms> ms <bars> bars" for one reading.
#include "src/Job.h"
#include "src/WholeInput.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: asi_read_stage FILE [threads]\n";
        return 2;
    }
    Job job;
    job.Input = argv[1];
    job.Name = argv[1];
    job.Threads = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    if (job.Threads < 1) {
        job.Threads = 1;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const CsvReadResult result = ReadWholeInput(job);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (result.Error) {
            std::cerr << "asi_read_stage: " << job.Name << ": the reader failed\n";
            return 1;
        }
        std::printf("read %.3f ms %zu bars\n", ms, result.Data.Bars.size() + result.Data.HandedOn);
    } catch (const std::exception& error) {
        std::cerr << "asi_read_stage: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
