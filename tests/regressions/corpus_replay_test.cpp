// Every seed of the fuzzers and every input that once broke a rule, run through the fuzz harnesses
// (records against the built plug-in, CSV text through barhost's reader): each must keep every rule.
// A new finding of a fuzzer goes into cases/record/ or cases/csv/ under a name that says what it broke.
#include "PluginModule.h"
#include "fuzzdriver/RecordRun.h"
#ifdef CSV_SEED_DIR
#include "fuzzdriver/CsvRun.h"
#endif

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string content = ReadFile(path.string());
    return {content.begin(), content.end()};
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

template <class Run>
void ReplayAll(const std::filesystem::path& dir, Run run) {
    for (const auto& file : FilesIn(dir)) {
        for (const std::string& finding : run(ReadBytes(file))) {
            ADD_FAILURE() << file.filename().string() << ": " << finding;
        }
    }
}

void ReplayRecords(const std::filesystem::path& dir) {
    const CPluginModule plugin = CPluginModule::Load(ASI_PLUGIN_PATH);
    ReplayAll(dir,
              [&](const std::vector<std::uint8_t>& bytes) { return RunRecordInput(bytes, plugin.Entry()); });
}

}  // namespace

TEST(RecordCorpus, SeedsKeepEveryRule) {
    ASSERT_GE(FilesIn(RECORD_SEED_DIR).size(), 4u) << "seed corpus missing at " << RECORD_SEED_DIR;
    ReplayRecords(RECORD_SEED_DIR);
}

TEST(RecordCorpus, FormerFindingsKeepEveryRule) { ReplayRecords(RECORD_CASE_DIR); }

#ifdef CSV_SEED_DIR
TEST(CsvCorpus, SeedsAreReadCleanly) {
    ASSERT_GE(FilesIn(CSV_SEED_DIR).size(), 4u) << "seed corpus missing at " << CSV_SEED_DIR;
    ReplayAll(CSV_SEED_DIR, [](const std::vector<std::uint8_t>& bytes) { return RunCsvInput(bytes); });
    ReplayAll(CSV_SEED_DIR, [](const std::vector<std::uint8_t>& bytes) { return RunCsvInputFast(bytes); });
}

TEST(CsvCorpus, FormerFindingsAreReadCleanly) {
    ReplayAll(CSV_CASE_DIR, [](const std::vector<std::uint8_t>& bytes) { return RunCsvInput(bytes); });
    ReplayAll(CSV_CASE_DIR, [](const std::vector<std::uint8_t>& bytes) { return RunCsvInputFast(bytes); });
}
#endif
