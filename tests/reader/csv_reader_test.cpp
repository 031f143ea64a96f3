// The CSV reader on in-memory buffers: pieces cut anywhere read as the whole does, and the limits hold.
#include <reader/CsvReader.h>
#include <text/Calendar.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool SameBars(const std::vector<BarRecord>& a, const std::vector<BarRecord>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Open != b[i].Open || a[i].High != b[i].High || a[i].Low != b[i].Low ||
            a[i].Close != b[i].Close || a[i].Time != b[i].Time) {
            return false;
        }
    }
    return true;
}

// Quotes around line breaks, doubled quotes, CRLF, a byte order mark and blank lines: all the places
// where a piece can end badly.
const std::string Tricky = "\xEF\xBB\xBF"
                           "Name,Date,Open,High,Low,Close\r\n"
                           "\"a,\"\"b\"\"\r\nc\",2024-01-02,10,12,9,11\r\n"
                           "\r\n"
                           "x,2024-01-03,\"12.5\",14,12,13.5\n"
                           "\"\",2024-01-04 09:00:00+01:00,11.5,12.5,11,11.5\n"
                           "\"caf\xC3\xA9\",2024-01-05,11.5,11.5,11.5,11.5";

TEST(CsvReaderTest, PiecesCutAnywhereReadAsTheWholeText) {
    const CsvReadResult whole = ReadCsvBars(Tricky);
    ASSERT_FALSE(whole.Error) << FormatCsvError("tricky", *whole.Error);
    ASSERT_EQ(whole.Data.Bars.size(), 4u);
    EXPECT_EQ(whole.Data.Bars[2].Time, text::DaysFromCivil(2024, 1, 4) * 86400 + 8 * 3600);

    for (std::size_t cut = 0; cut <= Tricky.size(); ++cut) {
        CsvBarStream stream;
        std::vector<BarRecord> bars;
        ASSERT_TRUE(stream.Feed(std::string_view(Tricky).substr(0, cut), bars)) << cut;
        ASSERT_TRUE(stream.Feed(std::string_view(Tricky).substr(cut), bars)) << cut;
        ASSERT_TRUE(stream.Finish(bars)) << cut << ": " << CommandLineText(stream.Error()->Reason);
        EXPECT_TRUE(SameBars(bars, whole.Data.Bars)) << "cut at " << cut;
    }
    CsvBarStream byteByByte;
    std::vector<BarRecord> bars;
    for (const char c : Tricky) {
        ASSERT_TRUE(byteByByte.Feed(std::string_view(&c, 1), bars));
    }
    ASSERT_TRUE(byteByByte.Finish(bars));
    EXPECT_TRUE(SameBars(bars, whole.Data.Bars));
    EXPECT_EQ(byteByByte.Layout().TimeHeader, "Date");
}

TEST(CsvReaderTest, ErrorsCarryTheLineAndColumnOfTheirField) {
    // The error after a quoted line break is on the line after it.
    const CsvReadResult read = ReadCsvBars("Name,Open,High,Low,Close\n\"a\nb\",1,2,x,3\n");
    ASSERT_TRUE(read.Error);
    EXPECT_EQ(read.Error->Line, 3u);
    EXPECT_EQ(read.Error->Column, 8u);
    // A malformed number is no missing price: --skip-invalid would not drop it, and the message says nothing of it.
    EXPECT_EQ(CommandLineText(read.Error->Reason), "Low: 'x' is not a number");
    EXPECT_EQ(FormatCsvError("f.csv", *read.Error), "f.csv:3:8: " + CommandLineText(read.Error->Reason));
}

TEST(CsvReaderTest, ALineThatNeverEndsIsRefusedAtTheLimit) {
    CsvReadOptions options;
    options.MaxRecordBytes = 64;
    CsvBarStream stream(options);
    std::vector<BarRecord> bars;
    ASSERT_TRUE(stream.Feed("Open,High,Low,Close\n", bars));
    std::size_t fed = 0;
    while (stream.Feed("1", bars)) {
        ASSERT_LT(++fed, 64u) << "more than the limit was taken in";
    }
    EXPECT_EQ(fed, 63u);
    EXPECT_EQ(stream.Error()->Line, 2u);
    EXPECT_EQ(CommandLineText(stream.Error()->Reason),
              "line longer than 64 bytes: no row of prices is that long");
    EXPECT_FALSE(stream.Feed("\n", bars));
    EXPECT_FALSE(stream.Finish(bars));

    // A line of exactly the limit, its line ending included, is fine.
    const std::string header = "Open,High,Low,Close\n";
    std::string row = "1,2,3,4";
    row += std::string(63 - row.size(), ' ') + "\n";
    ASSERT_EQ(row.size(), 64u);
    const CsvReadResult fits = ReadCsvBars(header + row, options);
    EXPECT_FALSE(fits.Error) << CommandLineText(fits.Error->Reason);
    const CsvReadResult over = ReadCsvBars(header + " " + row, options);
    ASSERT_TRUE(over.Error);
    EXPECT_EQ(over.Error->Line, 2u);
}

TEST(CsvReaderTest, StreamsRefuseFallingTimesThatWholeTextsReverse) {
    const std::string newestFirst = "Date,Open,High,Low,Close\n2024-01-03,1,1,1,1\n2024-01-02,2,2,2,2\n";
    const CsvReadResult whole = ReadCsvBars(newestFirst);
    ASSERT_FALSE(whole.Error);
    EXPECT_TRUE(whole.Data.WasNewestFirst);
    EXPECT_EQ(whole.Data.Bars.front().Open, 2.0);

    CsvBarStream stream;
    std::vector<BarRecord> bars;
    EXPECT_FALSE(stream.Feed(newestFirst, bars));
    EXPECT_EQ(bars.size(), 1u);
    EXPECT_EQ(stream.Error()->Line, 3u);
}

// A live feed's stream: a row with the time of the last bar is its new version, and a row earlier
// than that is passed on for the caller to place, with no time of its own; the order goes on from the
// last bar.
TEST(CsvReaderTest, AFeedsStreamPassesEarlierRowsOnWithoutATimeOfTheirOwn) {
    const std::string feed =
        "Date,Open,High,Low,Close\n2024-01-02,1,1,1,1\n2024-01-03,2,2,2,2\n2024-01-04,3,3,3,3\n"
        "2024-01-02,4,4,4,4\n2024-01-04,5,5,5,5\n2024-01-05,6,6,6,6\n2024-01-03,7,7,7,7\n";
    CsvReadOptions options;
    options.RepeatUpdatesLast = true;
    options.PassEarlierRows = true;
    CsvBarStream stream(options);
    std::vector<BarRecord> bars;
    ASSERT_TRUE(stream.Feed(feed, bars)) << CommandLineText(stream.Error()->Reason);
    ASSERT_TRUE(stream.Finish(bars));
    std::vector<double> opens;
    for (const BarRecord& bar : bars) {
        opens.push_back(bar.Open);
    }
    EXPECT_EQ(opens, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(stream.Times().Size(), 4u);
    EXPECT_EQ(stream.Times().Text(3, bars[5].Time), "2024-01-05");

    CsvReadOptions strict;
    strict.RepeatUpdatesLast = true;
    CsvBarStream refusing(strict);
    std::vector<BarRecord> some;
    EXPECT_FALSE(refusing.Feed(feed, some));
    EXPECT_EQ(refusing.Error()->Line, 5u);
}

}  // namespace
