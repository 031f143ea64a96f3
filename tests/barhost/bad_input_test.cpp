// Inputs that barhost must refuse: each gets its message with file, line and column, a non-zero exit
// and no output that could pass for a result.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string Header = "Date,Open,High,Low,Close,Volume\n";
// The fields start at columns 1, 12, 15, 18, 20 and 23. The expected places of the altered rows
// follow from that: "inf" as High is reported at 2:15, an empty Low at 2:18.
const std::string Row1 = "2024-01-02,10,12,9,11,100\n";
const std::string Row2 = "2024-01-03,12.5,14,12,13.5,200\n";

struct BadInput {
    // Becomes the last part of the test's name, so gtest needs it unique within the table and made
    // of letters, digits and underscores only.
    const char* Name;
    // A std::string and not a C string, since some cases hold NUL bytes. Those are built with an
    // explicit length; without it the text would end at the first NUL.
    std::string Content;
    // Begins with line:column, both counted from 1. It is searched for as a substring, so it may
    // stop before the end of the real message.
    std::string Message;  // expected in stderr, after "in.csv:"
};

std::string LongLine() {
    return Header + Row1 + "2024-01-03," + std::string(std::size_t{1} << 20, '1') + "\n";
}

const std::vector<BadInput>& BadInputs() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Literals are split after a hex escape where the next character is itself a hex digit:
    // "\xE9" followed directly by "1" would be read as one longer escape. BinaryNoLineEnd puts its
    // NUL after 3 MiB without a line end, so the length limit has to be reported before the NUL is
    // reached.
    static const std::vector<BadInput> cases = {
        {"Empty", "", "1:1: empty input"},
        {"OnlyBlankLines", "\n\r\n\n", "1:1: empty input"},
        {"OnlyHeader", Header, "2:1: no bars: the input has a header but no rows"},
        {"MissingColumn", "Date,Open,Low,Close\n2024-01-02,1,2,3\n", "1:1: missing column High"},
        {"NoHeader", Row1 + Row2,
         "1:1: line 1 holds prices, not the names of the columns: give the header line of a file without one "
         "with "
         "--header, such as --header \"Date,Open,High,Low,Close,Volume\""},
        {"OneColumn", "Date Open High Low Close\n",
         "1:1: missing columns Open, High, Low, Close in the header "
         "(it has: 'Date Open High Low Close')"},
        {"DuplicateColumn", "Date,Open,High,Low,Close,close\n",
         "1:26: column 'close' appears twice (fields 5 and 6)"},
        {"NotANumber", Header + Row1 + "2024-01-03,12.5,abc,12,13.5,200\n",
         "3:17: High: 'abc' is not a number"},
        {"MissingPrice", Header + "2024-01-02,10,12,,11,100\n", "2:18: Low: missing value"},
        {"InfinitePrice", Header + "2024-01-02,10,inf,9,11,100\n",
         "2:15: High: 'inf' is not a finite number"},
        {"TooFewFields", Header + "2024-01-02,10,12,9,11\n" + Row2,
         "2:22: expected 6 fields as in the header, found 5"},
        {"TooManyFields", Header + "2024-01-02,10,12,9,11,100,7\n",
         "2:27: expected 6 fields as in the header, found 7"},
        {"TimeOutOfOrder", Header + Row1 + Row2 + "2024-01-01,1,2,0.5,1.5,0\n",
         "4:1: time out of order: 2024-01-01 is earlier than 2024-01-03 on line 3"},
        {"NewestFirstThenRising", Header + Row2 + Row1 + "2024-01-04,1,2,0.5,1.5,0\n",
         "4:1: time out of order: 2024-01-04 is later than 2024-01-02 on line 3"},
        {"RepeatedTime", Header + Row1 + Row1, "3:1: time 2024-01-02 repeats the time of line 2"},
        {"NotADate", Header + "2nd Jan 2024,10,12,9,11,100\n",
         "2:1: '2nd Jan 2024' is not a time: expected a date such as 2024-03-01, 03/01/2024 or 01-Mar-2024"},
        {"AmbiguousDate", Header + "02/01/2024,10,12,9,11,100\n03/01/2024,10,12,9,11,100\n",
         "2:1: ambiguous date '02/01/2024': day-first or month-first? no date in the column has a day above "
         "12, and "
         "the times rise either way; give --date-format %d/%m/%Y or --date-format %m/%d/%Y"},
        {"NoSuchDay", Header + "2023-02-29,10,12,9,11,100\n", "2:1: '2023-02-29' is not a time: no such day"},
        {"MissingTime", Header + ",10,12,9,11,100\n", "2:1: missing time in column 'Date'"},
        {"NulByte", Header + Row1 + std::string("2024-01-03,1\0,2,3,4,5\n", 22),
         "3:13: NUL byte: this is not a text file"},
        // In a column that is read; in another one such bytes are passed over.
        {"InvalidUtf8",
         Header + "2024-01-02,10,12,9,1\xE9"
                  "1,100\n",
         "2:21: invalid UTF-8 (byte 0xE9)"},
        {"NoBreakSpace",
         Header + "2024-01-02,10,12,9,1\xC2\xA0"
                  "001,100\n",
         "2:20: Close: '1\\u00A0001' is not a number: it holds U+00A0 (no-break space)"},
        {"MalformedNumberEvenWhenSkipping", Header + "2024-01-02,10,12,9,\"1,003.4\",100\n",
         "2:20: Close: '1,003.4' is not a number (read with --thousands ,)"},
        {"ZipArchive", std::string("PK\x03\x04\x14\0\0\0", 8), "1:1: this is a zip archive"},
        {"CutOffGzip", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10), "1:1: the gzip data ends early"},
        {"Utf16",
         std::string("\xFF\xFE"
                     "D\0a\0t\0e\0",
                     10),
         "1:1: the text is UTF-16: save it as UTF-8"},
        {"CutOffLastLine", Header + Row1 + "2024-01-03,12.5,14",
         "3:19: the input ends in the middle of a line"},
        {"UnclosedQuote", Header + Row1 + "2024-01-03,\"12.5,14,12,13.5,200\n",
         "3:12: the input ends inside a quoted field"},
        {"QuoteInsideField", Header + "2024-01-02,1\"0,12,9,11,100\n",
         "2:13: quote inside an unquoted field"},
        {"TextAfterQuote", Header + "2024-01-02,\"10\"x,12,9,11,100\n",
         "2:16: unexpected text after the closing quote"},
        {"FooterThenABar", Header + Row1 + "Downloaded from the site\n" + Row2,
         "4:1: a row after the footer on line 3, which ended the data"},
        {"LineOverOneMiB", LongLine(), "3:1: line longer than 1048576 bytes"},
        {"BinaryNoLineEnd", std::string(std::size_t{3} << 20, '\x01') + std::string(1, '\0'),
         "1:1: line longer than 1048576 bytes"},
    };
    return cases;
}

