// libFuzzer target: any bytes as a CSV file for barhost's tokenizer and reader, with the fast checks
// (thousands of inputs a second); csv_fuzzer runs the slow equivalence checks.
#include "fuzzdriver/CsvRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> findings = RunCsvInputFast({data, size});
    if (!findings.empty()) {
        for (const std::string& line : findings) {
            std::fprintf(stderr, "csv reading broken (fast checks): %s\n", line.c_str());
        }
        std::abort();
    }
    return 0;
}
