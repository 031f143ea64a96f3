// The values table formatted by several threads in small ranges is the text one thread writes, byte
// for byte, and the rows one by one; a failure on the way comes out as the failure, with every thread
// stopped.
#include "src/ValueTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Bars with times in one of three forms, prices that vary.
std::string Input(const std::string& form, int rows) {
    std::string csv = form == "none"   ? "Open,High,Low,Close\n"
                      : form == "pair" ? "Date,Time,Open,High,Low,Close\n"
                                       : "Datetime,Open,High,Low,Close\n";
    for (int i = 0; i < rows; ++i) {
        const int day = 1 + i / (24 * 60);
        const std::string hm = Two(i / 60 % 24) + ":" + Two(i % 60);
        if (form == "offsets") {
            // The clock moves from one offset to another, as at the end of summer time; the last bar in UTC.
            csv += "2024-01-" + Two(day) + "T" + hm + ":00" +
                   (i == rows - 1  ? "Z"
                    : i < rows / 2 ? "+02:00"
                                   : "+01:00") +
                   ",";
        } else if (form == "pair") {
            csv += "2024-01-" + Two(day) + "," + hm + ",";
        }
        const double open = 100 + (i % 97) * 0.01;
        csv += std::to_string(open) + "," + std::to_string(open + 1.5) + "," + std::to_string(open - 1.25) +
               "," + std::to_string(open + 0.3) + "\n";
    }
    return csv;
}

// Several plots: one on every bar, one on every third bar with NaN between, one shorter than the bars.
CPlotStore Plots(std::size_t bars) {
    CPlotStore plots;
    CPlotSeries& every = plots["ASI"];
    CPlotSeries& gappy = plots["Mid, avg"];
    CPlotSeries& shorter = plots["Short"];
    for (std::size_t i = 0; i < bars; ++i) {
        every.Values.push_back(std::sqrt(static_cast<double>(i)) * (i % 2 == 0 ? 1 : -1e-300));
        every.Plotted.push_back(1);
        gappy.Values.push_back(i % 7 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                          : 1.0 / (1.0 + static_cast<double>(i)));
        gappy.Plotted.push_back(i % 3 == 0 ? 1 : 0);
    }
    shorter.Values.assign(bars / 3, 0.1);
    shorter.Plotted.assign(bars / 3, 1);
    return plots;
}

std::string Table(const CsvBars& input, const CPlotStore& plots, const RowSplit& split) {
    std::string text;
    FormatValueTable(input.Layout, input.Times, input.Bars, plots, split,
                     [&](std::string_view piece) { text += piece; });
    return text;
}

TEST(ValueTableTest, ThreadsInSmallRangesWriteWhatOneThreadWrites) {
    for (const std::string form : {"offsets", "pair", "none"}) {
        const CsvReadResult read = ReadCsvBars(Input(form, 2000));
        ASSERT_FALSE(read.Error) << form << ": " << CommandLineText(read.Error->Reason);
        ASSERT_EQ(read.Data.Bars.size(), 2000u);
        const CPlotStore plots = Plots(read.Data.Bars.size());
        const std::string alone = Table(read.Data, plots, RowSplit{});
        ASSERT_EQ(alone.substr(0, alone.find('\n')), form == "none"   ? "ASI,\"Mid, avg\",Short"
                                                     : form == "pair" ? "Date,Time,ASI,\"Mid, avg\",Short"
                                                                      : "Datetime,ASI,\"Mid, avg\",Short");
        ASSERT_NE(alone.find(",nan,"), std::string::npos);
        ASSERT_NE(alone.find(",,"), std::string::npos);
        if (form == "offsets") {
            ASSERT_NE(alone.find("+01:00,"), std::string::npos);
            ASSERT_NE(alone.find(":00Z,"), std::string::npos);
            ASSERT_NE(alone.find("+02:00,"), std::string::npos);
        }
        // A range of one row, ranges that do not divide the rows, one range, fewer ranges than threads.
        for (const std::size_t rangeRows : {1u, 7u, 333u, 2000u, 5000u}) {
            const RowSplit split{.Threads = 3, .MinRows = 0, .RangeRows = rangeRows};
            EXPECT_EQ(Table(read.Data, plots, split), alone)
                << form << ", ranges of " << rangeRows << " rows";
        }
        EXPECT_EQ(Table(read.Data, plots, RowSplit{.Threads = 3, .MinRows = 0, .RangeBytes = 100}), alone)
            << form;
    }
}

// The whole table, written range by range, is row for row what AppendValueRow writes for each bar
// alone: with one plot, which the common case writes without testing each row against the plot's
// length (also when the plot is shorter than the bars, or a gap of NaN), and with several.
TEST(ValueTableTest, TheTableIsTheRowsOneByOne) {
    for (const std::string form : {"offsets", "pair", "none"}) {
        const CsvReadResult read = ReadCsvBars(Input(form, 2000));
        ASSERT_FALSE(read.Error) << form << ": " << CommandLineText(read.Error->Reason);
        const CsvBars& input = read.Data;
        const CPlotStore all = Plots(input.Bars.size());
        for (const char* kept : {"ASI", "Mid, avg", "Short", ""}) {
            CPlotStore plots;
            for (const auto& [name, plot] : all) {
                if (*kept == 0 || name == kept) {
                    plots.emplace(name, plot);
                }
            }
            const ValueColumns columns = ColumnsOf(plots);
            std::string rows;
            AppendValueHeader(rows, input.Layout, columns);
            for (std::size_t i = 0; i < input.Bars.size(); ++i) {
                AppendValueRow(rows, input.Layout, input.Times, ViewsOf(columns), i, input.Bars[i].Time);
            }
            EXPECT_EQ(Table(input, plots, RowSplit{}), rows)
                << form << ", " << (*kept == 0 ? "every plot" : kept);
            EXPECT_EQ(Table(input, plots, RowSplit{.Threads = 3, .MinRows = 0, .RangeRows = 333}), rows)
                << form;
        }
    }
}

TEST(ValueTableTest, AFailureWhileWritingOrFormattingStopsEveryThread) {
    const CsvReadResult read = ReadCsvBars(Input("offsets", 30000));
    ASSERT_FALSE(read.Error) << CommandLineText(read.Error->Reason);
    const CPlotStore plots = Plots(read.Data.Bars.size());
    // The first piece, and one after it.
    for (const int failAt : {0, 1}) {
        int pieces = 0;
        const auto sink = [&](std::string_view) {
            if (pieces++ == failAt) {
                throw std::runtime_error("disk full");
            }
        };
        EXPECT_THROW(FormatValueTable(read.Data.Layout, read.Data.Times, read.Data.Bars, plots,
                                      RowSplit{.Threads = 3, .MinRows = 0, .RangeRows = 10}, sink),
                     std::runtime_error)
            << failAt;
    }
    // A range that cannot be formatted (out of memory, say): nothing after it is handed on.
    std::string text;
    const RowFormat format = [](std::string& out, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            if (i == 1234) {
                throw std::runtime_error("no memory");
            }
            out += std::to_string(i) + "\n";
        }
    };
    EXPECT_THROW(FormatRowsInOrder(3000, 8, RowSplit{.Threads = 3, .MinRows = 0, .RangeRows = 10}, format,
                                   [&](std::string_view piece) { text += piece; }),
                 std::runtime_error);
    EXPECT_EQ(text.find("1230\n"), std::string::npos) << "rows of the failed range";
}

}  // namespace
