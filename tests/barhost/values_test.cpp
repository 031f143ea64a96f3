// What barhost writes: values that read back bit for bit, the sample data's golden values, empty cells
// and NaN, the chart, and the help, version and timings texts.
#include "support/Fixtures.h"

#include "common/WorkedExample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs the barhost program through Barhost() with arguments and, where the path is "-", text for
// its standard input, then compares exit status, both output streams and written files with
// expected text. Expected values come from a worked example, from golden files under tests/golden,
// or stand in the test itself. The tests share no state: those that write files do so in a TempDir
// of their own. A run's exit status is mostly asserted first, with its standard error as the
// message, so that a failed run shows its reason and not a long difference in output.
TEST(ValuesTest, WorkedExampleReadsBackBitForBit) {
    // The example's file as barhost reads any input: its own ASI column is one more column to it.
    const WorkedExample& example = TheWorkedExample();
    const ProcessResult run = Barhost({"-"}, ReadFile(example.File));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // Column 0 is the time, so column 1 is the first plot. The size check below also shows that
    // Column leaves the header out.
    const std::vector<std::string> values = Column(run.Out, 1);
    ASSERT_EQ(values.size(), example.Totals.size()) << run.Out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Comparing bits is stricter than comparing doubles: 0.0 and -0.0 would pass as equal, and
        // a NaN would never equal itself.
        EXPECT_EQ(Bits(ParseDouble(values[i])), Bits(example.Totals[i])) << "bar " << i << ": " << values[i];
    }
}

// Golden values from an independent forward pass (tests/golden/make_golden.py), byte for byte.
TEST(ValuesTest, SampleDataMatchesTheGoldenValues) {
    const TempDir dir;
    for (const std::string name : {"ttrc", "msft"}) {
        const std::string golden = ReadFile(SourcePath("tests/golden/" + name + "-asi.csv"));
        const ProcessResult toStdout = Barhost({SourcePath("data/" + name + ".csv")});
        ASSERT_EQ(toStdout.Exit, 0) << toStdout.Err;
        EXPECT_EQ(toStdout.Out, golden) << name;
        // Without -o the values own standard output and nothing is reported on standard error;
        // with -o, below, it is the other way round.
        EXPECT_EQ(toStdout.Err, "");

        const std::string values = dir / (name + ".csv");
        const ProcessResult toFile = Barhost({SourcePath("data/" + name + ".csv"), "-o", values});
        ASSERT_EQ(toFile.Exit, 0) << toFile.Err;
        EXPECT_EQ(ReadFile(values), golden) << name;
        EXPECT_EQ(toFile.Out, "");
        // SplitLines counts the header as a line, hence the minus one: 5550 bars make 5551 lines.
        EXPECT_NE(toFile.Err.find("wrote the values of " + std::to_string(SplitLines(golden).size() - 1) +
                                  " bars to " + values),
                  std::string::npos)
            << toFile.Err;
    }
}

// The test plug-in plots three series that can be checked by hand. "Even" is the open on the first
// and third bars only, so the other two cells are empty. "Mid, avg" is half of high plus low, (12
// + 9) / 2 = 10.5 on the first bar, and its name needs quotes in the header. "Close" is plotted as
// NaN on the second bar, which must read nan and not be empty like a bar without a plot.
TEST(ValuesTest, EveryPlotIsAColumnUnplottedBarsStayEmptyNanIsNan) {
    const std::string bars = "Date,Open,High,Low,Close\n2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n"
                             "2024-01-04,11.5,12.5,11,11.5\n2024-01-05,0.1,0.30000000000000004,0.1,0.2\n";
    const ProcessResult run = Barhost({"--plugin", TestPluginPath(), "-"}, bars);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "Date,Close,Even,\"Mid, avg\"\n"
                       "2024-01-02,11,10,10.5\n"
                       "2024-01-03,nan,,13\n"
                       "2024-01-04,11.5,11.5,11.75\n"
                       "2024-01-05,0.2,,0.2\n");
}

// The fields of each line of a CSV text, as a reader of RFC 4180 counts them.
std::vector<std::size_t> FieldCounts(const std::string& csv) {
    std::vector<std::size_t> counts;
    // A line has one field more than it has separating commas, so the count starts at one, here
    // and after each newline.
    std::size_t fields = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote. Both characters are consumed
            // together; otherwise the first would end the field and a later comma would be
            // counted.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Reached only outside quotes: "Sep 27, 2024",10 with its date quoted has two fields,
            // not three.
            ++fields;
        } else if (c == '\n') {
            // A newline inside quotes does not end a row, and a last line without a newline is not
            // counted. A caller that expects a given number of rows therefore also checks the
            // final newline.
            counts.push_back(fields);
            fields = 1;
        }
    }
    return counts;
}

