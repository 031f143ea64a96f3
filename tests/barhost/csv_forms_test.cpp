// The CSV forms that exports really write give the same bars, and so the same values, as a plain file.
#include "support/Fixtures.h"

#include "common/WorkedExample.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The worked example's file (its bars one day apart) in two: the bars alone, and the ASI rows barhost
// writes for them, spelled as the file spells them.
std::string ExampleBars() {
    std::string text = "Date,Open,High,Low,Close\n";
    // The header is written by hand above, so this counts on ReadRows giving the data rows only.
    // Both builders run while the constants below are initialised, outside any test. A row with
    // too few columns makes at() throw there, which ends the whole test program instead of failing
    // one test.
    for (const std::vector<std::string>& row : ReadRows(TheWorkedExample().File)) {
        text += row.at(0) + "," + row.at(1) + "," + row.at(2) + "," + row.at(3) + "," + row.at(4) + "\n";
    }
    return text;
}

std::string ExampleAsiRows() {
    std::string text;
    for (const std::vector<std::string>& row : ReadRows(TheWorkedExample().File)) {
        // Column 5 is copied as text and never parsed, so comparisons with barhost's output are
        // exact to the last digit. No header is added, since each form brings its own.
        text += row.at(0) + "," + row.at(5) + "\n";
    }
    return text;
}

// Built once, before the tests run. The tests below compare barhost's output with AsiRows and put
// a header line in front of it themselves.
const std::string Plain = ExampleBars();
const std::string AsiRows = ExampleAsiRows();

// An aggregate filled in by position, so the order of the fields matters to the table below. Name
// also becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores only.
struct Form {
    const char* Name;
    std::string Content;
    std::string Header;           // the values' header row
    bool TimesAsWritten = false;  // times in other forms than a date: written back as the input has them
};

// The rows with the times of the input in place of the dates.
std::string WithInputTimes(const std::string& rows, const std::string& input) {
    // Column leaves out the header, so times.at(0) belongs to the first data row, as does the
    // first line of the rows.
    const std::vector<std::string> times = Column(input, 0);
    std::string out;
    std::size_t i = 0;
    for (const std::string& row : SplitLines(rows)) {
        // Everything from the first comma on is kept, the comma included, so only the time
        // changes: 2024-01-02,23.076923076923077 becomes
        // 2024-01-02T00:00:00.000Z,23.076923076923077. Rows and times are paired by position, and
        // at() throws if the input has fewer times than there are rows.
        out += times.at(i++) + row.substr(row.find(',')) + "\n";
    }
    return out;
}

// Test listings name a form, not its bytes.
void PrintTo(const Form& form, std::ostream* out) { *out << form.Name; }

// Only the TEST_P uses this fixture. Its instantiated suite is called Table/CsvFormTest, so the
// plain TESTs further down can use the name CsvFormTest without clashing, and they run on
// googletest's default fixture.
class CsvFormTest : public testing::TestWithParam<Form> {};

TEST_P(CsvFormTest, SameValuesAsThePlainFile) {
    const Form& form = GetParam();
    // The argument "-" makes barhost read standard input, which is given the form's content.
    const ProcessResult run = Barhost({"-"}, form.Content);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out,
              form.Header + "\n" + (form.TimesAsWritten ? WithInputTimes(AsiRows, form.Content) : AsiRows));
    // Nothing may be said about these forms: quotes, a byte order mark, blank lines or columns in
    // another order are read without a note, unlike rows in reverse order, which are reported in a
    // test below.
    EXPECT_EQ(run.Err, "");
}

