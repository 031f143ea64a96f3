// The bar decoder as a table of layouts: a text and its options, then the bars it gives (each time
// as it is written back, and the prices), the notes and the dropped lines, or the one error.
#include <reader/CsvReader.h>

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Number(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// "time o h l c; ..." then "| note" for each note and "| skipped LINES"; "!line:col reason" for an error.
std::string Render(const CsvReadResult& read) {
    if (read.Error) {
        return "!" + std::to_string(read.Error->Line) + ":" + std::to_string(read.Error->Column) + " " +
               read.Error->Reason;
    }
    std::string out;
    for (std::size_t i = 0; i < read.Data.Bars.size(); ++i) {
        const BarRecord& bar = read.Data.Bars[i];
        out += i == 0 ? "" : "; ";
        if (read.Data.Layout.HasTime) {
            out += read.Data.Times.Text(i, bar.Time) + " ";
        }
        out += Number(bar.Open) + " " + Number(bar.High) + " " + Number(bar.Low) + " " + Number(bar.Close);
    }
    for (const std::string& note : read.Data.Notes) {
        out += " | " + note;
    }
    if (!read.Data.SkippedLines.empty()) {
        out += " | skipped " + FormatLineRanges(read.Data.SkippedLines);
    }
    return out;
}

struct DecoderCase {
    const char* Name;
    std::string Input;
    std::string Expected;
    std::function<void(CsvReadOptions&)> Options = nullptr;
};

void PrintTo(const DecoderCase& c, std::ostream* out) { *out << c.Name; }

const std::string Ohlc = "Open,High,Low,Close";

const std::vector<DecoderCase>& Cases() {
    static const std::vector<DecoderCase> cases = {
        // Column names.
        {"LastForClose", "Date,Open,High,Low,Last\n2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2"},
        {"SettleForClose", "Date,Open,High,Low,Settle\n2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2"},
        {"PriceOnlyWithoutClose", "Date,Price,Open,High,Low\n2024-01-02,2,1,3,0.5\n", "2024-01-02 1 3 0.5 2"},
        {"CloseBeforePrice", "Date,Price,Open,High,Low,Close\n2024-01-02,9,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2"},
        {"AdjCloseNeverTheClose", "Date,Open,High,Low,Adj Close\n2024-01-02,1,3,0.5,2\n",
         "!1:1 missing column Close in the header (it has: 'Date', 'Open', 'High', 'Low', 'Adj Close'); 'Adj "
         "Close' is not taken for the close (it is adjusted): name the close with --columns close=NAME"},
        {"AdjCloseBesideClose", "Date,Open,High,Low,Close,Adj Close\n2024-01-02,1,3,0.5,2,1.9\n",
         "2024-01-02 1 3 0.5 2"},
        {"Bracketed", "<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>\n20240102,093000,1,3,0.5,2\n",
         "20240102,093000 1 3 0.5 2"},
        {"GmtTime", "Gmt time," + Ohlc + "\n2024-01-02 09:30,1,3,0.5,2\n", "2024-01-02 09:30 1 3 0.5 2"},
        {"DateSlashTime", "Date/Time," + Ohlc + "\n2024-01-02 09:30,1,3,0.5,2\n", "2024-01-02 09:30 1 3 0.5 2"},
        {"ColumnsGiven", "When,O,H,L,C\n2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) { ParseColumnNames("time=when,open=O,high=H,low=L,close=C", o.Columns); }},
        {"ColumnGivenMissing", "Date," + Ohlc + "\n", "!1:1 missing column 'Stamp' (--columns time=) in the header "
                                                      "(it has: 'Date', 'Open', 'High', 'Low', 'Close'); the first "
                                                      "line must name the columns, or --columns names them",
         [](CsvReadOptions& o) { o.Columns.Time = "Stamp"; }},
        {"NoTimeColumnIsSaid", "Day," + Ohlc + "\nMon,1,3,0.5,2\n",
         "1 3 0.5 2 | no time column among 'Day', 'Open', 'High', 'Low', 'Close' (Date, Time, Datetime, Timestamp "
         "and the like; --columns time=NAME names one): the bars are taken in file order and no order check ran"},
        // Separators and numbers.
        {"SemicolonsDecimalComma", "Date;" + std::string("Open;High;Low;Close") + "\n2024-01-02;1,5;3;0,25;2\n",
         "2024-01-02 1.5 3 0.25 2 | fields separated by semicolons (picked from the header; --delimiter sets it)",
         [](CsvReadOptions& o) { o.DecimalComma = true; }},
        {"DecimalCommaWithThousandPoints", "Date;Open;High;Low;Close\n2024-01-02;1.001,5;1.003;1.000,25;1.002\n",
         "2024-01-02 1001.5 1003 1000.25 1002",
         [](CsvReadOptions& o) {
             o.Delimiter = ';';
             o.DecimalComma = true;
             o.Thousands = '.';
         }},
        {"DecimalCommaNotAsked", "Date;Open;High;Low;Close\n2024-01-02;1,5;3;0,25;2\n",
         "!2:12 Open: '1,5' is not a number (decimal commas are read with --decimal-comma)"},
        {"ThousandsMisplaced", "Date,Open,High,Low,Close\n2024-01-02,\"1,00.5\",3,0.25,2\n",
         "!2:12 Open: '1,00.5' is not a number", [](CsvReadOptions& o) { o.Thousands = ','; }},
        {"GivenSeparatorWins", "a;b,Open,High,Low,Close\nx;y,1,3,0.5,2\n", "1 3 0.5 2 | no time column among "
                                                                          "'a;b', 'Open', 'High', 'Low', 'Close' "
                                                                          "(Date, Time, Datetime, Timestamp and the "
                                                                          "like; --columns time=NAME names one): the "
                                                                          "bars are taken in file order and no order "
                                                                          "check ran",
         [](CsvReadOptions& o) { o.Delimiter = ','; }},
        // Lines that are no bars.
        {"SkipLinesAndComments", "Report\n\"quoted\nheading\"\nDate," + Ohlc + "\n# note\n2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) {
             o.SkipLines = 3;
             o.Comment = '#';
         }},
        {"BareSeparatorRowsAreBlank", "Date," + Ohlc + "\n,,,,\n2024-01-02,1,3,0.5,2\n , , ,,\n",
         "2024-01-02 1 3 0.5 2"},
        {"FooterEndsTheData", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\nSource: an exchange\n\n",
         "2024-01-02 1 3 0.5 2 | line 3 ('Source: an exchange') is no bar but a footer: the data end there"},
        {"FooterThenMoreFooter", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\nTotal,,,,\nThe end\n",
         "2024-01-02 1 3 0.5 2 | line 3 ('Total') is no bar but a footer: the data end there"},
        {"RowAfterFooterIsAnError", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\nTotal\n2024-01-03,1,3,0.5,2\n",
         "!4:1 a row after the footer on line 3, which ended the data: a footer belongs after the last bar"},
        {"ShortDataRowIsNoFooter", "Date," + Ohlc + "\n2024-01-02,1,3\n",
         "!2:15 expected 5 fields as in the header, found 3"},
        // Missing and malformed prices.
        {"SkipInvalidDropsMissingOnly", "Date," + Ohlc + "\n2024-01-02,null,3,0.5,2\n2024-01-03,#N/A,3,0.5,2\n"
                                                         "2024-01-04,1,-,0.5,2\n2024-01-05,1,3,NaN,\n2024-01-06,1,3,0.5,2\n",
         "2024-01-06 1 3 0.5 2 | skipped 2-5", [](CsvReadOptions& o) { o.SkipInvalid = true; }},
        {"SkipInvalidKeepsMalformedAnError", "Date," + Ohlc + "\n2024-01-02,null,3,x,2\n",
         "!2:19 Low: 'x' is not a number", [](CsvReadOptions& o) { o.SkipInvalid = true; }},
        {"MinusSignLookAlike", "Date," + Ohlc + "\n2024-01-02,\xE2\x88\x92" "1,3,0.5,2\n",
         "!2:12 Open: '\\u22121' is not a number: it holds U+2212 (minus sign, not the hyphen-minus -)"},
        {"ZeroWidthSpace", "Date," + Ohlc + "\n2024-01-02,1\xE2\x80\x8B,3,0.5,2\n",
         "!2:12 Open: '1\\u200B' is not a number: it holds U+200B (zero-width space)"},
        {"Latin1InAnUnusedColumn", "Name,Date," + Ohlc + "\nCaf\xE9,2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2"},
        {"Latin1InTheDate", "Date," + Ohlc + "\n2024-01-0\xB2,1,3,0.5,2\n",
         "!2:10 invalid UTF-8 (byte 0xB2): the text must be UTF-8"},
        // Times kept as written, checked as instants.
        {"NaiveStaysNaive", "Datetime," + Ohlc + "\n2024-01-02 09:30,1,3,0.5,2\n2024-01-02 09:31,1,3,0.5,2\n",
         "2024-01-02 09:30 1 3 0.5 2; 2024-01-02 09:31 1 3 0.5 2"},
        {"OffsetsKeptAcrossAChange", "Datetime," + Ohlc + "\n2024-03-08T16:00-05:00,1,3,0.5,2\n"
                                                         "2024-03-11T09:30-04:00,1,3,0.5,2\n",
         "2024-03-08T16:00-05:00 1 3 0.5 2; 2024-03-11T09:30-04:00 1 3 0.5 2"},
        {"OffsetForms", "Datetime," + Ohlc + "\n2024-01-02 09:30:00 +0100,1,3,0.5,2\n2024-01-02 09:31:00 UTC,1,3,0.5,2\n",
         "2024-01-02 09:30:00 +0100 1 3 0.5 2; 2024-01-02 09:31:00 UTC 1 3 0.5 2"},
        {"InstantsNotClocksAreOrdered", "Datetime," + Ohlc + "\n2024-01-02T10:00+01:00,1,3,0.5,2\n"
                                                            "2024-01-02T09:30Z,1,3,0.5,2\n2024-01-02T09:45Z,1,3,0.5,2\n",
         // 10:00+01:00 is 09:00 UTC, before 09:30 UTC.
         "2024-01-02T10:00+01:00 1 3 0.5 2; 2024-01-02T09:30Z 1 3 0.5 2; 2024-01-02T09:45Z 1 3 0.5 2"},
        {"TwoFallingThenALaterOne", "Date," + Ohlc + "\n2024-01-03,1,3,0.5,2\n2024-01-02,1,3,0.5,2\n2024-01-04,1,3,0.5,2\n",
         "!4:1 time out of order: 2024-01-04 is later than 2024-01-02 on line 3 and than 2024-01-03 on line 2: line 3 "
         "or line 2 is out of place; times must rise from row to row"},
        {"OneRowOutOfPlace", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n2024-01-09,1,3,0.5,2\n2024-01-04,1,3,0.5,2\n",
         "!4:1 time out of order: 2024-01-04 is earlier than 2024-01-09 on line 3; times must rise from row to row "
         "(line 2 has 2024-01-02, earlier than both: line 3 is out of place)"},
        {"DatePlusTimeOfDayWithOffset", "Date,Time," + Ohlc + "\n2024-01-02,09:30-05:00,1,3,0.5,2\n",
         "2024-01-02,09:30-05:00 1 3 0.5 2"},
        {"UnpaddedUsDates", "Date," + Ohlc + "\n1/2/2024,1,3,0.5,2\n12/13/2024,1,3,0.5,2\n",
         "1/2/2024 1 3 0.5 2; 12/13/2024 1 3 0.5 2", [](CsvReadOptions& o) { o.Times.Order = DateOrder::MonthFirst; }},
        {"DayFirstPickedFromADayAbove12", "Date," + Ohlc + "\n13/01/2024,1,3,0.5,2\n14/01/2024,1,3,0.5,2\n",
         "13/01/2024 1 3 0.5 2; 14/01/2024 1 3 0.5 2"},
        {"AmbiguousDate", "Date," + Ohlc + "\n01/02/2024,1,3,0.5,2\n",
         "!2:1 '01/02/2024' is not a time: ambiguous date: day-first or month-first? give --date-format %d/%m/%Y "
         "or --date-format %m/%d/%Y"},
        {"MixedFormsWrittenAsTheyCame", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n2024/01/03,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2; 2024/01/03 1 3 0.5 2"},
        {"EpochSecondsAndMilliseconds", "Time," + Ohlc + "\n1704153600,1,3,0.5,2\n1704240000000,1,3,0.5,2\n",
         "1704153600 1 3 0.5 2; 1704240000000 1 3 0.5 2"},
        {"EpochOfAnOddSize", "Time," + Ohlc + "\n17041536,1,3,0.5,2\n",
         "!2:1 '17041536' is not a time: month out of range"},
        {"EpochGiven", "Time," + Ohlc + "\n17041536,1,3,0.5,2\n", "17041536 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Times.Epoch = EpochUnit::Seconds; }},
        {"HeaderGivenApart", "2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Header = "Date,Open,High,Low,Close"; }},
        // What the input is.
        {"Utf16", std::string("\xFF\xFE" "D\0", 4), "!1:1 the text is UTF-16: save it as UTF-8"},
        {"Zip", std::string("PK\x03\x04", 4) + "rest", "!1:1 this is a zip archive (a spreadsheet saved as .xlsx "
                                                       "is one too), not CSV text: unpack it, or save the sheet as CSV"},
        {"DamagedGzip", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03garbage", 17),
         "!1:1 the gzip data is damaged: invalid block type"},
    };
    return cases;
}

class DecoderTest : public testing::TestWithParam<DecoderCase> {};

TEST_P(DecoderTest, ReadsTheLayoutAsTheTableSays) {
    const DecoderCase& c = GetParam();
    CsvReadOptions options;
    if (c.Options) {
        c.Options(options);
    }
    EXPECT_EQ(Render(ReadCsvBars(c.Input, options)), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DecoderCase>& param) { return std::string(param.param.Name); });

// The clock the chart names: that of the input's times.
TEST(DecoderTest, TheTimesNameTheirClock) {
    const auto label = [](const std::string& times) {
        std::string text = "Time,Open,High,Low,Close\n";
        for (std::size_t at = 0; at < times.size();) {
            const std::size_t end = times.find(' ', at);
            text += times.substr(at, end - at) + ",1,1,1,1\n";
            at = end == std::string::npos ? times.size() : end + 1;
        }
        const CsvReadResult read = ReadCsvBars(text);
        EXPECT_FALSE(read.Error) << text;
        return read.Data.Times.OffsetLabel();
    };
    EXPECT_EQ(label("2024-01-02T09:30 2024-01-02T09:31"), "");
    EXPECT_EQ(label("2024-01-02T09:30Z 2024-01-02T09:31Z"), "UTC");
    EXPECT_EQ(label("1704187800 1704187860"), "UTC");
    EXPECT_EQ(label("2024-01-02T09:30+05:30 2024-01-02T09:31+05:30"), "UTC+05:30");
    EXPECT_EQ(label("2024-03-08T16:00-05:00 2024-03-11T09:30-04:00"), "UTC-05:00 to -04:00");
}

}  // namespace
