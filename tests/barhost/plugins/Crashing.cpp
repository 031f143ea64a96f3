// A plug-in that crashes in Execute, or ends or disturbs its host otherwise, in the way the close of
// a bar asks for:
//   101: writes through a null pointer (SIGSEGV)     102: divides an integer by zero (SIGFPE)
//   103: runs an illegal instruction (SIGILL)         104: a bus error (SIGBUS)
//   105: recurses until the stack is gone (SIGSEGV, with no stack left for a handler of its own)
//   201: abort()                  202: a failed assertion          203: std::terminate()
//   204: exit(0)                  205: quick_exit(0)               206: raise(SIGTERM), then goes on
//   207: printf to standard output, left in the C library's buffer   208: write() to descriptor 1
// Other bars are plotted as their close.
#include "SysFuncs.h"

#include <cassert>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <unistd.h>

namespace {

volatile int zero = 0;
int* volatile nowhere = nullptr;
volatile bool deeper = true;

int Deeper(int depth) {
    volatile char room[1024];
    room[0] = static_cast<char>(depth);
    return deeper ? Deeper(depth + 1) + room[0] : depth;
}

void Crash(double close) {
    if (close == 101.0) {
        *nowhere = 1;
    } else if (close == 102.0) {
        zero = 7 / zero;
    } else if (close == 103.0) {
        __builtin_trap();
    } else if (close == 104.0) {
        std::raise(SIGBUS);
    } else if (close == 105.0) {
        zero = Deeper(0);
    }
}

void Misbehave(double close) {
    if (close == 201.0) {
        std::abort();
    } else if (close == 202.0) {
        assert(close != 202.0);
    } else if (close == 203.0) {
        std::terminate();
    } else if (close == 204.0) {
        std::exit(0);
    } else if (close == 205.0) {
        std::quick_exit(0);
    } else if (close == 206.0) {
        std::raise(SIGTERM);
    } else if (close == 207.0) {
        std::printf("debug: close %g\n", close);
    } else if (close == 208.0) {
        (void)!::write(STDOUT_FILENO, "2024-01-04,0\n", 13);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    const auto count = static_cast<std::int32_t>(data->Streams[0][0].Bars.size());
    for (std::int32_t bar = data->CurBar; bar < count; ++bar) {
        data->CurBar = bar;
        Crash(funcs.Close());
        Misbehave(funcs.Close());
        funcs.PlotNumeric("Close", funcs.Close(), 0.0, -1, 0);
        funcs.BarCheckout();
    }
}