// Each form holds the same four bars in the same order, open/high/low/close 10/12/9/11,
// 12.5/14/12/13.5, 11.5/12.5/11/11.5 and 11.5 throughout; a new form must keep them to match
// AsiRows. In NumberSpellings, for instance, 1.1e1 is 11, 125e-1 is 12.5 and 0.115E2 is 11.5. The
// expected header repeats the time column's name as the input spells it, so QuotedTextColumn
// expects a lower-case date even though that column comes sixth.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvFormTest,
    testing::Values(
        Form{"Plain", Plain, "Date,ASI"},
        Form{"Crlf",
             "Date,Open,High,Low,Close\r\n2024-01-02,10,12,9,11\r\n2024-01-03,12.5,14,12,13.5\r\n"
             "2024-01-04,11.5,12.5,11,11.5\r\n2024-01-05,11.5,11.5,11.5,11.5\r\n",
             "Date,ASI"},
        Form{"EverythingQuoted",
             "\"Date\",\"Open\",\"High\",\"Low\",\"Close\"\n\"2024-01-02\",\"10\",\"12\",\"9\",\"11\"\n"
             "\"2024-01-03\",\"12.5\",\"14\",\"12\",\"13.5\"\n\"2024-01-04\",\"11.5\",\"12.5\",\"11\",\"11."
             "5\"\n"
             "\"2024-01-05\",\"11.5\",\"11.5\",\"11.5\",\"11.5\"\n",
             "Date,ASI"},
        // Quoted commas, doubled quotes and line breaks in a column that is not read, CRLF inside quotes.
        Form{"QuotedTextColumn",
             "Symbol,close,LOW,high,Open,date,Volume\n"
             "\"ACME, Inc.\",11,9,12,10,2024-01-02,100\n"
             "\"say \"\"hi\"\"\",13.5,12,14,12.5,2024-01-03,200\n"
             "\"two\r\nlines\n\",11.5,11,12.5,11.5,2024-01-04,300\n"
             "\"\",11.5,11.5,11.5,11.5,2024-01-05,\n",
             "date,ASI"},
        Form{"BomBlankLinesNoFinalLineEnd",
             "\xEF\xBB\xBF"
             "Date,Open,High,Low,Close\n\n2024-01-02,10,12,9,11\n  \n2024-01-03,12.5,14,12,13.5\n"
             "2024-01-04,11.5,12.5,11,11.5\n\n2024-01-05,11.5,11.5,11.5,11.5",
             "Date,ASI"},
        Form{"NumberSpellings",
             "Date,Open,High,Low,Close\n2024-01-02, 10 ,+12,9.000,1.1e1\n2024-01-03,12.50,14,12,13.5\n"
             "2024-01-04,\t11.5,125e-1,11,11.5\n2024-01-05,11.5,11.5,11.5,0.115E2\n",
             "Date,ASI"},
        Form{"ZeroMillisecondsAndZ",
             "Timestamp,Open,High,Low,Close\n2024-01-02T00:00:00.000Z,10,12,9,11\n"
             "2024-01-03T00:00:00.000Z,12.5,14,12,13.5\n2024-01-04 00:00:00Z,11.5,12.5,11,11.5\n"
             "2024-01-05t00:00:00+00:00,11.5,11.5,11.5,11.5\n",
             "Timestamp,ASI", true}),
    [](const testing::TestParamInfo<Form>& param) { return std::string(param.param.Name); });

// The reader's options as a user gives them on the command line: the same values as the plain file,
// each time as the input wrote it.
struct OptionForm {
    const char* Name;
    // Without the "-" for standard input, which the test appends after the options.
    std::vector<std::string> Args;
    std::string Content;
    // Each time is followed by one space, the last one too, because the test joins them that way.
    std::string Times;  // the first column of the values
};

// googletest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as OptionForm.
void PrintTo(const OptionForm& form, std::ostream* out) { *out << form.Name; }

class CsvOptionTest : public testing::TestWithParam<OptionForm> {};

TEST_P(CsvOptionTest, SameValuesAsThePlainFile) {
    const OptionForm& form = GetParam();
    std::vector<std::string> args = form.Args;
    args.push_back("-");
    const ProcessResult run = Barhost(args, form.Content);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::vector<std::string> lines = SplitLines(run.Out);
    // One header line and one line for each of the four bars.
    ASSERT_EQ(lines.size(), 5u) << run.Out;
    std::string times;
    std::string values;
    // Starts after the header, whose column name differs from form to form and is not compared
    // here.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The output has a comma before the value and a point in the number whatever --delimiter
        // and --decimal-comma say about the input: 02.01.2024,23.076923076923077 splits into the
        // date and the value. A decimal comma in the output would move the split into the number
        // and fail the comparison.
        const std::size_t comma = lines[i].rfind(',');
        times += lines[i].substr(0, comma) + " ";
        values += lines[i].substr(comma + 1) + "\n";
    }
    EXPECT_EQ(times, form.Times);
    // One list serves all the option forms, although their bars lie a day apart in some and hours
    // apart in the twelve-hour one: the values follow from the prices and their order, not from
    // the time between bars.
    EXPECT_EQ(values, "23.076923076923077\n200.34965034965035\n103.12742812742813\n5.905205905205918\n");
}

