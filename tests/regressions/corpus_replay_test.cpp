// Every seed of the record fuzzer and every input that once broke a rule, run through the fuzz
// harness against the built plug-in: each must keep every rule. A new finding of the fuzzer goes into
// cases/record/ under a name that says what it broke.
#include "PluginLibrary.h"
#include "fuzzdriver/RecordRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir)) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

void ReplayAll(const std::filesystem::path& dir) {
    const PluginLibrary plugin;
    for (const auto& file : FilesIn(dir)) {
        const std::vector<std::uint8_t> bytes = ReadFile(file);
        for (const std::string& finding : RunRecordInput(bytes, plugin.Execute())) {
            ADD_FAILURE() << file.filename().string() << ": " << finding;
        }
    }
}

} // namespace

TEST(RecordCorpus, SeedsKeepEveryRule) {
    ASSERT_GE(FilesIn(RECORD_SEED_DIR).size(), 4u) << "seed corpus missing at " << RECORD_SEED_DIR;
    ReplayAll(RECORD_SEED_DIR);
}

TEST(RecordCorpus, FormerFindingsKeepEveryRule) { ReplayAll(RECORD_CASE_DIR); }