// Test listings name a case, not its bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.Name; }

class BadInputTest : public testing::TestWithParam<BadInput> {};

// Runs each content twice, as a named file and through standard input, and expects the same place
// and reason both times.
TEST_P(BadInputTest, RefusedWithPlaceAndReasonAndNoOutput) {
    const BadInput& bad = GetParam();
    const TempDir dir;
    const std::string input = dir.Write("in.csv", bad.Content);
    const std::string values = dir / "values.csv";
    const std::string chart = dir / "chart.svg";

    // Both kinds of output are requested, so that the checks below can show that neither is left
    // behind by a refused input.
    const ProcessResult run = Barhost({input, "-o", values, "--chart", chart});
    EXPECT_EQ(run.Exit, 1) << run.Err;
    // The path as given, not only its base name.
    EXPECT_NE(run.Err.find(input + ":" + bad.Message), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(values));
    EXPECT_FALSE(FileExists(chart));
    // Counting line ends catches a second message or an added usage text, and also a message that
    // lacks its closing line end, which would count 0.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << "one message: " << run.Err;

    // The same through standard input, where the values would go to stdout.
    const ProcessResult piped = Barhost({"-"}, bad.Content);
    EXPECT_EQ(piped.Exit, 1);
    // Only the name before the place differs: "stdin" stands where the path was.
    EXPECT_NE(piped.Err.find("stdin:" + bad.Message), std::string::npos) << piped.Err;
    EXPECT_EQ(piped.Out, "");
}

// The prefix makes names such as Table/BadInputTest.RefusedWithPlaceAndReasonAndNoOutput/Empty,
// which a gtest filter can pick out. ValuesIn copies the table.
INSTANTIATE_TEST_SUITE_P(Table, BadInputTest, testing::ValuesIn(BadInputs()),
                         [](const testing::TestParamInfo<BadInput>& param) {
                             // The outer param is gtest's description of the case, the inner one
                             // the BadInput itself.
                             return std::string(param.param.Name);
                         });

