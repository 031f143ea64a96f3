// A plug-in that ends, disturbs or outlives its host in ways no handler in the host can catch, in the
// way the close of a bar asks for:
//   301: _exit(0) in its call                       302: exit(0) on a thread of its own
//   303: abort() on a thread of its own             304: an exception nobody catches, on its own thread
//   305: a thread of its own that writes to standard output once the call has returned
//   306: a thread of its own that runs in the plug-in's code for ever
//   307: fork(), both copies returning              308: spins for ever in its call
// Other bars are plotted as their close.
#include "EachBar.h"

#include "SysFuncs.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

std::atomic<bool> returned{false};
volatile bool forever = true;

void Spin() {
    while (forever) {
        returned.store(returned.load());
    }
}

void Misbehave(double close) {
    if (close == 301.0) {
        ::_exit(0);
    } else if (close == 302.0) {
        std::thread([] { std::exit(0); }).join();
    } else if (close == 303.0) {
        std::thread([] { std::abort(); }).join();
    } else if (close == 304.0) {
        std::thread([] { throw std::runtime_error("not caught"); }).join();
    } else if (close == 305.0) {
        std::thread([] {
            while (!returned.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            (void)!::write(STDOUT_FILENO, "late\n", 5);
            Spin();
        }).detach();
    } else if (close == 306.0) {
        std::thread(Spin).detach();
    } else if (close == 307.0) {
        (void)::fork();
    } else if (close == 308.0) {
        Spin();
    }
}

}  // namespace

PLUGIN_ENTRY void Execute(CQWBaseData* data) {
    returned.store(false);
    CSystemFuncs funcs(data);
    EachBar(data, funcs, [&](std::int32_t) {
        Misbehave(funcs.Close());
        funcs.PlotNumeric("Close", funcs.Close(), 0.0, -1, 0);
    });
    returned.store(true);
}
