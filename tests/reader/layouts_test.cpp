// Real layouts, each a small file of our own in layouts/, read with the option a user would give
// (or none, where the reader picks the form): the bars equal, bit for bit, those of the same bars
// written as plain ISO CSV, and every time is written back as the input wrote it.
#include <reader/CsvReader.h>
#include <reader/CsvTokenizer.h>
#include <reader/ReadingOptions.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One parameterised test is driven by a table of Layout rows. For a row it loads the input and its
// plain counterpart, reads both with ReadCsvBars and compares the bars. It then splits the input's
// text a second time with a bare CsvTokenizer to collect the times as written, and last compares
// the notes. That second pass leans on the first: it takes the delimiter and the newest-first flag
// the reader reported, and the same options. Files are loaded in binary mode, so line ends and
// compressed bytes reach the reader unchanged.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(READER_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that can't be opened leaves the stream failed and is named here. The check is not a
    // fatal one because ASSERT_ macros need a function returning void, so the caller goes on with
    // an empty text.
    EXPECT_TRUE(in) << name;
    return text.str();
}

// One row of the table. The rows are filled by position, so a member added or moved here shifts
// the meaning of their initialisers.
struct Layout {
    const char* File;
    const char* Plain;                             // the same bars as plain ISO CSV
    std::function<void(CsvReadOptions&)> Options;  // what a user gives for it
    // Zero-based indexes into the fields of a data row, for example {2, 3} for a date in the third
    // field and a time in the fourth.
    std::vector<std::size_t> TimeFields;           // where the times are: one field, or a date and a time
    // InputTimes splits text itself and unpacks nothing, so a compressed input needs a readable
    // file with the same rows.
    const char* TextFile = nullptr;                // the text the times are in, when File is compressed
    // All notes joined, each ended by a line break; empty means that the reader must give none.
    std::string Note;                              // a note the reader gives, if any
};

// GoogleTest finds this by its name and the argument's type, and prints the file name for a
// parameter instead of its raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.File; }

// The written times of the input's data rows, in file order.
std::vector<std::string> InputTimes(const std::string& text, const CsvReadOptions& read, const Layout& layout,
                                    char delimiter) {
    CsvTokenizerOptions options;
    options.Delimiter = delimiter;
    options.SkipLines = read.SkipLines;
    options.Comment = read.Comment;
    CsvTokenizer tokenizer(options);
    tokenizer.Push(text);
    tokenizer.Finish();
    std::vector<std::string> times;
    std::size_t columns = 0;
    std::string header;
    // The loop ends at the first status other than Record, whatever it is. A list cut short that
    // way shows up in the caller's comparison of sizes.
    while (tokenizer.Next() == CsvTokenizer::Status::Record) {
        const auto fields = tokenizer.Fields();
        // This must come before the header is learnt. Split at semicolons, "sep=;" gives two
        // fields, so columns would become 2 and wider data rows would all be dropped.
        if (fields[0].Text.starts_with("sep=")) {
            continue;  // a spreadsheet's line that names the separator
        }
        // The first record to get here counts as the header, so title lines must already be gone
        // through SkipLines. Later records are dropped if their field count differs, their first
        // field is empty or it repeats the header's first field.
        if (columns == 0 || fields.size() != columns || fields[0].Text.empty() || fields[0].Text == header) {
            // Both values are set from the header and then kept, so a dropped row can't change
            // what later rows are measured against.
            columns = columns == 0 ? fields.size() : columns;
            header = header.empty() ? std::string(fields[0].Text) : header;
            continue;  // the header (also where it comes again), blank rows, the footer
        }
        std::string time(fields[layout.TimeFields[0]].Text);
        if (layout.TimeFields.size() == 2) {
            // The comma is put in whatever the file's delimiter is, since the test compares this
            // with the single string that Times.Text gives for a bar.
            time += "," + std::string(fields[layout.TimeFields[1]].Text);
        }
        times.push_back(time);
    }
    return times;
}

// Comparing the prices by their bytes is stricter than ==: 0.0 and -0.0 differ, while two NaNs
// with the same bits match. Just these five members are compared, so a difference elsewhere in
// BarRecord would go unnoticed.
bool SameBits(const BarRecord& a, const BarRecord& b) {
    return std::memcmp(&a.Open, &b.Open, sizeof(double)) == 0 &&
           std::memcmp(&a.High, &b.High, sizeof(double)) == 0 &&
           std::memcmp(&a.Low, &b.Low, sizeof(double)) == 0 &&
           std::memcmp(&a.Close, &b.Close, sizeof(double)) == 0 && a.Time == b.Time;
}

class LayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, SameBarsAsThePlainFileAndTheTimesAsWritten) {
    const Layout& layout = GetParam();
    CsvReadOptions options;
    // A row with nullptr here holds an empty std::function, and calling that would throw; such a
    // row is read with the default options.
    if (layout.Options) {
        layout.Options(options);
    }
    const CsvReadResult read = ReadCsvBars(Fixture(layout.File), options);
    // The message, and with it the dereference of Error, is evaluated only when the assertion
    // fails, that is, when there is an error.
    ASSERT_FALSE(read.Error) << FormatCsvError(layout.File, *read.Error);
    // The plain file is read with default options, so it must be a form that needs none.
    const CsvReadResult plain = ReadCsvBars(Fixture(layout.Plain));
    ASSERT_FALSE(plain.Error);
    // Fatal, because the loop below indexes both vectors by the plain file's size.
    ASSERT_EQ(read.Data.Bars.size(), plain.Data.Bars.size());
    for (std::size_t i = 0; i < plain.Data.Bars.size(); ++i) {
        EXPECT_TRUE(SameBits(read.Data.Bars[i], plain.Data.Bars[i])) << "bar " << i;
    }

    std::vector<std::string> times = InputTimes(Fixture(layout.TextFile ? layout.TextFile : layout.File),
                                                options, layout, read.Data.Layout.Delimiter);
    // InputTimes keeps file order, while the bars of a newest-first input are expected oldest
    // first like the plain file's. Reversing puts time i beside bar i again.
    if (read.Data.WasNewestFirst) {
        std::reverse(times.begin(), times.end());
    }
    ASSERT_EQ(times.size(), read.Data.Bars.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The parsed time goes back in with the bar's index, and the text that comes out must
        // match the input character for character.
        EXPECT_EQ(read.Data.Times.Text(i, read.Data.Bars[i].Time), times[i]) << "bar " << i;
    }
    std::string notes;
    for (const CsvReason& note : read.Data.Notes) {
        notes += CommandLineText(note) + "\n";
    }
    // Comparing one joined string checks the number, order and wording of the notes together, so
    // an unexpected note fails a row too.
    EXPECT_EQ(notes, layout.Note);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutTest,
    testing::Values(
        Layout{"semicolon-decimal-comma.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) {
                   // Settings a row makes here also reach InputTimes, but it uses only SkipLines
                   // and Comment; decimal commas and date order matter to the reader alone.
                   o.DecimalComma = true;
                   o.Times.Order = DateOrder::DayFirst;
               },
               {0},
               nullptr,
               "fields separated by semicolons (picked from the header; --delimiter sets it)\n"},
        Layout{"tab-separated.tsv",
               "plain-daily.csv",
               nullptr,
               {0},
               nullptr,
               "fields separated by tabs (picked from the header; --delimiter sets it)\n"},
        Layout{"bracketed-compact.txt", "plain-daily.csv", nullptr, {2, 3}, nullptr, ""},
        Layout{"us-dates-newest-first.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) { o.Times.Order = DateOrder::MonthFirst; },
               {0},
               nullptr,
               ""},
        Layout{"gmt-time-milliseconds.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) { o.Times.Order = DateOrder::DayFirst; },
               {0},
               nullptr,
               ""},
        Layout{"epoch-milliseconds.csv", "plain-daily.csv", nullptr, {0}, nullptr, ""},
        Layout{"epoch-seconds.csv", "plain-daily.csv", nullptr, {0}, nullptr, ""},
        Layout{"offset-times.csv", "plain-intraday.csv", nullptr, {0}, nullptr, ""},
        Layout{"title-comments-footer.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) {
                   // Without this, InputTimes would take the first line for the header and measure
                   // the data rows against its field count.
                   o.SkipLines = 2;
                   o.Comment = "#";
               },
               {0},
               nullptr,
               "line 11 ('Downloaded from a data site. Not investm...') is no bar but a footer: the data "
               "end there\n"},
        Layout{"gzip-daily.dat", "plain-daily.csv", nullptr, {0}, "plain-daily.csv", ""},
        Layout{"cr-line-ends.csv", "plain-daily.csv", nullptr, {0}, nullptr, ""},
        Layout{"date-time-dotted.csv", "plain-naive-intraday.csv", nullptr, {0}, nullptr, ""},
        Layout{"thousands-last.csv",
               "plain-thousands.csv",
               [](CsvReadOptions& o) { o.Thousands = ','; },
               {0},
               nullptr,
               ""},
        Layout{"price-column-newest-first.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) { o.Times.Order = DateOrder::MonthFirst; },
               {0},
               nullptr,
               ""},
        Layout{"pipe-settle-crlf.csv",
               "plain-daily.csv",
               nullptr,
               {0},
               nullptr,
               "fields separated by pipes (picked from the header; --delimiter sets it)\n"},
        // Spreadsheets, other exports and crypto feeds.
        Layout{"month-names-day-first.csv", "plain-daily.csv", nullptr, {0}, nullptr, ""},
        Layout{"month-names-quoted.csv", "plain-daily.csv", nullptr, {0}, nullptr, ""},
        Layout{"twelve-hour-two-spaces.csv",
               "plain-naive-intraday.csv",
               [](CsvReadOptions& o) { o.Times.Order = ParseDateFormat("%m/%d/%Y %I:%M:%S %p").Order; },
               {0},
               nullptr,
               ""},
        Layout{"epoch-microseconds.csv", "plain-daily.csv", nullptr, {0}, nullptr, ""},
        Layout{"day-first-settled-by-a-later-row.csv",
               "plain-daily-january.csv",
               [](CsvReadOptions& o) { o.DecimalComma = true; },
               {0},
               nullptr,
               "fields separated by semicolons (picked from the header; --delimiter sets it)\n"
               "dates read day-first: line 13 has a day above 12, which settles the 11 rows before it\n"},
        Layout{"sep-line-semicolons.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) { o.DecimalComma = true; },
               {0},
               nullptr,
               "line 1 ('sep=;'), a spreadsheet's line that names the separator, is passed over: fields "
               "separated by "
               "semicolons\n"},
        Layout{"pasted-exports.csv",
               "plain-daily.csv",
               nullptr,
               {0},
               nullptr,
               "line 4 repeats the header (two exports pasted together?) and is passed over\n"},
        Layout{"latin1-header.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) {
                   o.DecimalComma = true;
                   o.Times.Order = DateOrder::DayFirst;
                   // The names are given in UTF-8, where \xC3\xB6 is one letter, though the file's
                   // header holds it as the single byte \xF6. The literals are split because a hex
                   // escape swallows every hex digit that follows: \xB6 directly before "ffnung"
                   // or "chst" would run on into the f's or the c.
                   ParseColumnNames("time=Datum,open=Er\xC3\xB6"
                                    "ffnung,high=H\xC3\xB6"
                                    "chst,low=Tiefst,close=Schlu\xC3\x9F",
                                    o.Columns);
               },
               {0},
               nullptr,
               "fields separated by semicolons (picked from the header; --delimiter sets it)\n"
               "the header is not UTF-8: 'Er\\xF6ffnung' reads as 'Er\xC3\xB6"
               "ffnung' in Latin-1 or Windows-1252, as "
               "a spreadsheet saves it; the names are read so\n"},
        Layout{"settle-and-last.csv",
               "plain-daily.csv",
               nullptr,
               {0},
               nullptr,
               "the close is taken from 'Settle', not from 'Last' (--columns close=Last takes that)\n"},
        Layout{"quoted-decimal-commas.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) { o.DecimalComma = true; },
               {0},
               nullptr,
               ""},
        Layout{"section-sign-comments.csv",
               "plain-daily.csv",
               [](CsvReadOptions& o) { o.Comment = "\xC2\xA7"; },
               {0},
               nullptr,
               ""}),
    [](const testing::TestParamInfo<Layout>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique. "epoch-seconds.csv" becomes "epoch_seconds_csv", so two rows may not share a
        // file or differ in punctuation alone.
        std::string name;
        for (const char c : std::string(param.param.File)) {
            // The cast matters where char is signed: passing isalnum a negative value other than
            // EOF is undefined.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

}  // namespace
