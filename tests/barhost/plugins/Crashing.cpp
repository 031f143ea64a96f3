// A plug-in that crashes in Execute, in the way the close of a bar asks for:
//   101: writes through a null pointer (SIGSEGV)     102: divides an integer by zero (SIGFPE)
//   103: runs an illegal instruction (SIGILL)         104: a bus error (SIGBUS)
//   105: recurses until the stack is gone (SIGSEGV, with no stack left for a handler of its own)
// Other bars are plotted as their close.
#include "SysFuncs.h"

#include <csignal>
#include <cstdint>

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

}  // namespace

extern "C" __attribute__((visibility("default"))) void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    const auto count = static_cast<std::int32_t>(data->Streams[0][0].Bars.size());
    for (std::int32_t bar = data->CurBar; bar < count; ++bar) {
        data->CurBar = bar;
        Crash(funcs.Close());
        funcs.PlotNumeric("Close", funcs.Close(), 0.0, -1, 0);
        funcs.BarCheckout();
    }
}
