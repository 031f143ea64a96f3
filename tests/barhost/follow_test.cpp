// --follow: each bar's row is out as soon as its line is in, and the rows equal a batch run's.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::size_t RowCount(const std::string& out) {
    const auto lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    return lines == 0 ? 0 : lines - 1;  // the header
}

// Lines of a file, each with its line ending.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string& line : SplitLines(text)) {
        lines.push_back(line + "\n");
    }
    return lines;
}

TEST(FollowTest, EachRowComesOutAsItsLineCompletesAndAllEqualTheBatchRun) {
    const std::string input = ReadFile(SourcePath("data/msft.csv"));
    const std::string batch = Barhost({SourcePath("data/msft.csv")}).Out;
    ASSERT_EQ(batch, ReadFile(SourcePath("tests/golden/msft-asi.csv")));

    ChildProcess follow(BarhostPath(), {"--follow", "-"});
    const std::vector<std::string> lines = LinesOf(input);
    follow.Write(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Half a line: no row may come of it (checked on the first bars, where waiting is cheap).
        const std::string& line = lines[i];
        follow.Write(line.substr(0, line.size() / 2));
        if (i <= 3) {
            EXPECT_FALSE(follow.ReadUntil([&](const std::string& out) { return RowCount(out) >= i; }, 100ms))
                << "a row for half of line " << i + 1;
        }
        follow.Write(line.substr(line.size() / 2));
        ASSERT_TRUE(follow.ReadUntil([&](const std::string& out) { return RowCount(out) == i; }, 10s))
            << "no row for line " << i + 1 << " while the input stays open";
    }
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(done.Out, batch);
    EXPECT_EQ(done.Err, "");
}

TEST(FollowTest, RandomPiecesOfALongFileGiveTheBatchValues) {
    const std::string input = ReadFile(SourcePath("data/ttrc.csv"));
    ChildProcess follow(BarhostPath(), {"--follow", "-"});
    std::mt19937 random(20240102);
    std::uniform_int_distribution<std::size_t> size(1, 200);
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t piece = std::min(size(random), input.size() - at);
        follow.Write(std::string_view(input).substr(at, piece));
        at += piece;
        if (random() % 64 == 0) {
            std::this_thread::sleep_for(1ms);  // let some pieces arrive on their own
        }
    }
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(done.Out, ReadFile(SourcePath("tests/golden/ttrc-asi.csv")));
}

TEST(FollowTest, AGrowingFileIsFollowedUntilStoppedAndTheChartIsDrawn) {
    const TempDir dir;
    const std::vector<std::string> lines = LinesOf(ReadFile(SourcePath("data/msft.csv")));
    const std::string path = dir.Write("growing.csv", lines[0] + lines[1] + lines[2]);
    ChildProcess follow(BarhostPath(),
                        {"--follow", path, "-o", dir / "values.csv", "--chart", dir / "chart.svg"});
    const auto rowsInFile = [&](std::size_t rows) {
        return [&dir, rows](const std::string&) {
            return FileExists(dir / "values.csv") && RowCount(ReadFile(dir / "values.csv")) == rows;
        };
    };
    ASSERT_TRUE(follow.ReadUntil(rowsInFile(2), 10s));
    {
        std::ofstream append(path, std::ios::app | std::ios::binary);
        append << lines[3] << lines[4].substr(0, 5);
    }
    ASSERT_TRUE(follow.ReadUntil(rowsInFile(3), 10s));
    {
        std::ofstream append(path, std::ios::app | std::ios::binary);
        append << lines[4].substr(5);
    }
    ASSERT_TRUE(follow.ReadUntil(rowsInFile(4), 10s));
    follow.Signal(SIGTERM);
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_NE(done.Err.find("stopped by Terminated after 4 bars"), std::string::npos) << done.Err;
    const std::vector<std::string> golden = SplitLines(ReadFile(SourcePath("tests/golden/msft-asi.csv")));
    EXPECT_EQ(SplitLines(ReadFile(dir / "values.csv")),
              std::vector<std::string>(golden.begin(), golden.begin() + 5));
    EXPECT_NE(ReadFile(dir / "chart.svg").find("</svg>"), std::string::npos);
}

