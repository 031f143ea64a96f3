// The bar decoder as a table of layouts: a text and its options, then the bars it gives (each time
// as it is written back, and the prices), the notes and the dropped lines, or the one error.
#include <reader/CsvReader.h>
#include <reader/ReadingOptions.h>

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs a table of small inputs through ReadCsvBars and compares the whole outcome, flattened into
// one line of text, with the line the table expects. Each row becomes a test of its own: it starts
// from default options, lets the row change them, reads the input and renders either the single
// error or the bars with their notes and line lists. Because the full text is compared, an
// unexpected note or skipped line fails a row just as a wrong price does. A separate test at the
// end checks how the times that were read name their UTC offset.
std::string Number(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room and its error code needs no check.
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, so the expected strings can say 0.5 or 1001.5 with no trailing digits. Small values
    // come out with an exponent of at least two digits: 6e-8 is written 6e-08. No terminating zero
    // is written, which is why the string is built up to the returned pointer.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// "time o h l c; ..." then "| note" for each note, "| skipped LINES" and "| suspicious LINES"; "!line:col
// reason" for an error.
std::string Render(const CsvReadResult& read) {
    if (read.Error) {
        // Line and column both count from 1 and point at the field at fault. In
        // "2024-01-02;1,5;3;0,25;2" the date fills columns 1 to 10 and the semicolon column 11, so
        // a bad open on the first row under the header is reported as 2:12.
        return "!" + std::to_string(read.Error->Line) + ":" + std::to_string(read.Error->Column) + " " +
               CommandLineText(read.Error->Reason);
    }
    // A read that succeeds with no bars, notes or listed lines leaves this empty, which still
    // differs from an error, as that starts with an exclamation mark.
    std::string out;
    // The index is needed besides the bar itself, because the text of a time is asked for by the
    // bar's position together with its time value.
    for (std::size_t i = 0; i < read.Data.Bars.size(); ++i) {
        const BarRecord& bar = read.Data.Bars[i];
        // The separator goes in front of each bar but the first, so the text ends with the last
        // price and a note can follow directly.
        out += i == 0 ? "" : "; ";
        // Without a time column a bar is rendered from its open on, as "1 3 0.5 2". The expected
        // text thus shows whether a column was taken for the time: a header that starts with Day
        // gives no time, while Date, Trade Date and open_time do.
        if (read.Data.Layout.HasTime) {
            // The time is shown in the form the input used, not in a uniform one:
            // "2024-01-02T10:00+01:00" keeps its offset and "1704153600" stays a number. A date
            // and a time of day from two columns are joined by a comma, as in "20240102,093000". A
            // difference in the instant alone would therefore not show here; the rows on order
            // cover that through the errors they expect.
            out += read.Data.Times.Text(i, bar.Time) + " ";
        }
        // The prices come in this fixed order whatever the order of the columns. For the header
        // "Date,Price,Open,High,Low" the row "2024-01-02,2,1,3,0.5" renders as "1 3 0.5 2", which
        // proves that Price was used as the close.
        out += Number(bar.Open) + " " + Number(bar.High) + " " + Number(bar.Low) + " " + Number(bar.Close);
    }
    // Notes are rendered in the order in which the reader stored them, and the table depends on
    // that order where two are expected: the note on the picked separator precedes the one on a
    // header that is not UTF-8. A note does not stop the reading. Prices between 5.9e-8 and 6.1e-8
    // lie only 2e-9 apart, below the tolerance of 1e-7, and get one; prices that are all exactly
    // 6e-8 do not.
    for (const CsvReason& note : read.Data.Notes) {
        out += " | " + CommandLineText(note);
    }
    // With SkipInvalid, rows that lack a price are dropped and listed here: null, #N/A, a lone
    // hyphen, NaN and an empty field all count as missing. A malformed price stays an error even
    // on a row that also lacks one. In "2024-01-02,null,3,x,2" the error is at column 19, the x,
    // and not at column 12, the null.
    if (!read.Data.SkippedLines.empty()) {
        // Neighbouring lines are joined into a range, so four dropped rows in a run read "2-5",
        // whereas separate ones are listed as "3, 5".
        out += " | skipped " + FormatLineRanges(read.Data.SkippedLines);
    }
    if (!read.Data.SuspiciousLines.empty()) {
        out += " | suspicious " + FormatLineRanges(read.Data.SuspiciousLines);
    }
    return out;
}

// An aggregate, so a row of the table is a plain braced list in the order of these members. The
// order matters: a new member in the middle would shift the values of the existing rows.
struct DecoderCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores; googletest refuses other names when it registers the tests.
    const char* Name;
    // A std::string rather than a pointer, because some inputs contain zero bytes. Those rows pass
    // an explicit length, since building from a bare literal would stop at the first zero: the
    // damaged gzip input is 17 bytes, a header of ten followed by the seven letters of "garbage".
    std::string Input;
    // The complete text that Render must give, not a fragment to look for. Changing the wording of
    // a message in the reader therefore means changing each row that quotes it.
    std::string Expected;
    // Changes the default options before the read. Rows that need no change leave it out, and it
    // is then empty; calling an empty std::function throws, so the test checks it first.
    std::function<void(CsvReadOptions&)> Options = nullptr;
};

// googletest finds this overload through the type's own namespace, so it has to stay next to the
// struct. Without it a failing row would be described by the raw bytes of the struct, pointers
// included, instead of its name.
void PrintTo(const DecoderCase& c, std::ostream* out) { *out << c.Name; }

const std::string Ohlc = "Open,High,Low,Close";
// The reasons that two layouts share, after "'TEXT' is not a time: ".
const std::string DayNumberOrEpoch =
    "a spreadsheet's day number (days since 1899-12-30), or epoch seconds of 1970: give the column a date "
    "format in the spreadsheet and save it as CSV again, or give --epoch s for seconds";