// A time written back as the input wrote it is quoted where it holds a comma, so that every row has
// the header's fields: in a batch run, followed, and for a Date + Time pair whose date has one.
TEST(ValuesTest, TimesWithACommaAreQuotedSoThatEveryRowHasTheHeadersFields) {
    struct Case {
        const char* Name;
        std::string Input;
        std::string FirstTime;  // the first row's time field(s)
    };
    // The leading comma lets the same prices follow any time field, quoted or plain.
    const std::string prices = ",10,12,9,11\n";
    for (const Case& test : {
             Case{"month name with a comma",
                  "Date,Open,High,Low,Close\n\"Sep 27, 2024\"" + prices + "\"Sep 30, 2024\"" + prices,
                  "\"Sep 27, 2024\""},
             Case{"a pair whose date has a comma",
                  "Date,Time,Open,High,Low,Close\n\"Sep 27, 2024\",09:30" + prices +
                      "\"Sep 27, 2024\",09:31" + prices,
                  "\"Sep 27, 2024\",09:30"},
             Case{"one bar in another form",
                  "Date,Open,High,Low,Close\n2024-09-26" + prices + "\"Sep 27, 2024\"" + prices,
                  "2024-09-26"},
         }) {
        SCOPED_TRACE(test.Name);
        for (const bool follow : {false, true}) {
            SCOPED_TRACE(follow ? "followed" : "batch");
            std::vector<std::string> args{"-"};
            if (follow) {
                // The option goes in front, so that "-" stays the last argument.
                args.insert(args.begin(), "--follow");
            }
            const ProcessResult run = Barhost(args, test.Input);
            ASSERT_EQ(run.Exit, 0) << run.Err;
            const std::vector<std::size_t> counts = FieldCounts(run.Out);
            // The header and two rows. This must hold before counts[1] and counts[2] are read.
            ASSERT_EQ(counts.size(), 3u) << run.Out;
            EXPECT_EQ(counts[1], counts[0]) << run.Out;
            EXPECT_EQ(counts[2], counts[0]) << run.Out;
            // The added comma shows that the time ends there. In the third case the first row
            // stays unquoted although the next row's time needs quotes, so quoting is decided row
            // by row.
            EXPECT_TRUE(SplitLines(run.Out).at(1).starts_with(test.FirstTime + ",")) << run.Out;
        }
    }
}

// A table large enough to be formatted on several threads: the same bytes as on one.
TEST(ValuesTest, ALargeTableOnSeveralThreadsIsTheTableOfOne) {
    std::string csv = "Time,Open,High,Low,Close\n";
    for (int i = 0; i < 300000; ++i) {
        // The high is the price with a further digit 9, so it is above the other three: for i = 8
        // the price is 108.1 and the high 108.19. No bar contradicts itself.
        const std::string price = std::to_string(100 + i % 89) + "." + std::to_string(i % 7);
        // The last time, 1700000000 + 60 * 299999 = 1717999940, still fits a 32-bit int. A much
        // larger row count would overflow here.
        csv += std::to_string(1700000000 + 60 * i) + "," + price + "," + price + "9," + price + ",";
        csv += price + "\n";
    }
    const ProcessResult one = Barhost({"-j", "1", "--plugin", TestPluginPath(), "-"}, csv);
    ASSERT_EQ(one.Exit, 0) << one.Err;
    ASSERT_EQ(SplitLines(one.Out).size(), 300001u);
    const ProcessResult three = Barhost({"-j", "3", "--plugin", TestPluginPath(), "-"}, csv);
    ASSERT_EQ(three.Exit, 0) << three.Err;
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both tables of 300001 lines when
    // they differ.
    EXPECT_TRUE(three.Out == one.Out) << "the tables differ";
}

TEST(ValuesTest, ChartIsWrittenBesideTheValues) {
    const TempDir dir;
    const std::string values = dir / "msft-asi.csv";
    const std::string chart = dir / "msft-asi.svg";
    const ProcessResult run = Barhost({SourcePath("data/msft.csv"), "-o", values, "--chart", chart});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(ReadFile(values), ReadFile(SourcePath("tests/golden/msft-asi.csv")));
    const std::string svg = ReadFile(chart);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // The title joins the plot's name and the input's file name without its folder.
    EXPECT_NE(svg.find("ASI \u2014 msft.csv"), std::string::npos) << "the title";
    EXPECT_NE(run.Err.find("wrote the chart to " + chart), std::string::npos) << run.Err;

    // Values on stdout, chart to a file; -q keeps stderr quiet.
    const ProcessResult quiet = Barhost({"-q", SourcePath("data/msft.csv"), "--chart", dir / "again.svg"});
    ASSERT_EQ(quiet.Exit, 0) << quiet.Err;
    // Asking for a chart does not move the values: without -o they still go to standard output.
    EXPECT_EQ(quiet.Out, ReadFile(SourcePath("tests/golden/msft-asi.csv")));
    EXPECT_EQ(quiet.Err, "");
    EXPECT_TRUE(FileExists(dir / "again.svg"));
}

