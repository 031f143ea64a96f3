// A plug-in that ends or disturbs its host otherwise than by a crash, in the way the close of a bar
// asks for:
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
        Misbehave(funcs.Close());
        funcs.PlotNumeric("Close", funcs.Close(), 0.0, -1, 0);
        funcs.BarCheckout();
    }
}