TEST(BadInputTest, BinaryFileSaysSoBeforeAnythingElse) {
    const ProcessResult run = Barhost({NoExecutePluginPath()});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(":1:"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("NUL byte"), std::string::npos) << run.Err;
}

// Covers failures of the input as a whole, where there is no line or column to report.
TEST(BadInputTest, UnreadableInputs) {
    const TempDir dir;
    const ProcessResult missing = Barhost({dir / "nothing.csv"});
    EXPECT_EQ(missing.Exit, 1);
    // The / binds tighter than +, so the path is joined first and then set into the message.
    EXPECT_NE(missing.Err.find("cannot open " + dir / "nothing.csv" + ": No such file or directory"),
              std::string::npos)
        << missing.Err;

    // On Linux a folder can be opened for reading and fails only when read, so a successful open
    // does not rule this case out.
    const ProcessResult folder = Barhost({dir.Path().string()});
    EXPECT_EQ(folder.Exit, 1);
    EXPECT_NE(folder.Err.find("it is a folder"), std::string::npos) << folder.Err;
}

TEST(BadInputTest, ExistingOutputIsKeptWhenTheInputIsBad) {
    const TempDir dir;
    const std::string values = dir.Write("values.csv", "earlier result\n");
    const ProcessResult run =
        Barhost({dir.Write("in.csv", Header + Row1 + "2024-01-03,x,1,1,1,1\n"), "-o", values});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(ReadFile(values), "earlier result\n");
}

struct BadCommandLine {
    const char* Name;
    std::vector<std::string> Args;
    // The tables and tests here expect 1 for bad input, 2 for a bad command line and 3 for a
    // plug-in that cannot be loaded or that fails.
    int Exit;
    // Searched for anywhere in stderr, so a case can leave the tail open, as "has no Execute: "
    // does.
    std::string Message;
};

void PrintTo(const BadCommandLine& line, std::ostream* out) { *out << line.Name; }

class BadCommandLineTest : public testing::TestWithParam<BadCommandLine> {};