// The same four bars again, each form needing its options to be read. The epoch times are
// midnights UTC: 1704153600 is 2024-01-02, and each next one adds 86400 seconds, or a million
// times that in microseconds. Where a comma is both the separator and part of a number or name,
// quotes keep it together, as in "12,5" with --decimal-comma or the column name "Close, USD",
// which is quoted inside the --columns argument as well.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvOptionTest,
    testing::Values(
        OptionForm{"DelimiterDecimalCommaDateFormat",
                   {"--delimiter", ";", "--decimal-comma", "--date-format", "%d.%m.%Y"},
                   "Date;Open;High;Low;Close\n02.01.2024;10;12;9;11\n03.01.2024;12,5;14;12;13,5\n"
                   "04.01.2024;11,5;12,5;11;11,5\n05.01.2024;11,5;11,5;11,5;11,5\n",
                   "02.01.2024 03.01.2024 04.01.2024 05.01.2024 "},
        OptionForm{
            "ThousandsColumnsSkipLinesComment",
            {"--thousands=,", "--columns", "time=When,close=Last", "--skip-lines", "1", "--comment", "#"},
            "exported\nWhen,Open,High,Low,Last\n# a "
            "comment\n2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n"
            "2024-01-04,11.5,12.5,11,11.5\n2024-01-05,\"11.5\",11.5,11.5,11.5\n",
            "2024-01-02 2024-01-03 2024-01-04 2024-01-05 "},
        OptionForm{"EpochSeconds",
                   {"--epoch", "s", "--delimiter", "tab"},
                   "time\topen\thigh\tlow\tclose\n1704153600\t10\t12\t9\t11\n1704240000\t12.5\t14\t12\t13.5\n"
                   "1704326400\t11.5\t12.5\t11\t11.5\n1704412800\t11.5\t11.5\t11.5\t11.5\n",
                   "1704153600 1704240000 1704326400 1704412800 "},
        OptionForm{"EpochMicroseconds",
                   {"--epoch", "us"},
                   "time,open,high,low,close\n1704153600000000,10,12,9,11\n1704240000000000,12.5,14,12,13.5\n"
                   "1704326400000000,11.5,12.5,11,11.5\n1704412800000000,11.5,11.5,11.5,11.5\n",
                   "1704153600000000 1704240000000000 1704326400000000 1704412800000000 "},
        OptionForm{"DateFormatOfMonthNamesAndTwoDigitYears",
                   {"--date-format", "%d-%b-%y"},
                   "Date,Open,High,Low,Close\n02-Jan-24,10,12,9,11\n03-Jan-24,12.5,14,12,13.5\n"
                   "04-Jan-24,11.5,12.5,11,11.5\n05-Jan-24,11.5,11.5,11.5,11.5\n",
                   "02-Jan-24 03-Jan-24 04-Jan-24 05-Jan-24 "},
        OptionForm{
            "DateFormatOfATwelveHourClock",
            {"--date-format", "%m/%d/%Y %I:%M %p"},
            "Date,Open,High,Low,Close\n01/02/2024 9:30 AM,10,12,9,11\n01/02/2024 12:00 PM,12.5,14,12,13.5\n"
            "01/02/2024 1:00 PM,11.5,12.5,11,11.5\n01/03/2024 9:30 AM,11.5,11.5,11.5,11.5\n",
            "01/02/2024 9:30 AM 01/02/2024 12:00 PM 01/02/2024 1:00 PM 01/03/2024 9:30 AM "},
        OptionForm{
            "ColumnNamesQuotedCommentOfTwoBytes",
            {"--columns", "time=When,close=\"Close, USD\"", "--comment", "\xC2\xA7", "--decimal-comma"},
            "\xC2\xA7 from the desk\nWhen,Open,High,Low,\"Close, USD\"\n2024-01-02,10,12,9,11\n"
            "2024-01-03,\"12,5\",14,12,\"13,5\"\n2024-01-04,\"11,5\",\"12,5\",11,\"11,5\"\n"
            "2024-01-05,\"11,5\",\"11,5\",\"11,5\",\"11,5\"\n",
            "2024-01-02 2024-01-03 2024-01-04 2024-01-05 "}),
    [](const testing::TestParamInfo<OptionForm>& param) { return std::string(param.param.Name); });

