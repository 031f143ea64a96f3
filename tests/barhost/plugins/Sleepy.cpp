// A plug-in that says on stderr that it computes, then takes a minute: a run stopped by a signal
// is stopped while it computes.
#include "CQWBaseData.h"

#include <chrono>
#include <cstdio>
#include <thread>

extern "C" __attribute__((visibility("default"))) void Execute(CQWBaseData*) {
    std::fputs("computing\n", stderr);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::minutes(1));
}