// Checks stdout as well, since a refused command line must not print rows before its error.
TEST_P(BadCommandLineTest, RefusedWithReason) {
    const BadCommandLine& bad = GetParam();
    const ProcessResult run = Barhost(bad.Args);
    EXPECT_EQ(run.Exit, bad.Exit) << run.Err;
    EXPECT_NE(run.Err.find(bad.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
}

// An input from the source tree for the cases to name beside the faulty option. It also serves as
// a --plugin argument that is not a shared library.
const std::string Sample = SourcePath("data/msft.csv");

// Some cases break two rules and fix which message must appear: --follow with two inputs and no
// --out-dir must give the --follow message, not only the one asking for --out-dir. Px and px count
// as one column name, so case is ignored there. The quote "at 7" is counted from 1 within the
// option's value, after the six characters of "close=". In PluginMissing the path appears twice,
// first from barhost's own prefix and then from the loader's text.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLineTest,
    testing::Values(
        BadCommandLine{"NoInput", {}, 2, "no input: give a CSV file, or - for standard input"},
        BadCommandLine{"UnknownOption", {"--fast", Sample}, 2, "unknown option --fast"},
        BadCommandLine{"MissingValue", {Sample, "-o"}, 2, "-o needs a value"},
        BadCommandLine{"FlagWithValue", {"--follow=yes", Sample}, 2, "--follow takes no value"},
        BadCommandLine{
            "ZeroJobs", {"-j", "0", Sample}, 2, "-j wants a number of threads from 1 to 4096, not '0'"},
        BadCommandLine{
            "SeveralInputsWithoutOutDir", {Sample, Sample}, 2, "several inputs need --out-dir DIR"},
        BadCommandLine{
            "StdinTwice", {"--out-dir", "x", "-", "-"}, 2, "standard input (-) can be read only once"},
        BadCommandLine{
            "FollowSeveral", {"--follow", "--out-dir", "x", Sample, Sample}, 2, "--follow reads one input"},
        BadCommandLine{
            "WrongDelimiter", {"--delimiter", "x", Sample}, 2, "--delimiter wants , ; | or tab, not 'x'"},
        BadCommandLine{
            "WrongDateFormat", {"--date-format", "%Y%d", Sample}, 2, "--date-format %Y%d: supported are"},
        BadCommandLine{"WrongEpoch", {"--epoch", "h", Sample}, 2, "--epoch wants s, ms, us or ns"},
        BadCommandLine{
            "FollowTwoInputs",
            {"--follow", Sample, "other.csv"},
            2,
            "--follow reads one input, and 'other.csv' is a second one: follow each with a barhost of its "
            "own"},
        BadCommandLine{"FollowOutDir",
                       {"--follow", "--out-dir", "x", Sample},
                       2,
                       "--follow writes its rows to standard output or -o FILE: leave out --out-dir"},
        BadCommandLine{"CommentOfTwoCharacters",
                       {"--comment", "//", Sample},
                       2,
                       "--comment wants the one character that starts comment lines, such as #, not '//'"},
        BadCommandLine{"ColumnsKeyTwice",
                       {"--columns", "close=A,close=B", Sample},
                       2,
                       "--columns names close twice ('A', then 'B')"},
        BadCommandLine{"ColumnsOneNameForTwo",
                       {"--columns", "open=Px,close=px", Sample},
                       2,
                       "--columns gives 'px' for both open and close: each needs a column of its own"},
        BadCommandLine{"ColumnsQuoteNeverClosed",
                       {"--columns", "close=\"Close, USD", Sample},
                       2,
                       "--columns: the quote at 7 is never closed"},
        BadCommandLine{"WrongColumns",
                       {"--columns", "price=Last", Sample},
                       2,
                       "--columns wants time=NAME,open=NAME,high=NAME,low=NAME,close=NAME (any of them), not "
                       "'price=Last'"},
        BadCommandLine{
            "ChartsWithoutOutDir", {"--charts", Sample}, 2, "--charts writes into the --out-dir folder"},
        BadCommandLine{"HtmlChartsWithoutOutDir",
                       {"--html-charts", Sample},
                       2,
                       "--html-charts writes into the --out-dir folder"},
        BadCommandLine{"BothKindsOfCharts",
                       {"--out-dir", "o", "--charts", "--html-charts", Sample},
                       2,
                       "--charts and --html-charts exclude each other"},
        BadCommandLine{
            "PluginMissing",
            {"--plugin", "/nonexistent/X.so", Sample},
            3,
            "cannot load plug-in /nonexistent/X.so: /nonexistent/X.so: cannot open shared object file: "
            "No such file or directory"},
        BadCommandLine{"PluginNotAnObject",
                       {"--plugin", Sample, Sample},
                       3,
                       "cannot load plug-in " + Sample + ": it is not a shared library"},
        BadCommandLine{"PluginATinyTextFile",
                       {"--plugin", SourcePath("data/README.md"), Sample},
                       3,
                       "cannot load plug-in " + SourcePath("data/README.md") +
                           ": it is not a shared library"},
        BadCommandLine{"ChartOfAnotherKind",
                       {Sample, "--chart", "out.png"},
                       2,
                       "--chart writes an SVG picture (FILE.svg) or an interactive page (FILE.html), not "
                       "'out.png'"},
        BadCommandLine{"PluginWithoutExecute",
                       {"--plugin", NoExecutePluginPath(), Sample},
                       3,
                       "plug-in " + NoExecutePluginPath() + " has no Execute: "}),
    [](const testing::TestParamInfo<BadCommandLine>& param) { return std::string(param.param.Name); });

// Bars are counted from 0: Row1 is bar 0 with a close of 11, and the second row is bar 1 with the
// close of 13 that the message names. The row itself is well formed, so the exit code must be 3
// for the plug-in, not 1 for the input. The failure comes after a bar that raised none, yet no
// values file may remain.
TEST(PluginFailureTest, ExceptionFromExecuteIsReportedAndNothingWritten) {
    const TempDir dir;
    const std::string values = dir / "values.csv";
    const std::string input = dir.Write("in.csv", Header + Row1 + "2024-01-03,1,14,1,13,0\n");
    const ProcessResult run = Barhost({"--plugin", TestPluginPath(), input, "-o", values});
    EXPECT_EQ(run.Exit, 3);
    EXPECT_NE(run.Err.find("failed on " + input + ": a close of 13 on bar 1"), std::string::npos) << run.Err;
    EXPECT_FALSE(FileExists(values));
}

}  // namespace