// Dates that read either way wait for the column; a followed input settles them from what it has read
// before it computes them, and says so, or stops with the option that settles them.
TEST(CsvFormTest, DatesThatReadEitherWayAreSettledFromTheColumn) {
    // Day-first, the first three rows are 2, 3 and 4 January; month-first they are 1 February, 1
    // March and 1 April. Both readings rise, so the order of the rows cannot settle it. Only
    // 13/01/2024 can, as there is no month 13.
    const std::string settledLater =
        "Date,Open,High,Low,Close\n02/01/2024,10,12,9,11\n03/01/2024,12.5,14,12,13.5\n"
        "04/01/2024,11.5,12.5,11,11.5\n13/01/2024,11.5,11.5,11.5,11.5\n";
    const ProcessResult batch = Barhost({"-"}, settledLater);
    ASSERT_EQ(batch.Exit, 0) << batch.Err;
    EXPECT_EQ(Column(batch.Out, 0),
              (std::vector<std::string>{"02/01/2024", "03/01/2024", "04/01/2024", "13/01/2024"}));
    EXPECT_EQ(batch.Err,
              "barhost: stdin: dates read day-first: line 5 has a day above 12, which settles the 3 rows "
              "before it\n");
    const ProcessResult follow = Barhost({"--follow", "-"}, settledLater);
    EXPECT_EQ(follow.Out, batch.Out);

    // One row: nothing to settle it by.
    const ProcessResult alone =
        Barhost({"--follow", "-"}, "Date,Open,High,Low,Close\n02/01/2024,10,12,9,11\n");
    // The input ends with the date still open, so the run fails instead of choosing a reading.
    EXPECT_EQ(alone.Exit, 1);
    EXPECT_NE(alone.Err.find(
                  "stdin:2:1: ambiguous date '02/01/2024': day-first or month-first? no date read so far "
                  "has a day above 12, and the times rise either way; give --date-format %d/%m/%Y or "
                  "--date-format %m/%d/%Y"),
              std::string::npos)
        << alone.Err;
}

TEST(CsvFormTest, NewestFirstIsReadOldestFirstAndSaidSo) {
    const std::string newestFirst =
        "Date,Open,High,Low,Close\n2024-01-05,11.5,11.5,11.5,11.5\n2024-01-04,11.5,12.5,11,11.5\n"
        "2024-01-03,12.5,14,12,13.5\n2024-01-02,10,12,9,11\n";
    const ProcessResult run = Barhost({"-"}, newestFirst);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // The values come out oldest first as well, so the output's rows are in the reverse order of
    // the input's.
    EXPECT_EQ(run.Out, "Date,ASI\n" + AsiRows);
    EXPECT_EQ(run.Err, "barhost: stdin: the rows run newest first; read them oldest first\n");
}

TEST(CsvFormTest, SkipInvalidDropsRowsWithBadPricesAndListsThem) {
    const std::string withGaps =
        "Date,Open,High,Low,Close\n"
        "2024-01-02,10,12,9,11\n"
        "2023-12-30,null,null,null,null\n"  // line 3: its time is not checked against the others
        "2024-01-03,12.5,14,12,13.5\n"
        "2024-01-03,N/A,14,12,13.5\n"  // lines 5 and 6
        "2024-01-03,12.5,,12,13.5\n"
        "2024-01-04,11.5,12.5,11,11.5\n"
        "2024-01-05,11.5,11.5,11.5,11.5\n"
        "2024-01-06,nan,1,1,1\n";  // line 9
    const ProcessResult run = Barhost({"--skip-invalid", "-"}, withGaps);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "Date,ASI\n" + AsiRows);
    EXPECT_EQ(run.Err, "barhost: stdin: skipped 4 rows with missing prices: lines 3, 5-6, 9\n");

    // Without the option the first of them stops the run.
    const ProcessResult strict = Barhost({"-"}, withGaps);
    EXPECT_EQ(strict.Exit, 1);
    // Column 12 is where the Open field starts: ten characters of date and a comma come before it.
    EXPECT_NE(strict.Err.find("stdin:3:12: Open: 'null' is not a number (--skip-invalid drops such rows)"),
              std::string::npos)
        << strict.Err;

    // Nothing left is still an error, and says which lines went.
    const ProcessResult none =
        Barhost({"--skip-invalid", "-"}, "Date,Open,High,Low,Close\n2024-01-02,null,1,1,1\n");
    EXPECT_EQ(none.Exit, 1);
    EXPECT_NE(none.Err.find("stdin:3:1: no bars: every row was skipped for missing prices (line 2)"),
              std::string::npos)
        << none.Err;
}

