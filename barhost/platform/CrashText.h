// Shared by the crash handlers of the platform layer: what the handler writes for the crashing
// thread, set by CrashGuard. Empty and inactive outside a guard.
#pragma once

#include <string>

struct CrashText {
    std::string Before;
    std::string After;
    int Exit = 0;
    bool Active = false;
};
