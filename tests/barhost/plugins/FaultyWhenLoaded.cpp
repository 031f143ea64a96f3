// A plug-in whose initialisation, when it is loaded, does what BARHOST_TEST_LOAD_FAULT says: "print"
// writes to standard output, "exit" calls exit(0), "abort" calls abort(). Its Execute plots nothing.
#include "CQWBaseData.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

struct OnLoad {
    OnLoad() {
        const char* fault = std::getenv("BARHOST_TEST_LOAD_FAULT");
        const std::string_view what = fault != nullptr ? fault : "";
        if (what == "print") {
            std::puts("plug-in loaded");
        } else if (what == "exit") {
            std::exit(0);
        } else if (what == "abort") {
            std::abort();
        }
    }
};

const OnLoad onLoad;

}  // namespace

extern "C" __attribute__((visibility("default"))) void Execute(CQWBaseData*) {}
