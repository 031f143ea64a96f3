// A batch job that reads, computes and writes at once, in pieces small enough that a few hundred
// bars make many of them, gives what the job that does one after the other gives: the same bytes,
// the same messages in the same order, the same exit status; and on a failure late in the input or
// in the plug-in, nothing published and no temporary left.
#include "src/BatchJob.h"
#include "src/ExitCodes.h"
#include "src/Job.h"
#include "src/Reporter.h"

#include "PluginModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Minute bars from 2024-01-01; row Special (1-based, after the header) has a close or fields of its own.
struct Rows {
    int Count = 400;
    int Special = 0;  // a row whose close is Close, or whose fields are Fields
    std::string Close;
    std::string Fields;
    bool Offsets = false;  // times with UTC offsets that change half way
    bool NewestFirst = false;
};

Rows WithClose(int row, const std::string& close) {
    Rows rows;
    rows.Special = row;
    rows.Close = close;
    return rows;
}

Rows WithFields(int row, const std::string& fields) {
    Rows rows;
    rows.Special = row;
    rows.Fields = fields;
    return rows;
}

std::string Csv(const Rows& rows) {
    std::vector<std::string> lines;
    for (int i = 0; i < rows.Count; ++i) {
        const std::string time = "2024-01-" + Two(1 + i / (24 * 60)) + "T" + Two(i / 60 % 24) + ":" +
                                 Two(i % 60) + ":00" +
                                 (rows.Offsets ? (i < rows.Count / 2 ? "+02:00" : "+01:00") : "");
        // Prices far from the closes that make the crashing plug-in misbehave (101 to 208).
        const double open = 50 + (i % 97) * 0.01;
        std::string close = std::to_string(open + 0.3);
        std::string line = time + "," + std::to_string(open) + "," + std::to_string(open + 1.5) + "," +
                           std::to_string(open - 1.25) + ",";
        if (i + 1 == rows.Special) {
            if (!rows.Fields.empty()) {
                line = time + "," + rows.Fields;
            } else {
                close = rows.Close;
            }
        }
        lines.push_back(line + (i + 1 == rows.Special && !rows.Fields.empty() ? "" : close));
    }
    if (rows.NewestFirst) {
        std::reverse(lines.begin(), lines.end());
    }
    std::string csv = "Datetime,Open,High,Low,Close\n";
    for (const std::string& line : lines) {
        csv += line + "\n";
    }
    return csv;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class OverlappedJobTest : public testing::Test {
protected:
    void SetUp() override {
        // Of this build (the folder the test runs in, which its death tests' processes share): the
        // same test of another build may run at the same time.
        folder_ =
            fs::temp_directory_path() /
            ("barhost-overlap-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(std::hash<std::string>{}(fs::current_path().string())));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A job on input, with pieces of pieceBytes when overlapped, or done one stage after the other.
    Job MakeJob(const fs::path& input, bool overlapped, std::size_t pieceBytes = 97) const {
        Job job;
        job.Input = input.string();
        job.Name = input.filename().string();
        job.ValuesPath = (folder_ / "values.csv").string();
        job.Threads = 3;
        job.Overlap = OverlapSplit{.FromBytes = overlapped ? 0 : std::numeric_limits<std::uint64_t>::max(),
                                   .PieceBytes = pieceBytes,
                                   .PiecesAhead = 2};
        return job;
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    struct Run {
        int Exit = 0;
        std::string Said;
        std::string Values;  // the values file, "(none)" when there is none
        std::set<std::string> Names;
    };
    Run RunJob(const Job& job, const std::string& plugin, const std::optional<std::string>& old) {
        const fs::path values = *job.ValuesPath;
        fs::remove(values);
        if (old) {
            WriteFile(values, *old);
        }
        const CPluginModule module = CPluginModule::Load(plugin);
        Reporter reporter(true);
        Run run;
        run.Exit = RunBatchJob(job, module, reporter);
        run.Said = reporter.Take();
        run.Values = fs::exists(values) ? ReadFile(values) : "(none)";
        run.Names = Names();
        return run;
    }

    // The job on input overlapped in pieces of each size, against whole, the same job done one stage
    // after the other: the same status, messages and values, and with names the same files left in
    // the folder.
    void ExpectOverlappedAsWhole(const Run& whole, const fs::path& input, const std::string& plugin,
                                 const std::optional<std::string>& old,
                                 std::initializer_list<std::size_t> pieces, bool names = false) {
        for (const std::size_t piece : pieces) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
            const Run overlapped = RunJob(MakeJob(input, true, piece), plugin, old);
            EXPECT_EQ(overlapped.Exit, whole.Exit);
            EXPECT_EQ(overlapped.Said, whole.Said);
            EXPECT_EQ(overlapped.Values, whole.Values);
            if (names) {
                EXPECT_EQ(overlapped.Names, whole.Names);
            }
        }
    }

    fs::path folder_;
};

// Every kind of input, written new and over an old file, by a plug-in of one plot and one of several
// with gaps: the same values and messages as one stage after the other. Inputs that must be read
// whole first (newest first) or cannot be read in pieces apart (a footer) are among them.
TEST_F(OverlappedJobTest, GivesWhatOneStageAfterTheOtherGives) {
    const struct {
        const char* Name;
        Rows Input;
    } cases[] = {
        {"plain", Rows{}},
        {"offsets",
         [] {
             Rows rows;
             rows.Offsets = true;
             return rows;
         }()},
        {"no time", Rows{}},
        {"rows that get shorter",
         [] {
             Rows rows;
             rows.Count = 3000;
             return rows;
         }()},
        {"a suspicious bar late", WithClose(350, "500")},
        {"newest first",
         [] {
             Rows rows;
             rows.NewestFirst = true;
             return rows;
         }()},
        {"one row",
         [] {
             Rows rows;
             rows.Count = 1;
             return rows;
         }()},
    };
    const fs::path input = folder_ / "in.csv";
    for (const auto& test : cases) {
        std::string csv = Csv(test.Input);
        if (std::string(test.Name) == "rows that get shorter") {
            // The first rows, long, make the bars of the whole input look fewer than they are: the
            // record's room runs out several times while rows are written behind.
            std::string padded = "Datetime,Open,High,Low,Close,Note\n";
            std::size_t line = 0;
            for (std::size_t at = csv.find('\n') + 1; at < csv.size(); ++line) {
                const std::size_t end = csv.find('\n', at);
                padded += csv.substr(at, end - at) + "," + (line < 40 ? std::string(2000, 'x') : "") + "\n";
                at = end + 1;
            }
            csv = padded;
        }
        if (std::string(test.Name) == "no time") {
            // Rows of a number in place of a time.
            csv = "Nr,Open,High,Low,Close\n";
            for (int i = 0; i < 300; ++i) {
                csv += std::to_string(i) + ",1." + std::to_string(i % 7) + ",2,1,1.5\n";
            }
        }
        for (const bool footer : {false, true}) {
            WriteFile(input, csv + (footer ? "Downloaded from somewhere\n" : ""));
            for (const char* plugin : {BARHOST_ASI_PLUGIN, BARHOST_TEST_PLUGIN}) {
                for (const std::optional<std::string>& old :
                     {std::optional<std::string>{}, std::optional<std::string>{"old"}}) {
                    SCOPED_TRACE(std::string(test.Name) + (footer ? ", footer" : "") + ", " + plugin +
                                 (old ? ", over an old file" : ""));
                    const Run whole = RunJob(MakeJob(input, false), plugin, old);
                    ExpectOverlappedAsWhole(whole, input, plugin, old, {64, 1000}, true);
                    EXPECT_EQ(whole.Exit, ExitOk) << whole.Said;
                }
            }
        }
    }
}

// The sample inputs of the repository, in small pieces.
TEST_F(OverlappedJobTest, GivesWhatOneStageAfterTheOtherGivesOnTheSamples) {
    for (const char* sample : {"msft.csv", "ttrc.csv"}) {
        const fs::path input = fs::path(BARHOST_DATA_DIR) / sample;
        SCOPED_TRACE(sample);
        const Run whole = RunJob(MakeJob(input, false), BARHOST_ASI_PLUGIN, std::nullopt);
        ASSERT_EQ(whole.Exit, ExitOk) << whole.Said;
        ExpectOverlappedAsWhole(whole, input, BARHOST_ASI_PLUGIN, std::nullopt, {64, 4096});
    }
}

// Plots that change behind the rows already handed on: a plug-in that plots earlier bars again, and
// one that starts a plot late. The values written are those of the plots as computing left them.
TEST_F(OverlappedJobTest, PlotsChangedBehindTheRowsWrittenGiveTheFinalValues) {
    const fs::path input = folder_ / "in.csv";
    Rows rows;
    rows.Count = 600;
    WriteFile(input, Csv(rows));
    for (const char* plugin : {BARHOST_REVISES_PLUGIN, BARHOST_LATE_PLOT_PLUGIN}) {
        SCOPED_TRACE(plugin);
        const Run whole = RunJob(MakeJob(input, false), plugin, std::nullopt);
        ASSERT_EQ(whole.Exit, ExitOk) << whole.Said;
        ExpectOverlappedAsWhole(whole, input, plugin, std::nullopt, {64, 1000});
    }
}

// A row that cannot be read near the end, and a plug-in that throws: the same message and status,
// the old file as it was and no temporary beside it.
TEST_F(OverlappedJobTest, AFailureLatePublishesNothing) {
    const fs::path input = folder_ / "in.csv";
    const struct {
        const char* Name;
        Rows Input;
        const char* Plugin;
        int Exit;
    } cases[] = {
        {"a price that is no number", WithFields(390, "1,2,0.5,abc"), BARHOST_ASI_PLUGIN, ExitBadInput},
        {"a row of too few fields", WithFields(395, "1,2"), BARHOST_ASI_PLUGIN, ExitBadInput},
        {"a time out of order", Rows{}, BARHOST_ASI_PLUGIN, ExitBadInput},
        {"a plug-in that throws", WithClose(100, "500"), BARHOST_THROWS_INT_PLUGIN, ExitPlugin},
        {"a plug-in that prints late", WithClose(370, "207"), BARHOST_CRASHING_PLUGIN, ExitPlugin},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        std::string csv = Csv(test.Input);
        if (std::string(test.Name) == "a time out of order") {
            const std::size_t at = csv.find("2024-01-01T06:19:00");
            ASSERT_NE(at, std::string::npos);
            csv.replace(at, 19, "2024-01-01T01:00:00");
        }
        WriteFile(input, csv);
        const Run whole = RunJob(MakeJob(input, false), test.Plugin, "old");
        const Run overlapped = RunJob(MakeJob(input, true), test.Plugin, "old");
        EXPECT_EQ(overlapped.Exit, whole.Exit);
        EXPECT_EQ(overlapped.Said, whole.Said);
        EXPECT_EQ(overlapped.Values, whole.Values);
        EXPECT_EQ(overlapped.Names, whole.Names);
        EXPECT_EQ(whole.Exit, test.Exit) << whole.Said;
        EXPECT_EQ(overlapped.Values, "old");
        EXPECT_EQ(overlapped.Names, (std::set<std::string>{"in.csv", "values.csv"}));
    }
}

#ifndef _WIN32
// The rows of csv with the fields after the time of row (1-based, after the header) replaced.
std::string WithRow(std::string csv, int row, const std::string& fields) {
    std::size_t at = 0;
    for (int line = 0; line < row; ++line) {
        at = csv.find('\n', at) + 1;
    }
    const std::size_t comma = csv.find(',', at);
    csv.replace(comma + 1, csv.find('\n', at) - comma - 1, fields);
    return csv;
}

// A plug-in that crashes part way, while later pieces are still read: the reader's warnings first
// and then the crash, as when the input is read first; with a row after the crash that cannot be
// read, that error alone, as then the plug-in would not have run. The old file stays, with no
// temporary beside it.
TEST_F(OverlappedJobTest, ACrashWaitsForTheReadingToSayItsPart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path input = folder_ / "in.csv";
    const fs::path values = folder_ / "values.csv";
    const auto run = [&](const std::string& csv) {
        WriteFile(input, csv);
        WriteFile(values, "old");
        const CPluginModule module = CPluginModule::Load(BARHOST_CRASHING_PLUGIN);
        Reporter reporter;
        std::exit(RunBatchJob(MakeJob(input, true), module, reporter));
    };
    const std::string crash = Csv(WithClose(40, "101"));
    // A bar whose high is below its low at row 390 (line 391); the crash's own bar looks wrong too.
    EXPECT_EXIT(run(WithRow(crash, 390, "1,0.5,2,1")), testing::ExitedWithCode(ExitPlugin),
                "are computed as they are: lines 41, 391\n"
                "barhost: plug-in .* crashed on in.csv \\(segmentation fault");
    EXPECT_EQ(ReadFile(values), "old");
    EXPECT_EQ(Names(), (std::set<std::string>{"in.csv", "values.csv"}));
    EXPECT_EXIT(run(WithRow(crash, 390, "1,2,0.5,abc")), testing::ExitedWithCode(ExitBadInput),
                "^barhost: in.csv:391:[0-9]+: [^\n]*\n$");
    EXPECT_EQ(ReadFile(values), "old");
    EXPECT_EQ(Names(), (std::set<std::string>{"in.csv", "values.csv"}));
}
#endif

}  // namespace
