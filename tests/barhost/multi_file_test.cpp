// Several inputs in one call: each on its own record and thread, each written under its own name,
// one bad input reported while the others complete.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The bad input sits between two good ones, so the run has to carry on past a failure as well as
// keep what came before it. The good outputs are compared whole with the golden tables.
TEST(MultiFileTest, OneBadInputIsReportedAndTheOthersComplete) {
    const TempDir dir;
    const std::string bad = dir.Write("bad.csv", "Date,Open,High,Low,Close\n2024-01-02,1,2,x,1\n");
    const std::string out = dir / "out";
    const ProcessResult run = Barhost(
        {"--out-dir", out, "--charts", SourcePath("data/ttrc.csv"), bad, SourcePath("data/msft.csv")});
    // One failed input is enough for exit code 1, even though the other two completed.
    EXPECT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(ReadFile(out + "/ttrc-asi.csv"), ReadFile(SourcePath("tests/golden/ttrc-asi.csv")));
    EXPECT_EQ(ReadFile(out + "/msft-asi.csv"), ReadFile(SourcePath("tests/golden/msft-asi.csv")));
    EXPECT_TRUE(FileExists(out + "/ttrc-asi.svg"));
    EXPECT_TRUE(FileExists(out + "/msft-asi.svg"));
    // A failed input must leave neither a table nor a chart under its name.
    EXPECT_FALSE(FileExists(out + "/bad-asi.csv"));
    EXPECT_FALSE(FileExists(out + "/bad-asi.svg"));
    EXPECT_NE(run.Err.find("barhost: " + bad + ":2:16: Low: 'x' is not a number"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("barhost: 1 of 3 inputs failed; the other 2 completed"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out, "");

    // All good: exit 0.
    const ProcessResult good =
        Barhost({"-q", "--out-dir", out, SourcePath("data/msft.csv"), SourcePath("data/ttrc.csv")});
    // This run writes into the folder the first one filled, so outputs that already exist must not
    // make it fail.
    EXPECT_EQ(good.Exit, 0) << good.Err;
    EXPECT_EQ(good.Err, "");

    // The interactive charts instead, as --chart FILE.html writes them.
    const ProcessResult html =
        Barhost({"-q", "--out-dir", out, "--html-charts", SourcePath("data/msft.csv")});
    EXPECT_EQ(html.Exit, 0) << html.Err;
    // (The same names beside each other, as the page links to its values file by its name.)
    const ProcessResult single = Barhost(
        {"-q", SourcePath("data/msft.csv"), "-o", dir / "msft-asi.csv", "--chart", dir / "msft-asi.HTML"});
    EXPECT_EQ(single.Exit, 0) << single.Err;
    const std::string page = ReadFile(out + "/msft-asi.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The upper-case extension must select the interactive page too, and the two pages must match
    // byte for byte.
    EXPECT_EQ(page, ReadFile(dir / "msft-asi.HTML"));
}

TEST(MultiFileTest, ManyInputsOnManyThreadsEachGetTheirOwnValues) {
    // Inputs of different lengths, so that records of different sizes run side by side.
    const TempDir dir;
    const std::vector<std::string> lines = SplitLines(ReadFile(SourcePath("data/msft.csv")));
    const std::vector<std::string> golden = SplitLines(ReadFile(SourcePath("tests/golden/msft-asi.csv")));
    std::vector<std::string> args = {"-j", "8", "--out-dir", dir / "out"};
    const std::size_t inputs = 24;
    for (std::size_t i = 0; i < inputs; ++i) {
        std::string content;
        // Part i gets the header and 1 + 10 * i bars, as far as the source file reaches: part 0
        // has 2 lines, part 23 up to 232.
        for (std::size_t line = 0; line < 2 + i * 10 && line < lines.size(); ++line) {
            content += lines[line] + "\n";
        }
        args.push_back(dir.Write("part" + std::to_string(i) + ".csv", content));
    }
    const ProcessResult run = Barhost(args);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    for (std::size_t i = 0; i < inputs; ++i) {
        const std::vector<std::string> values =
            SplitLines(ReadFile(dir / ("out/part" + std::to_string(i) + "-asi.csv")));
        const std::size_t rows = std::min<std::size_t>(2 + i * 10, lines.size());
        // A bar's value depends on no later bar, so a shortened input must give exactly the first
        // rows of the golden table. A value leaking in from another record would break the match.
        EXPECT_EQ(values, std::vector<std::string>(golden.begin(), golden.begin() + static_cast<long>(rows)))
            << "part " << i;
    }
}

// Both inputs are named x.csv in different folders, and the output name drops the folder, so both
// map to x-asi.csv.
TEST(MultiFileTest, InputsThatWouldShareAnOutputAreRefused) {
    const TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    const std::string content = ReadFile(SourcePath("data/msft.csv"));
    const ProcessResult run =
        Barhost({"--out-dir", dir / "out", dir.Write("a/x.csv", content), dir.Write("b/x.csv", content)});
    // Exit code 2 sets this refusal of the whole call apart from the 1 of an input that failed.
    EXPECT_EQ(run.Exit, 2);
    EXPECT_NE(run.Err.find("would both write " + dir / "out/x-asi.csv"), std::string::npos) << run.Err;
    // Not even the first of the two inputs may have been written.
    EXPECT_FALSE(FileExists(dir / "out/x-asi.csv"));
}

}  // namespace