// Written as the input wrote them, so that the values join back to the input; the order check
// compares instants all the same.
TEST(CsvFormTest, TimesOfDayOffsetsAndDateTimePairsAreWrittenAsTheInputWroteThem) {
    // As instants the first three rows are 09:30, 09:31 and 09:32 UTC and rise, although the clock
    // times as written fall from 10:30 to 09:31 to 04:32. The last row gives no offset and is
    // accepted after them.
    const std::string offsets =
        "Datetime,Open,High,Low,Close\n2024-01-02T10:30+01:00,10,12,9,11\n2024-01-02T09:31:00Z,12.5,14,12,13."
        "5\n"
        "2024-01-02 04:32:00-0500,11.5,12.5,11,11.5\n2024-01-02T09:33:00,11.5,11.5,11.5,11.5\n";
    const ProcessResult run = Barhost({"-"}, offsets);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Column(run.Out, 0),
              (std::vector<std::string>{"2024-01-02T10:30+01:00", "2024-01-02T09:31:00Z",
                                        "2024-01-02 04:32:00-0500", "2024-01-02T09:33:00"}));
    // 10:30+01:00 is 09:30 UTC: after it, 09:29 UTC is out of order.
    const ProcessResult late = Barhost({"-"}, "Datetime,Open,High,Low,Close\n2024-01-02T09:00Z,1,1,1,1\n"
                                              "2024-01-02T10:30+01:00,1,1,1,1\n2024-01-02T09:29Z,1,1,1,1\n");
    EXPECT_EQ(late.Exit, 1);
    EXPECT_NE(late.Err.find(
                  "stdin:4:1: time out of order: 2024-01-02T09:29Z is earlier than 2024-01-02T10:30+01:00 "
                  "on line 3; times must rise from row to row (line 2 has 2024-01-02T09:00Z, earlier than "
                  "both: line 3 is out of place)"),
              std::string::npos)
        << late.Err;

    // Neither column rises by itself: the date repeats within each day, and the time falls from
    // 16:00:00 back to 09:30 overnight. Only the two taken together are in order.
    const std::string pair =
        "Date,Time,Open,High,Low,Close\n2024-01-02,09:30,10,12,9,11\n2024-01-02,16:00:00,12.5,14,12,13.5\n"
        "2024-01-03,09:30,11.5,12.5,11,11.5\n2024-01-03,16:00,11.5,11.5,11.5,11.5\n";
    const ProcessResult paired = Barhost({"-"}, pair);
    ASSERT_EQ(paired.Exit, 0) << paired.Err;
    // Both time columns are written, so the value moves to the third column, and the seconds
    // appear only where the input had them.
    EXPECT_EQ(SplitLines(paired.Out).front(), "Date,Time,ASI");
    EXPECT_EQ(Column(paired.Out, 1), (std::vector<std::string>{"09:30", "16:00:00", "09:30", "16:00"}));
}

TEST(CsvFormTest, WithoutATimeColumnOnlyValuesAreWritten) {
    const ProcessResult run = Barhost({"-"}, "open,high,low,close\n10,12,9,11\n12.5,14,12,13.5\n");
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // The header has no empty first column and the rows no leading comma. The two values equal the
    // first two of the four-bar runs above, so later bars do not change the value of an earlier
    // one.
    EXPECT_EQ(run.Out, "ASI\n23.076923076923077\n200.34965034965035\n");
}

}  // namespace