// Times as the input wrote them, offsets and all, as in a batch run; and what the reader noticed
// (here a separator it picked) is said as it happens.
TEST(FollowTest, TimesAreWrittenAsTheInputWroteThemAndNotesAreSaid) {
    const std::string input =
        "Datetime;Open;High;Low;Close\n2024-03-08 15:59:00-05:00;10;12;9;11\n"
        "2024-03-11 09:30:00-04:00;12.5;14;12;13.5\n2024-03-11T09:31-04:00;11.5;12.5;11;11.5\n";
    const ProcessResult follow = Barhost({"--follow", "-"}, input);
    ASSERT_EQ(follow.Exit, 0) << follow.Err;
    EXPECT_EQ(follow.Out, Barhost({"-"}, input).Out);
    EXPECT_EQ(Column(follow.Out, 0),
              (std::vector<std::string>{"2024-03-08 15:59:00-05:00", "2024-03-11 09:30:00-04:00",
                                        "2024-03-11T09:31-04:00"}));
    EXPECT_NE(follow.Err.find("stdin: fields separated by semicolons"), std::string::npos) << follow.Err;

    // The chart drawn at the end is the one a batch run draws, the HTML one as well.
    const TempDir dir;
    const ProcessResult charted = Barhost({"-q", "--follow", "-", "--chart", dir / "follow.html"}, input);
    ASSERT_EQ(charted.Exit, 0) << charted.Err;
    ASSERT_EQ(Barhost({"-q", "-", "--chart", dir / "batch.html"}, input).Exit, 0);
    EXPECT_EQ(ReadFile(dir / "follow.html"), ReadFile(dir / "batch.html"));
    EXPECT_EQ(ReadFile(dir / "follow.html").rfind("<!DOCTYPE html>", 0), 0u);
}

TEST(FollowTest, BadLinesStopTheRunAfterTheGoodRows) {
    const std::string header = "Date,Open,High,Low,Close\n";
    const std::string good = "2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n";

    // Cut off at the end of the input.
    const ProcessResult cut = Barhost({"--follow", "-"}, header + good + "2024-01-04,11.5,1");
    EXPECT_EQ(cut.Exit, 1);
    EXPECT_EQ(RowCount(cut.Out), 2u) << cut.Out;
    EXPECT_NE(cut.Err.find("stdin:4:18: the input ends in the middle of a line"), std::string::npos)
        << cut.Err;

    // A row earlier than every bar cannot be placed: skipped, and the rest goes on.
    const ProcessResult early =
        Barhost({"--follow", "-"}, header + good + "2024-01-01,1,1,1,1\n2024-01-04,1,1,1,1\n");
    EXPECT_EQ(early.Exit, 0) << early.Err;
    EXPECT_EQ(RowCount(early.Out), 3u) << early.Out;
    EXPECT_NE(early.Err.find("warning: stdin: skipped a row for 2024-01-01, after the bar of 2024-01-03"),
              std::string::npos)
        << early.Err;

    // Skipped lines are told as they come, and the rest goes on.
    const ProcessResult skipping =
        Barhost({"--follow", "--skip-invalid", "-"}, header + "2024-01-01,null,1,1,1\n" + good);
    EXPECT_EQ(skipping.Exit, 0);
    EXPECT_EQ(RowCount(skipping.Out), 2u);
    EXPECT_EQ(skipping.Err, "barhost: stdin: skipped 1 row with missing prices: line 2\n");
}

// Started with a standard stream closed (as under cron or a service manager): standard input closed
// fails at once, in follow mode as in a batch run, and a closed standard output is named; no
// descriptor barhost opens takes the place of either (a chart written into the values' stream, a
// signal descriptor read as the input).
TEST(FollowTest, AClosedStandardStreamFailsAtOnceAndIsNamed) {
    struct Case {
        const char* Name;
        std::string Arguments;  // for the shell, barhost's path is $0
        int Exit;
        std::string Err;
    };
    const TempDir dir;
    const std::string input = dir.Write("in.csv", "Date,Open,High,Low,Close\n2024-01-02,10,12,9,11\n");
    dir.Write("c.svg", "old chart\n");
    const std::string closedIn = "barhost: cannot read standard input: it is closed\n";
    const std::string closedOut = "barhost: cannot write standard output: it is closed\n";
    for (const Case& test : {
             Case{"follow, stdin closed", "--follow - <&-", 1, closedIn},
             Case{"batch, stdin closed", "- <&-", 1, closedIn},
             Case{"follow, stdout closed", "--follow '" + input + "' >&-", 4, closedOut},
             Case{"batch, stdout closed", "'" + input + "' --chart '" + (dir / "c.svg") + "' >&-", 4,
                  closedOut},
         }) {
        SCOPED_TRACE(test.Name);
        // A run that waits instead of failing is stopped after a while (exit 124).
        const ProcessResult run =
            RunProcess("/bin/sh", {"-c", "timeout 10 \"$0\" " + test.Arguments, BarhostPath()});
        EXPECT_EQ(run.Exit, test.Exit) << run.Err;
        EXPECT_EQ(run.Err, test.Err);
        EXPECT_EQ(ReadFile(dir / "c.svg"), "old chart\n");
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"in.csv", "c.svg"}));
    }
}

}  // namespace
