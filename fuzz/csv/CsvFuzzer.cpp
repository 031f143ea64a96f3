// libFuzzer target: any bytes as a CSV file for barhost's reader. Every reading must end in bars or
// one clean error; sanitizers, -timeout and -rss_limit_mb catch crashes, hangs and memory growth.
#include "fuzzdriver/CsvRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> findings = RunCsvInput({data, size});
    if (!findings.empty()) {
        for (const std::string& line : findings) {
            std::fprintf(stderr, "csv reading broken: %s\n", line.c_str());
        }
        std::abort();
    }
    return 0;
}