// The temporary folder exists but the one inside it is never made, so the file cannot be created.
// The message must give the path and the system's reason, and the values must not turn up on
// standard output instead.
TEST(ValuesTest, OutputThatCannotBeWrittenFailsWithItsPath) {
    const TempDir dir;
    const std::string values = dir / "no-such-folder/values.csv";
    const ProcessResult run = Barhost({SourcePath("data/msft.csv"), "-o", values});
    EXPECT_EQ(run.Exit, 4);
    EXPECT_NE(run.Err.find("cannot create " + values + ": No such file or directory"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out, "");
}

TEST(ValuesTest, TimingsNameEveryStageWithItsRate) {
    const TempDir dir;
    const ProcessResult run =
        Barhost({"--timings", SourcePath("data/ttrc.csv"), "-o", dir / "v.csv", "--chart", dir / "c.svg"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("timings of " + SourcePath("data/ttrc.csv") + " (5550 bars):"), std::string::npos)
        << run.Err;
    for (const std::string stage : {"read", "compute", "write", "chart"}) {
        // Two spaces before and one after the name match a line of the timings table only. A plain
        // search for "chart" would also find the "wrote the chart to" message.
        EXPECT_NE(run.Err.find("  " + stage + " "), std::string::npos) << stage << "\n" << run.Err;
    }
    EXPECT_NE(run.Err.find(" ms "), std::string::npos);
    EXPECT_NE(run.Err.find("M bars/s"), std::string::npos);
}

TEST(ValuesTest, HelpListsEveryOptionWithExamplesAndVersionPrintsIt) {
    const ProcessResult help = Barhost({"--help"});
    EXPECT_EQ(help.Exit, 0);
    // The short options are searched with their comma because "-o" alone is also part of
    // "--output", and "-j" part of "--jobs".
    for (const std::string option : {"--output", "-o,", "--chart", "--plugin", "--skip-invalid", "--follow",
                                     "--out-dir", "--charts", "--jobs", "-j,", "--timings", "--quiet",
                                     "--help", "--version", "Examples:", "--header", "Exit status:"}) {
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    }
    const ProcessResult version = Barhost({"--version"});
    EXPECT_EQ(version.Exit, 0);
    // BARHOST_VERSION has to be a string literal, as it is joined to its neighbours when compiled.
    EXPECT_EQ(version.Out, "barhost " BARHOST_VERSION "\n");
}

}  // namespace

namespace {

// Prices that contradict each other are the data's fault: computed as they are, with one warning that
// names the first few lines, in batch and in follow mode alike.
TEST(ValuesTest, SuspiciousBarsAreComputedWithOneWarning) {
    std::string csv = "Date,Open,High,Low,Close\n2024-01-01,10,12,9,11\n";
    // In order: high below low, open above the high, close below the low, open below the low,
    // close above the high, then the first kind twice more.
    const char* const odd[] = {"10,9,12,11", "13,12,9,11", "10,12,9,8", "8,12,9,11",
                               "10,12,9,13", "10,9,12,11", "10,9,12,11"};
    for (std::size_t i = 0; i < 7; ++i) {
        csv += "2024-01-0" + std::to_string(i + 2) + "," + odd[i] + "\n";
    }
    const std::string warning =
        "barhost: stdin: 7 bars look wrong (a high below the low, an open or close outside "
        "them, every price zero, or prices five times above or below the bars on both "
        "sides) and are computed as they are: lines 3-9\n";
    const ProcessResult batch = Barhost({"-"}, csv);
    EXPECT_EQ(batch.Exit, 0);
    EXPECT_EQ(batch.Err, warning);
    // The good bar and all seven odd ones: a suspicious bar gets its row like any other.
    EXPECT_EQ(DataRows(batch.Out).size(), 8u);
    const ProcessResult follow = Barhost({"--follow", "-"}, csv);
    EXPECT_EQ(follow.Out, batch.Out);
    EXPECT_EQ(follow.Err, warning);

    // Apart, the first five ranges and a count of the rest.
    std::string scattered = "Date,Open,High,Low,Close\n";
    // Day d stands on line d + 1 and the even days are odd bars, so the ten lines are 3, 5, 7 and
    // so on to 21. No two are adjacent, so nothing merges into a range: five are named and five
    // counted.
    for (int day = 1; day <= 20; ++day) {
        scattered += "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                     (day % 2 == 0 ? ",10,9,12,11\n" : ",10,12,9,11\n");
    }
    EXPECT_NE(Barhost({"-"}, scattered)
                  .Err.find("10 bars look wrong (a high below the low, an open or close "
                            "outside them, every price zero, or prices five times above or "
                            "below the bars on both sides) and are computed as they are: lines "
                            "3, 5, 7, 9, 11 and 5 more"),
              std::string::npos);
}

}  // namespace
