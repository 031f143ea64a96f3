#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

// The replaced operator new below has no other place to keep its countdown: it is process-wide by
// nature. Tests run single-threaded.
struct Countdown {
    bool Armed = false;
    bool Failed = false;
    std::size_t Left = 0;
};

Countdown& State() {
    static Countdown countdown;
    return countdown;
}

}  // namespace

FailingAllocation::FailingAllocation(std::size_t successes) { State() = {true, false, successes}; }

FailingAllocation::~FailingAllocation() { State().Armed = false; }

bool FailingAllocation::Failed() const { return State().Failed; }

void* operator new(std::size_t size) {
    Countdown& countdown = State();
    if (countdown.Armed) {
        if (countdown.Left == 0) {
            countdown.Armed = false;
            countdown.Failed = true;
            throw std::bad_alloc();
        }
        --countdown.Left;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
