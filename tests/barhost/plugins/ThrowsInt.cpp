// A plug-in that throws something other than a std::exception out of Execute.
#include "CQWBaseData.h"

extern "C" __attribute__((visibility("default"))) void Execute(CQWBaseData*) { throw 42; }
