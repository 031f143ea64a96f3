// libFuzzer target: any input is a host record and a script of host actions (see RecordCase.cpp);
// the plug-in's Execute is linked in so that coverage guides the search. A broken rule aborts, and
// libFuzzer keeps the input.
#include "fuzzdriver/RecordRun.h"
#include "plugin/Execute.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> findings = RunRecordInput({data, size}, &Execute);
    if (!findings.empty()) {
        for (const std::string& line : findings) {
            std::fprintf(stderr, "record invariant broken: %s\n", line.c_str());
        }
        std::abort();
    }
    return 0;
}