// Expected for both an abbreviation such as EDT and a name from the zone database. UTC and GMT are
// the names the table does accept, since each stands for one fixed offset; rows for those expect
// bars and not this text.
const std::string ZoneNamesNotRead =
    "time zone names (such as EDT or America/New_York) are not read, for a name does not say which offset a "
    "time had: give each time its UTC offset (09:30-04:00 for 09:30 EDT), or write the times in UTC (09:30Z)";

// The rows are grouped by what they exercise, and their line and column numbers follow from the
// input, so editing an input can move them. Two examples: "2024-01-02,1,5,3,0.25,2" has six fields
// for five names, and its error is at column 23, where the surplus sixth field starts.
// "2024-01-02,1,3" has too few, and its error is at column 15, one past the end of its 14
// characters.
const std::vector<DecoderCase>& Cases() {
    // Built once, on the first call. Several date rows turn on how the whole column reads.
    // Day-first, 11.01.24, 12.01.24 and 01.02.24 are 11 January, 12 January and 1 February, which
    // rise; month-first they are 1 November, 1 December and 2 January of the same year, which rise
    // and then fall, so day-first is taken. A lone 01/02/2024 fits either way and is an error.
    // Years of two digits turn at 69: 12/31/68 is in 2068 and 01/01/69 in 1969, so that pair is
    // out of order.
    static const std::vector<DecoderCase> cases = {
        // Column names.
        {"LastForClose", "Date,Open,High,Low,Last\n2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2"},
        {"SettleForClose", "Date,Open,High,Low,Settle\n2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2"},
        {"PriceOnlyWithoutClose", "Date,Price,Open,High,Low\n2024-01-02,2,1,3,0.5\n", "2024-01-02 1 3 0.5 2"},
        {"CloseBeforePrice", "Date,Price,Open,High,Low,Close\n2024-01-02,9,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2"},
        {"AdjCloseNeverTheClose", "Date,Open,High,Low,Adj Close\n2024-01-02,1,3,0.5,2\n",
         "!1:1 missing column Close in the header (it has: 'Date', 'Open', 'High', 'Low', 'Adj Close'); 'Adj "
         "Close' is not taken for the close (it is adjusted): name the close with --columns close=NAME"},
        {"AdjCloseBesideClose", "Date,Open,High,Low,Close,Adj Close\n2024-01-02,1,3,0.5,2,1.9\n",
         "2024-01-02 1 3 0.5 2"},
        {"Bracketed", "<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>\n20240102,093000,1,3,0.5,2\n",
         "20240102,093000 1 3 0.5 2"},
        {"GmtTime", "Gmt time," + Ohlc + "\n2024-01-02 09:30,1,3,0.5,2\n", "2024-01-02 09:30 1 3 0.5 2"},
        {"DateSlashTime", "Date/Time," + Ohlc + "\n2024-01-02 09:30,1,3,0.5,2\n",
         "2024-01-02 09:30 1 3 0.5 2"},
        {"ColumnsGiven", "When,O,H,L,C\n2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) { ParseColumnNames("time=when,open=O,high=H,low=L,close=C", o.Columns); }},
        {"ColumnGivenMissing", "Date," + Ohlc + "\n",
         "!1:1 no column 'Stamp' in the header (--columns time=Stamp; it has: 'Date', 'Open', 'High', 'Low', "
         "'Close')",
         [](CsvReadOptions& o) { o.Columns.Time = "Stamp"; }},
        {"GivenCloseMissingIsNamedNotTheUsualClose", "Date," + Ohlc + "\n",
         "!1:1 no column 'Nope' in the header (--columns close=Nope; it has: 'Date', 'Open', 'High', 'Low', "
         "'Close')",
         [](CsvReadOptions& o) { ParseColumnNames("close=Nope", o.Columns); }},
        {"GivenColumnAlsoFoundForAnother", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n",
         "!1:1 column 'Open' would be both the open and the close: name each with --columns close=NAME",
         [](CsvReadOptions& o) { ParseColumnNames("close=Open", o.Columns); }},
        {"AdjCloseNamedExplicitly", "Date,Open,High,Low,Adj Close\n2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2", [](CsvReadOptions& o) { ParseColumnNames("close=Adj Close", o.Columns); }},
        {"NameWithACommaQuoted", "Date,Open,High,Low,\"Close, USD\"\n2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) { ParseColumnNames("close=\"Close, USD\"", o.Columns); }},
        {"SettleBeforeLast", "Date,Open,High,Low,Last,Settle\n2024-01-02,1,3,0.5,2.5,2\n",
         "2024-01-02 1 3 0.5 2 | the close is taken from 'Settle', not from 'Last' (--columns close=Last "
         "takes that)"},
        {"Latin1HeaderNamedAndNameable",
         "Datum;Er\xF6"
         "ffnung;Hoch;Tief;Schluss\n2024-01-02;1;3;0,5;2\n",
         "2024-01-02 1 3 0.5 2 | fields separated by semicolons (picked from the header; --delimiter sets "
         "it) | the "
         "header is not UTF-8: 'Er\\xF6ffnung' reads as 'Er\xC3\xB6"
         "ffnung' in Latin-1 or Windows-1252, as a "
         "spreadsheet saves it; the names are read so",
         [](CsvReadOptions& o) {
             // The low is written "0,5" and needs the decimal comma. The delimiter is left to be
             // picked from the header, which is why the expected text also holds the note on
             // semicolons.
             o.DecimalComma = true;
             // The name is given in UTF-8, while the header holds the single byte 0xF6, so the two
             // match only once the header has been read as Latin-1. The literal is split after the
             // escape because a hexadecimal escape takes in every hex digit that follows, and the
             // next letters, "ff", are such digits.
             ParseColumnNames("time=Datum,open=Er\xC3\xB6"
                              "ffnung,high=Hoch,low=Tief,close=Schluss",
                              o.Columns);
         }},
        {"NoTimeColumnIsSaid", "Day," + Ohlc + "\nMon,1,3,0.5,2\n",
         "1 3 0.5 2 | no time column among 'Day', 'Open', 'High', 'Low', 'Close' (Date, Time, Datetime, "
         "Timestamp "
         "and the like; --columns time=NAME names one): the bars are taken in file order and no order check "
         "ran"},
        // Separators and numbers.
        {"SemicolonsDecimalComma",
         "Date;" + std::string("Open;High;Low;Close") + "\n2024-01-02;1,5;3;0,25;2\n",
         "2024-01-02 1.5 3 0.25 2 | fields separated by semicolons (picked from the header; --delimiter sets "
         "it)",
         [](CsvReadOptions& o) { o.DecimalComma = true; }},
        {"DecimalCommaWithThousandPoints",
         "Date;Open;High;Low;Close\n2024-01-02;1.001,5;1.003;1.000,25;1.002\n",
         "2024-01-02 1001.5 1003 1000.25 1002",
         [](CsvReadOptions& o) {
             // A delimiter that is given produces no note, so the expected text ends with the
             // prices, unlike the row above, where the semicolon is picked.
             o.Delimiter = ';';
             // Makes the comma the decimal mark, so that the low "1.000,25" is read as 1000.25
             // once the point is known to group digits.
             o.DecimalComma = true;
             // Without this the points would have no meaning as separators of thousands. With it
             // "1.003" is 1003 and not a price just above one, and "1.001,5" is 1001.5.
             o.Thousands = '.';
         }},
        {"DecimalCommaNotAsked", "Date;Open;High;Low;Close\n2024-01-02;1,5;3;0,25;2\n",
         "!2:12 Open: '1,5' is not a number (read with --decimal-comma)"},
        {"DecimalCommaAndThousandPointsNotAsked",
         "Date;Open;High;Low;Close\n2024-01-02;1.063,4375;3;0,25;2\n",
         "!2:12 Open: '1.063,4375' is not a number (read with --decimal-comma --thousands .)"},
        {"WrongThousandsGivenIsToldTheRightOnes",
         "Date;Open;High;Low;Close\n2024-01-02;1.063,4375;3;0,25;2\n",
         "!2:12 Open: '1.063,4375' is not a number (read with --decimal-comma --thousands .)",
         [](CsvReadOptions& o) { o.Thousands = ','; }},
        {"NoOptionReadsIt", "Date;Open;High;Low;Close\n2024-01-02;1.2.3;3;0,25;2\n",
         "!2:12 Open: '1.2.3' is not a number"},
        {"UnquotedDecimalCommaInACommaFile", "Date,Open,High,Low,Close\n2024-01-02,1,5,3,0.25,2\n",
         "!2:23 expected 5 fields as in the header, found 6 (with --decimal-comma in a file of commas, a "
         "price is "
         "quoted: \"1,5\")",
         [](CsvReadOptions& o) { o.DecimalComma = true; }},
        {"QuotedDecimalCommasInACommaFile", "Date,Open,High,Low,Close\n2024-01-02,\"1,5\",3,\"0,25\",2\n",
         "2024-01-02 1.5 3 0.25 2", [](CsvReadOptions& o) { o.DecimalComma = true; }},
        {"ThousandsMisplaced", "Date,Open,High,Low,Close\n2024-01-02,\"1,00.5\",3,0.25,2\n",
         "!2:12 Open: '1,00.5' is not a number", [](CsvReadOptions& o) { o.Thousands = ','; }},
        {"GivenSeparatorWins", "a;b,Open,High,Low,Close\nx;y,1,3,0.5,2\n",
         "1 3 0.5 2 | no time column among "
         "'a;b', 'Open', 'High', 'Low', 'Close' "
         "(Date, Time, Datetime, Timestamp and the "
         "like; --columns time=NAME names one): the "
         "bars are taken in file order and no order "
         "check ran",
         [](CsvReadOptions& o) { o.Delimiter = ','; }},
        // First lines that are no header, and the option that helps.
        {"NoHeaderLine", "2024-01-02,1,3,0.5,2\n",
         "!1:1 line 1 holds prices, not the names of the columns: give the header line of a file without one "
         "with "
         "--header, such as --header \"Date,Open,High,Low,Close\""},
        {"TitleAboveTheHeader",
         "Prices of the desk\nexported 2024-01-03\n\nDate," + Ohlc + "\n2024-01-02,1,3,0.5,2\n",
         "!1:1 line 1 is no header, but line 4 names the columns: give --skip-lines 3 to read from it"},
        {"TitleAboveAHeaderOfSemicolons", "Prices, daily\nDate;Open;High;Low;Close\n2024-01-02;1;3;0,5;2\n",
         "!1:1 line 1 is no header, but line 2 names the columns: give --skip-lines 1 to read from it"},
        {"CommentsAboveTheHeader", "# prices\n# in USD\nDate," + Ohlc + "\n2024-01-02,1,3,0.5,2\n",
         "!1:1 line 1 is no header, but line 3 names the columns: the lines above it start with #, give "
         "--comment '#'"},
        {"TitleAbovePricesWithoutAHeader", "Prices of the desk\n2024-01-02,1,3,0.5,2,100\n",
         "!1:1 line 1 is no header, and line 2 holds prices: give --skip-lines 1 and the names with "
         "--header, such as "
         "--header \"Date,Open,High,Low,Close,Volume\""},
        {"HeaderOfNamesNotKnown", "Datum;Erster;Hoch;Tief;Schluss\n02.01.2024;1;3;0,5;2\n",
         "!1:1 missing columns Open, High, Low, Close in the header (it has: 'Datum', 'Erster', 'Hoch', "
         "'Tief', "
         "'Schluss'); the header must name the columns, or --columns names them"},
        {"NoHeaderAnywhere", "Prices\nof nothing\n",
         "!1:1 missing columns Open, High, Low, Close in the header (it has: 'Prices'); the header must name "
         "the columns, or --columns names them"},
        {"HeaderGivenWhereTheFileHasOne", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n",
         "!1:1 line 1 is a header line, and --header gives one too: leave out --header",
         [](CsvReadOptions& o) { o.Header = "Date,Open,High,Low,Close"; }},
        {"DelimiterThatMatchesNothing", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n",
         "!1:1 the header line has no semicolon (--delimiter ';'): its fields look separated by commas; "
         "leave "
         "out "
         "--delimiter, or give the one it has",
         [](CsvReadOptions& o) { o.Delimiter = ';'; }},
        {"SkipLinesPastTheEnd", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n",
         "!1:1 --skip-lines 5 skips more lines than the input has: no header is left",
         [](CsvReadOptions& o) { o.SkipLines = 5; }},
        {"SeparatorLine", "sep=|\nDate|" + std::string("Open|High|Low|Close") + "\n2024-01-02|1|3|0.5|2\n",
         "2024-01-02 1 3 0.5 2 | line 1 ('sep=|'), a spreadsheet's line that names the separator, is passed "
         "over: "
         "fields separated by pipes"},
        {"SeparatorLineAgainstTheGivenOne", "sep=;\nDate;Open;High;Low;Close\n",
         "!1:1 line 1 ('sep=;') names the semicolon as the separator, but --delimiter gives the comma: leave "
         "out "
         "--delimiter",
         [](CsvReadOptions& o) { o.Delimiter = ','; }},
        {"HeaderRepeatedBelow",
         "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\ndate,open,high,low,close\n2024-01-03,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2; 2024-01-03 1 3 0.5 2 | line 3 repeats the header (two exports pasted "
         "together?) and "
         "is passed over"},
        {"HeaderRepeatedBetweenOverlappingExports",
         "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n2024-01-03,1,3,0.5,2\nDate," + Ohlc +
             "\n2024-01-03,1,3,0.5,2\n",
         "!5:1 time 2024-01-03 repeats the time of line 3: every bar needs a time of its own (after the "
         "header "
         "repeated on line 4: two exports pasted together that overlap?)"},
        {"HeaderRepeatedInATimelessFile", Ohlc + "\n1,3,0.5,2\nOpen,High,Low,Close\n1,3,0.5,2\n",
         "1 3 0.5 2; 1 3 0.5 2 | no time column among 'Open', 'High', 'Low', 'Close' (Date, Time, Datetime, "
         "Timestamp "
         "and the like; --columns time=NAME names one): the bars are taken in file order and no order check "
         "ran | "
         "line 3 repeats the header (two exports pasted together?) and is passed over"},
        {"CommentOfTwoBytes",
         "\xC2\xA7 from the desk\nDate," + Ohlc + "\n\xC2\xA7 more\n2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2", [](CsvReadOptions& o) { o.Comment = "\xC2\xA7"; }},
        // Bars that look wrong: read as they are, and listed for a warning.
        {"ZeroBarAndOutlierAreSuspicious",
         "Date," + Ohlc +
             "\n2024-01-02,10,12,9,11\n2024-01-03,0,0,0,0\n"
             "2024-01-04,10,12,9,11\n2024-01-05,100,120,90,110\n"
             "2024-01-08,10,12,9,11\n2024-01-09,60,70,55,65\n"
             "2024-01-10,61,70,55,65\n",
         "2024-01-02 10 12 9 11; 2024-01-03 0 0 0 0; 2024-01-04 10 12 9 11; 2024-01-05 100 120 90 110; "
         "2024-01-08 10 "
         "12 9 11; 2024-01-09 60 70 55 65; 2024-01-10 61 70 55 65 | suspicious 3, 5"},
        // Lines that are no bars.
        {"SkipLinesAndComments",
         "Report\n\"quoted\nheading\"\nDate," + Ohlc + "\n# note\n2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) {
             o.SkipLines = 3;
             // The comment in this input stands below the header, between it and the first bar, so
             // the mark has to work among the rows as well as above the header. It may be longer
             // than one byte, as the row with the section sign shows.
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
        {"SkipInvalidDropsMissingOnly",
         "Date," + Ohlc +
             "\n2024-01-02,null,3,0.5,2\n2024-01-03,#N/A,3,0.5,2\n"
             "2024-01-04,1,-,0.5,2\n2024-01-05,1,3,NaN,\n2024-01-06,1,3,0.5,2\n",
         "2024-01-06 1 3 0.5 2 | skipped 2-5", [](CsvReadOptions& o) { o.SkipInvalid = true; }},
        {"SkipInvalidKeepsMalformedAnError", "Date," + Ohlc + "\n2024-01-02,null,3,x,2\n",
         "!2:19 Low: 'x' is not a number", [](CsvReadOptions& o) { o.SkipInvalid = true; }},
        {"MinusSignLookAlike",
         "Date," + Ohlc +
             "\n2024-01-02,\xE2\x88\x92"
             "1,3,0.5,2\n",
         "!2:12 Open: '\\u22121' is not a number: it holds U+2212 (minus sign, not the hyphen-minus -)"},
        {"ZeroWidthSpace", "Date," + Ohlc + "\n2024-01-02,1\xE2\x80\x8B,3,0.5,2\n",
         "!2:12 Open: '1\\u200B' is not a number: it holds U+200B (zero-width space)"},
        {"Latin1InAnUnusedColumn", "Name,Date," + Ohlc + "\nCaf\xE9,2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2"},
        {"Latin1InTheDate", "Date," + Ohlc + "\n2024-01-0\xB2,1,3,0.5,2\n",
         "!2:10 invalid UTF-8 (byte 0xB2): the text must be UTF-8"},
        // Times kept as written, checked as instants.
        {"NaiveStaysNaive", "Datetime," + Ohlc + "\n2024-01-02 09:30,1,3,0.5,2\n2024-01-02 09:31,1,3,0.5,2\n",
         "2024-01-02 09:30 1 3 0.5 2; 2024-01-02 09:31 1 3 0.5 2"},
        {"OffsetsKeptAcrossAChange",
         "Datetime," + Ohlc +
             "\n2024-03-08T16:00-05:00,1,3,0.5,2\n"
             "2024-03-11T09:30-04:00,1,3,0.5,2\n",
         "2024-03-08T16:00-05:00 1 3 0.5 2; 2024-03-11T09:30-04:00 1 3 0.5 2"},
        {"OffsetForms",
         "Datetime," + Ohlc + "\n2024-01-02 09:30:00 +0100,1,3,0.5,2\n2024-01-02 09:31:00 UTC,1,3,0.5,2\n",
         "2024-01-02 09:30:00 +0100 1 3 0.5 2; 2024-01-02 09:31:00 UTC 1 3 0.5 2"},
        {"InstantsNotClocksAreOrdered",
         "Datetime," + Ohlc +
             "\n2024-01-02T10:00+01:00,1,3,0.5,2\n"
             "2024-01-02T09:30Z,1,3,0.5,2\n2024-01-02T09:45Z,1,3,0.5,2\n",
         // 10:00+01:00 is 09:00 UTC, before 09:30 UTC.
         "2024-01-02T10:00+01:00 1 3 0.5 2; 2024-01-02T09:30Z 1 3 0.5 2; 2024-01-02T09:45Z 1 3 0.5 2"},
        {"TwoFallingThenALaterOne",
         "Date," + Ohlc + "\n2024-01-03,1,3,0.5,2\n2024-01-02,1,3,0.5,2\n2024-01-04,1,3,0.5,2\n",
         "!4:1 time out of order: 2024-01-04 is later than 2024-01-02 on line 3 and than 2024-01-03 on line "
         "2: line 3 "
         "or line 2 is out of place; times must rise from row to row"},
        {"OneRowOutOfPlace",
         "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n2024-01-09,1,3,0.5,2\n2024-01-04,1,3,0.5,2\n",
         "!4:1 time out of order: 2024-01-04 is earlier than 2024-01-09 on line 3; times must rise from row "
         "to row "
         "(line 2 has 2024-01-02, earlier than both: line 3 is out of place)"},
        {"DatePlusTimeOfDayWithOffset", "Date,Time," + Ohlc + "\n2024-01-02,09:30-05:00,1,3,0.5,2\n",
         "2024-01-02,09:30-05:00 1 3 0.5 2"},
        {"UnpaddedUsDates", "Date," + Ohlc + "\n1/2/2024,1,3,0.5,2\n12/13/2024,1,3,0.5,2\n",
         "1/2/2024 1 3 0.5 2; 12/13/2024 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Times.Order = DateOrder::MonthFirst; }},
        {"DayFirstPickedFromADayAbove12", "Date," + Ohlc + "\n13/01/2024,1,3,0.5,2\n14/01/2024,1,3,0.5,2\n",
         "13/01/2024 1 3 0.5 2; 14/01/2024 1 3 0.5 2"},
        {"AmbiguousDate", "Date," + Ohlc + "\n01/02/2024,1,3,0.5,2\n",
         "!2:1 ambiguous date '01/02/2024': day-first or month-first? no date in the column has a day above "
         "12, and "
         "the times rise either way; give --date-format %d/%m/%Y or --date-format %m/%d/%Y"},
        {"AmbiguousDatesSettledByALaterRow",
         "Date," + Ohlc +
             "\n01/02/2024,1,3,0.5,2\n01/03/2024,1,3,0.5,2\n"
             "13/03/2024,1,3,0.5,2\n",
         "01/02/2024 1 3 0.5 2; 01/03/2024 1 3 0.5 2; 13/03/2024 1 3 0.5 2 | dates read day-first: line 4 "
         "has a day "
         "above 12, which settles the 2 rows before it"},
        {"AmbiguousDatesSettledByAMonthName",
         "Date," + Ohlc + "\n01/02/2024,1,3,0.5,2\n03-Feb-2024,1,3,0.5,2\n",
         "01/02/2024 1 3 0.5 2; 03-Feb-2024 1 3 0.5 2 | dates read day-first: line 3 names its month, which "
         "settles "
         "the 1 row before it"},
        {"AmbiguousDatesSettledByTheirOrder",
         "Date," + Ohlc +
             "\n11.01.24,1,3,0.5,2\n12.01.24,1,3,0.5,2\n"
             "01.02.24,1,3,0.5,2\n",
         "11.01.24 1 3 0.5 2; 12.01.24 1 3 0.5 2; 01.02.24 1 3 0.5 2 | dates read day-first: only so do the "
         "times of "
         "the column run in one order (no date has a day above 12; --date-format sets it)"},
        {"AmbiguousDatesOfATwoDigitYear", "Date," + Ohlc + "\n01-02-24,1,3,0.5,2\n",
         "!2:1 ambiguous date '01-02-24': day-first or month-first? no date in the column has a day above "
         "12, and "
         "the times rise either way; give --date-format %d-%m-%y or --date-format %m-%d-%y"},
        {"MixedFormsWrittenAsTheyCame", "Date," + Ohlc + "\n2024-01-02,1,3,0.5,2\n2024/01/03,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2; 2024/01/03 1 3 0.5 2"},
        {"EpochSecondsAndMilliseconds", "Time," + Ohlc + "\n1704153600,1,3,0.5,2\n1704240000000,1,3,0.5,2\n",
         "1704153600 1 3 0.5 2; 1704240000000 1 3 0.5 2"},
        {"EpochOfAnOddSize", "Time," + Ohlc + "\n17041536,1,3,0.5,2\n",
         "!2:1 '17041536' is not a time: not a date YYYYMMDD (its month or day is out of range); epoch "
         "seconds "
         "of 1970 to 1973 have 8 digits too: --epoch s reads them"},
        {"NumberTooLongForATime", "Time," + Ohlc + "\n12345678901234567890,1,3,0.5,2\n",
         "!2:1 '12345678901234567890' is not a time: a number too long for a time (an epoch time in "
         "nanoseconds has "
         "19 digits)"},
        {"EpochGiven", "Time," + Ohlc + "\n17041536,1,3,0.5,2\n", "17041536 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Times.Epoch = EpochUnit::Seconds; }},
        // Time formats of spreadsheets, other exports and crypto feeds.
        {"TwoSpacesBeforeTheTime",
         "Datetime," + Ohlc + "\n2024-03-01  09:30,1,3,0.5,2\n2024-03-01  09:31,1,3,0.5,2\n",
         "2024-03-01  09:30 1 3 0.5 2; 2024-03-01  09:31 1 3 0.5 2"},
        {"TwelveHourClock",
         "Datetime," + Ohlc +
             "\n2024-03-01 11:59:00 AM,1,3,0.5,2\n2024-03-01 12:00:00 PM,1,3,0.5,2\n"
             "2024-03-01 1:05 pm,1,3,0.5,2\n2024-03-02 12:00AM,1,3,0.5,2\n",
         "2024-03-01 11:59:00 AM 1 3 0.5 2; 2024-03-01 12:00:00 PM 1 3 0.5 2; 2024-03-01 1:05 pm 1 3 0.5 2; "
         "2024-03-02 12:00AM 1 3 0.5 2"},
        {"TwelveHourClockInATimeColumn",
         "Date,Time," + Ohlc + "\n2024-03-01,9:30 AM,1,3,0.5,2\n2024-03-01,4:00 PM,1,3,0.5,2\n",
         "2024-03-01,9:30 AM 1 3 0.5 2; 2024-03-01,4:00 PM 1 3 0.5 2"},
        {"ThirteenOClockPm", "Datetime," + Ohlc + "\n2024-03-01 13:00 PM,1,3,0.5,2\n",
         "!2:1 '2024-03-01 13:00 PM' is not a time: hour out of range for a 12-hour clock (1 to 12 before AM "
         "or PM)"},
        {"TwoDigitYearsAcrossTheCentury", "Date," + Ohlc + "\n12/31/99,1,3,0.5,2\n01/13/00,1,3,0.5,2\n",
         "12/31/99 1 3 0.5 2; 01/13/00 1 3 0.5 2"},
        {"TwoDigitYearFirstAsTheFormatSays", "Date," + Ohlc + "\n24/03/01,1,3,0.5,2\n24/03/04,1,3,0.5,2\n",
         "24/03/01 1 3 0.5 2; 24/03/04 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Times.Order = DateOrder::YearFirst; }},
        {"MonthNamesDayFirst",
         "Date," + Ohlc + "\n27-Sep-2000,1,3,0.5,2\n28-SEP-00,1,3,0.5,2\n2 Oct 2000,1,3,0.5,2\n",
         "27-Sep-2000 1 3 0.5 2; 28-SEP-00 1 3 0.5 2; 2 Oct 2000 1 3 0.5 2"},
        {"MonthNamesMonthFirst",
         "Date," + Ohlc +
             "\n\"Sep 27, 2000\",1,3,0.5,2\n\"September 28, 2000\",1,3,0.5,2\n"
             "Sep-29-2000,1,3,0.5,2\n",
         "Sep 27, 2000 1 3 0.5 2; September 28, 2000 1 3 0.5 2; Sep-29-2000 1 3 0.5 2"},
        {"MonthNameOfMixedCaseIsNoMonth", "Date," + Ohlc + "\n27-SEp-2000,1,3,0.5,2\n",
         "!2:1 '27-SEp-2000' is not a time: expected a date such as 2024-03-01, 03/01/2024 or 01-Mar-2024, "
         "or a "
         "date-time such as 2024-03-01 09:30:00 (barhost --help lists the forms it reads)"},
        {"CompactClockTakesNoMeridiem", "Date,Time," + Ohlc + "\n2024-01-02,093000 PM,1,3,0.5,2\n",
         "!2:12 '093000 PM' is not a time of day: unexpected text after the time of day"},
        {"MonthNameYearFirstWithAClock", "Date," + Ohlc + "\n2000-Sep-27 09:30,1,3,0.5,2\n",
         "2000-Sep-27 09:30 1 3 0.5 2"},
        {"EpochMicrosecondsAndNanoseconds",
         "Time," + Ohlc + "\n1704153600000000,1,3,0.5,2\n1704240000000000000,1,3,0.5,2\n",
         "1704153600000000 1 3 0.5 2; 1704240000000000000 1 3 0.5 2"},
        {"EpochSecondsWithAFraction",
         "Time," + Ohlc + "\n1704153600.000,1,3,0.5,2\n1704240000.000,1,3,0.5,2\n",
         "1704153600.000 1 3 0.5 2; 1704240000.000 1 3 0.5 2"},
        {"EpochFractionOfASecond", "Time," + Ohlc + "\n1704153600.25,1,3,0.5,2\n",
         "!2:1 '1704153600.25' is not a time: fractions of a second are not supported (times are whole "
         "seconds)"},
        {"SpreadsheetDayNumber", "Date," + Ohlc + "\n36796,1,3,0.5,2\n",
         "!2:1 '36796' is not a time: " + DayNumberOrEpoch},
        {"HeaderGivenApart", "2024-01-02,1,3,0.5,2\n", "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Header = "Date,Open,High,Low,Close"; }},
        // Names of the time column, zone names, month names, years and epochs as exports write them.
        {"TradeDateIsTheTime", "Symbol,Trade Date," + Ohlc + "\nX,2024-01-02,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2"},
        {"DatumAndZeitAreTheDateAndTime", "Datum;Zeit;Open;High;Low;Close\n13.01.2024;09:30;1;3;0.5;2\n",
         "13.01.2024,09:30 1 3 0.5 2 | fields separated by semicolons (picked from the header; --delimiter "
         "sets "
         "it)"},
        {"OpenTimeIsTheTime",
         "open_time,open,high,low,close,close_time\n1704187800000,1,3,0.5,2,1704187859999\n",
         "1704187800000 1 3 0.5 2"},
        {"GmtReadAsUtcIs",
         "Datetime," + Ohlc + "\n2024-01-02 09:30 GMT,1,3,0.5,2\n2024-01-02 09:31 GMT,1,3,0.5,2\n",
         "2024-01-02 09:30 GMT 1 3 0.5 2; 2024-01-02 09:31 GMT 1 3 0.5 2"},
        {"ZoneAbbreviationIsNotRead", "Datetime," + Ohlc + "\n2024-01-02 09:30 EDT,1,3,0.5,2\n",
         "!2:1 '2024-01-02 09:30 EDT' is not a time: " + ZoneNamesNotRead},
        {"ZoneOfTheDatabaseIsNotRead", "Datetime," + Ohlc + "\n2024-01-02T09:30 America/New_York,1,3,0.5,2\n",
         "!2:1 '2024-01-02T09:30 America/New_York' is not a time: " + ZoneNamesNotRead},
        {"SeptIsSeptember",
         "Date," + Ohlc +
             "\n29 Aug 2024,1,3,0.5,2\n27 Sept 2024,1,3,0.5,2\n1 Oct 2024,1,3,0.5,2\n"
             "30-SEPT-2025,1,3,0.5,2\n",
         "29 Aug 2024 1 3 0.5 2; 27 Sept 2024 1 3 0.5 2; 1 Oct 2024 1 3 0.5 2; 30-SEPT-2025 1 3 0.5 2"},
        {"TwoDigitYearsAcrossThePivot",
         "Date," + Ohlc + "\n12/30/68,1,3,0.5,2\n12/31/68,1,3,0.5,2\n01/01/69,1,3,0.5,2\n",
         "!4:1 time out of order: 01/01/69 is earlier than 12/31/68 on line 3; times must rise from row to "
         "row (a "
         "year of two digits is read as 1969 to 2068, as POSIX reads %y: 69 is 1969, 68 is 2068; write the "
         "years "
         "with four digits)"},
        {"EpochSecondsOf1970AreNoSpreadsheetDay", "Time," + Ohlc + "\n86400,1,3,0.5,2\n",
         "!2:1 '86400' is not a time: " + DayNumberOrEpoch},
        {"EpochSecondsOf1970Given", "Time," + Ohlc + "\n-86400,1,3,0.5,2\n0,1,3,0.5,2\n86400,1,3,0.5,2\n",
         "-86400 1 3 0.5 2; 0 1 3 0.5 2; 86400 1 3 0.5 2",
         [](CsvReadOptions& o) { o.Times.Epoch = EpochUnit::Seconds; }},
        {"EpochSecondsBefore1970", "Time," + Ohlc + "\n-86400,1,3,0.5,2\n",
         "!2:1 '-86400' is not a time: a negative number: epoch seconds before 1970? give --epoch s, ms, us "
         "or "
         "ns"},
        // Headers as exports write them.
        {"ByteOrderMarkBeforeARepeatedHeader",
         "\xEF\xBB\xBF"
         "Date," +
             Ohlc +
             "\n2024-01-02,1,3,0.5,2\n\xEF\xBB\xBF"
             "Date," +
             Ohlc + "\n2024-01-03,1,3,0.5,2\n",
         "2024-01-02 1 3 0.5 2; 2024-01-03 1 3 0.5 2 | line 3 repeats the header (two exports pasted "
         "together?) "
         "and is passed over"},
        {"DecomposedHeaderAgainstComposedColumns",
         "Datum;Ero\xCC\x88"
         "ffnung;Ho\xCC\x88"
         "chst;Tief;Schluss\n2024-01-02;1;3;0,5;2\n",
         "2024-01-02 1 3 0.5 2",
         [](CsvReadOptions& o) {
             // Set explicitly so that no note on a picked separator appears and the expected text
             // is just the bar.
             o.Delimiter = ';';
             // Needed for the low, "0,5". With semicolons between the fields, the comma is free to
             // be the decimal mark and the price needs no quotes.
             o.DecimalComma = true;
             // The header spells its umlauts as a plain letter followed by the combining mark
             // U+0308, while these names use the single composed character. The bytes differ, so
             // the columns are found only if both spellings count as the same name. The literals
             // are again split after the escapes, as "f" and "c" are hex digits.
             ParseColumnNames("open=Er\xC3\xB6"
                              "ffnung,high=H\xC3\xB6"
                              "chst,low=Tief,close=Schluss",
                              o.Columns);
         }},
        // Prices a comparison with a tolerance of 1e-7 sees as one.
        {"PricesThatNeverMove",
         "Date," + Ohlc + "\n2024-01-02,6e-8,6.1e-8,5.9e-8,6e-8\n2024-01-03,6e-8,6.05e-8,5.95e-8,6.02e-8\n",
         "2024-01-02 6e-08 6.1e-08 5.9e-08 6e-08; 2024-01-03 6e-08 6.05e-08 5.95e-08 6.02e-08 | every price "
         "lies "
         "between 5.9e-08 and 6.1e-08, less than 1e-7 apart: an indicator that compares prices with a "
         "tolerance "
         "of 1e-7, as the ASI does, sees no bar move (the ASI is 0 on every bar); give the prices in a "
         "smaller "
         "unit, multiplied by a power of ten"},
        {"PricesThatNeverChangeAreNoNews", "Date," + Ohlc + "\n2024-01-02,6e-8,6e-8,6e-8,6e-8\n",
         "2024-01-02 6e-08 6e-08 6e-08 6e-08"},
        {"DecimalCommaOnAFileOfPoints", "Date," + Ohlc + "\n2024-01-02,\"1,234.5\",3,0.25,2\n",
         "!2:12 Open: '1,234.5' is not a number (read with --thousands , and without --decimal-comma)",
         [](CsvReadOptions& o) { o.DecimalComma = true; }},
        // What the input is.
        {"Utf16",
         std::string("\xFF\xFE"
                     "D\0",
                     4),
         "!1:1 the text is UTF-16: save it as UTF-8"},
        {"Utf32", std::string("\xFF\xFE\0\0D\0\0\0", 8), "!1:1 the text is UTF-32: save it as UTF-8"},
        {"Utf32BigEndian", std::string("\0\0\xFE\xFF\0\0\0D", 8),
         "!1:1 the text is UTF-32: save it as UTF-8"},
        {"Zip", std::string("PK\x03\x04", 4) + "rest",
         "!1:1 this is a zip archive (a spreadsheet saved as .xlsx "
         "is one too), not CSV text: unpack it, or save the sheet as CSV"},
        {"DamagedGzip", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03garbage", 17),
         "!1:1 the gzip data is damaged: invalid block type"},
    };
    // The reference stays valid for the rest of the run, since the table is a static local that is
    // never changed after it is built.
    return cases;
}

// Needs no state of its own; the base class supplies GetParam. Its tests are registered under
// "Table/DecoderTest", so the plain test further down that uses the bare name belongs to a
// separate suite without a parameter.
class DecoderTest : public testing::TestWithParam<DecoderCase> {};

TEST_P(DecoderTest, ReadsTheLayoutAsTheTableSays) {
    const DecoderCase& c = GetParam();
    // Fresh for every row, so an option set by one row cannot leak into the next and the rows may
    // run in any order or alone.
    CsvReadOptions options;
    // Options are applied before the read, because they decide how the header itself is split and
    // matched.
    if (c.Options) {
        c.Options(options);
    }
    // One comparison covers the prices, the times, the notes and the line lists, and on failure
    // prints both texts in full. Reading does not throw for bad input in these rows; errors come
    // back in the result and are rendered like any other outcome.
    EXPECT_EQ(Render(ReadCsvBars(c.Input, options)), c.Expected);
}

// Creates one test per row, with names such as
// Table/DecoderTest.ReadsTheLayoutAsTheTableSays/LastForClose, so a single layout can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Table, DecoderTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DecoderCase>& param) {
                             // Without this function the tests would be numbered by position, and
                             // a row inserted in the middle would rename all those after it.
                             return std::string(param.param.Name);
                         });

// The clock the chart names: that of the input's times.
TEST(DecoderTest, TheTimesNameTheirClock) {
    // Takes the times separated by single blanks and makes a file with one row for each. A time
    // must therefore hold no blank itself, which is why the calls use the form with a T. The times
    // should also rise, as the reader checks their order.
    const auto label = [](const std::string& times) {
        std::string text = "Time,Open,High,Low,Close\n";
        // The loop has no step of its own; the body moves the position past each blank.
        for (std::size_t at = 0; at < times.size();) {
            const std::size_t end = times.find(' ', at);
            // For the last time no blank is found, and the difference is then a huge unsigned
            // number, which substr cuts down to the rest of the string. With two times of 16
            // characters, the first call takes positions 0 to 15 and the second starts at 17.
            text += times.substr(at, end - at) + ",1,1,1,1\n";
            // The end has to be handled apart: npos + 1 wraps round to 0, and the loop would start
            // again from the first time without ever finishing.
            at = end == std::string::npos ? times.size() : end + 1;
        }
        const CsvReadResult read = ReadCsvBars(text);
        // EXPECT rather than ASSERT, since ASSERT leaves with a bare return, which does not
        // compile in a lambda that returns a value.
        EXPECT_FALSE(read.Error) << text;
        return read.Data.Times.OffsetLabel();
    };
    // Times without an offset name no clock, so the label is empty rather than a guess at UTC.
    EXPECT_EQ(label("2024-01-02T09:30 2024-01-02T09:31"), "");
    EXPECT_EQ(label("2024-01-02T09:30Z 2024-01-02T09:31Z"), "UTC");
    // GMT gives the same label as Z: the label states the offset, not the name the input used.
    EXPECT_EQ(label("2024-01-02T09:30GMT 2024-01-02T09:31GMT"), "UTC");
    // Epoch times count from an instant in UTC, so they have a clock although nothing in the text
    // names one. 1704187800 is 09:30 UTC on 2 January 2024, and the second time is a minute later.
    EXPECT_EQ(label("1704187800 1704187860"), "UTC");
    EXPECT_EQ(label("2024-01-02T09:30+05:30 2024-01-02T09:31+05:30"), "UTC+05:30");
    // Offsets that change within the file, as over a switch to summer time, are given as a span,
    // with UTC written once. The times still rise as instants: the first is 21:00 UTC on 8 March,
    // the second 13:30 UTC on 11 March.
    EXPECT_EQ(label("2024-03-08T16:00-05:00 2024-03-11T09:30-04:00"), "UTC-05:00 to -04:00");
}

}  // namespace
