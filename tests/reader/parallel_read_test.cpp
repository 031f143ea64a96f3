// Reading in pieces at once gives exactly what reading in one go gives: bars bit for bit, times as
// written, notes, skipped and suspicious lines, or the same error at the same line and column. Each
// text of the table is read with small pieces, so that cuts fall inside quoted fields, between CR
// and LF, next to skipped rows and late errors.
#include <reader/CsvReader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows of a rising daily file from day `first`, one line each: "2024-01-DD,o,h,l,c".
std::string Days(int first, int count, const std::string& end = "\n") {
    std::string text;
    for (int day = first; day < first + count; ++day) {
        const int month = 1 + (day - 1) / 28;
        const int dom = 1 + (day - 1) % 28;
        char row[96];
        std::snprintf(row, sizeof row, "2024-%02d-%02d,%d.5,%d.25,%d.125,%d.75", month, dom, day, day + 2,
                      day - 1, day + 1);
        text += row + end;
    }
    return text;
}

std::string Render(const CsvReadResult& read) {
    if (read.Error) {
        return "!" + std::to_string(read.Error->Line) + ":" + std::to_string(read.Error->Column) + " " +
               CommandLineText(read.Error->Reason);
    }
    const CsvBars& data = read.Data;
    std::string out = data.WasNewestFirst ? "newest first;" : "";
    out += data.Layout.TimeHeader + "/" + data.Layout.TimeOfDayHeader + "/" + data.Layout.Delimiter + "/" +
           data.Times.OffsetLabel() + ";";
    for (std::size_t i = 0; i < data.Bars.size(); ++i) {
        if (data.Layout.HasTime) {
            out += data.Times.Text(i, data.Bars[i].Time) + "@" + std::to_string(data.Times.Offset(i)) + " ";
        }
    }
    for (const CsvReason& note : data.Notes) {
        out += " | " + CommandLineText(note);
    }
    out += " | skipped " + FormatLineRanges(data.SkippedLines) + " | suspicious " +
           FormatLineRanges(data.SuspiciousLines);
    return out;
}

bool SameBars(const std::vector<BarRecord>& a, const std::vector<BarRecord>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

struct Case {
    // Goes into the trace of a failure, so it should tell the cases apart.
    const char* Name;
    std::string Text;
    // What both readings share. The tests copy it and add threads and piece size to the copy only.
    CsvReadOptions Options;
};

CsvReadOptions Skipping() {
    CsvReadOptions options;
    options.SkipInvalid = true;
    return options;
}

CsvReadOptions Semicolons() {
    CsvReadOptions options;
    options.DecimalComma = true;
    options.Comment = '#';
    // Meant for the semicolons text of Cases, whose title lines stand before the header, one of
    // them with a line end inside quotes.
    options.SkipLines = 2;
    return options;
}

std::vector<Case> Cases() {
    const std::string header = "Date,Open,High,Low,Close\n";
    std::string newestFirst = header;
    for (int day = 40; day >= 1; --day) {
        newestFirst += Days(day, 1);
    }
    std::string crossOrder = header + Days(1, 20) + Days(12, 1) + Days(21, 20);
    std::string quoted = "Date,Note,Open,High,Low,Close\n";
    for (int day = 1; day <= 40; ++day) {
        const std::string row = Days(day, 1);
        const std::string note = day % 3 == 0 ? "\"a\n2024-09-09,1,2,3,4\nb, \"\"c\"\"\"" : "plain";
        quoted += row.substr(0, 10) + "," + note + row.substr(10);
    }
    std::string skipped = header;
    for (int day = 1; day <= 40; ++day) {
        skipped += (day % 9 == 0 || day % 9 == 1 || day == 40)
                       ? "2024-02-0" + std::to_string(day % 9 + 1) + ",,,,\n"
                       : "";
        skipped += day % 9 == 0 ? "" : Days(day, 1);
    }
    std::string offsets = "Time,Open,High,Low,Close\n";
    for (int day = 1; day <= 30; ++day) {
        offsets += "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                   (day == 25  ? "T10:00:00Z"
                    : day > 20 ? " 10:00+02:00"
                               : " 10:00") +
                   ",1,2,0.5,1.5\n";
    }
    std::string learntLate = "Time,Open,High,Low,Close\n";
    for (int day = 1; day <= 30; ++day) {
        learntLate += "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                      (day == 22 ? " 9:30" : " 10:30") + ",1,2,0.5,1.5\n";
    }
    std::string dateAndTime = "Date;Time;Open;High;Low;Close\r\n";
    for (int day = 1; day <= 30; ++day) {
        dateAndTime += "2024." + std::string("01.") + (day < 10 ? "0" : "") + std::to_string(day) +
                       ";09:00;1,5;2,5;0,5;1,25\r\n";
    }
    std::string semicolons = "exported by a tool\n\"title, with\nlines\"\n" + dateAndTime;
    for (std::size_t at = semicolons.find("2024.01.1"); at != std::string::npos;
         at = semicolons.find("2024.01.2", at + 40)) {
        semicolons.insert(at, "# a comment\r\n\r\n;;;;;\r\n");
    }
    // Prices that never move by the comparisons' tolerance: the note comes from the bars of every piece.
    std::string flat = header;
    for (int day = 1; day <= 40; ++day) {
        flat += Days(day, 1).substr(0, 10) + ",6e-8,6.05e-8,5.95e-8,6.01e-8\n";
    }
    std::string suspicious =
        header + Days(1, 15) + "2024-03-01,5,4,6,5\n" + Days(60, 15) + "2024-06-01,1,2,1,3\n";

    return {
        {"plain", header + Days(1, 40), {}},
        {"crlf", header + Days(1, 40, "\r\n"), {}},
        {"lone cr", header + Days(1, 40, "\r"), {}},
        {"no line end at the end", header + Days(1, 39) + "2024-02-20,1,2,0.5,1", {}},
        {"quotes with line ends across cuts", quoted, {}},
        {"quote open at the end", header + Days(1, 30) + "\"2024-03-01,1,2,3,4\n" + Days(80, 5), {}},
        {"late malformed price", header + Days(1, 35) + "2024-03-01,1,2,x,1\n" + Days(80, 5), {}},
        {"late field count", header + Days(1, 35) + "2024-03-01,1,2,1\n" + Days(80, 5), {}},
        {"late missing price", header + Days(1, 35) + "2024-03-01,1,,1,1\n" + Days(80, 5), {}},
        {"skip-invalid rows in several pieces", skipped, Skipping()},
        {"every late row skipped",
         header + Days(1, 3) + std::string(200, ' ') + "\n2024-02-01,,,,\n2024-02-02,,,,\n", Skipping()},
        {"footer", header + Days(1, 40) + "Downloaded from somewhere,,,,\nTotal\n", {}},
        {"row after a footer", header + Days(1, 30) + "Total\n" + Days(50, 5), {}},
        {"newest first", newestFirst, {}},
        {"order broken across a cut", crossOrder, {}},
        {"repeated time", header + Days(1, 30) + Days(30, 10), {}},
        {"suspicious bars", suspicious, {}},
        {"prices that never move", flat, {}},
        {"offsets and a time in another form", offsets, {}},
        {"padding learnt late", learntLate, {}},
        {"title lines, comments, blank and bare rows", semicolons, Semicolons()},
        {"NUL late", header + Days(1, 35) + std::string("2024-03-01,1,2,1,1\0\n", 20) + Days(80, 5), {}},
    };
}

TEST(ParallelRead, EqualsTheReadingInOneGo) {
    for (const Case& test : Cases()) {
        const CsvReadResult whole = ReadCsvBars(test.Text, test.Options);
        for (const unsigned threads : {2u, 4u}) {
            for (const std::size_t piece : {7u, 16u, 33u, 64u, 150u}) {
                CsvReadOptions options = test.Options;
                options.Threads = threads;
                options.PieceBytes = piece;
                options.ParallelFromBytes = 0;
                const CsvReadResult parallel = ReadCsvBars(test.Text, options);
                SCOPED_TRACE(std::string(test.Name) + ", threads " + std::to_string(threads) +
                             ", pieces of " + std::to_string(piece));
                EXPECT_EQ(Render(parallel), Render(whole));
                EXPECT_TRUE(SameBars(parallel.Data.Bars, whole.Data.Bars));
                EXPECT_EQ(parallel.Data.SkippedLines, whole.Data.SkippedLines);
                EXPECT_EQ(parallel.Data.SuspiciousLines, whole.Data.SuspiciousLines);
            }
        }
    }
}

// Bars handed on while the rest is read are the first bars of the reading in one go, each piece with
// the times of its own bars as written; the result holds the rest, or the same error.
TEST(ParallelRead, HandsOnTheBarsOfTheReadingInOneGo) {
    for (const Case& test : Cases()) {
        const CsvReadResult whole = ReadCsvBars(test.Text, test.Options);
        for (const std::size_t piece : {7u, 33u, 150u}) {
            CsvReadOptions options = test.Options;
            options.Threads = 3;
            options.PieceBytes = piece;
            options.ParallelFromBytes = 0;
            std::vector<CsvPiece> pieces;
            CsvReadResult read = ReadCsvBarsAt(
                [&](std::uint64_t offset, std::span<char> buffer) {
                    return std::string_view(test.Text)
                        .substr(std::min<std::size_t>(offset, test.Text.size()))
                        .copy(buffer.data(), buffer.size());
                },
                test.Text.size(), options, [&](CsvPiece taken) { pieces.push_back(std::move(taken)); });
            SCOPED_TRACE(std::string(test.Name) + ", pieces of " + std::to_string(piece));
            std::vector<BarRecord> bars;
            for (const CsvPiece& taken : pieces) {
                for (std::size_t i = 0; i < taken.Bars.size() && !whole.Error; ++i) {
                    const std::size_t at = bars.size() + i;
                    ASSERT_LT(at, whole.Data.Bars.size());
                    EXPECT_EQ(taken.Times.Text(i, taken.Bars[i].Time),
                              whole.Data.Times.Text(at, taken.Bars[i].Time));
                    EXPECT_EQ(taken.Times.Offset(i), whole.Data.Times.Offset(at));
                }
                bars.insert(bars.end(), taken.Bars.begin(), taken.Bars.end());
            }
            EXPECT_EQ(read.Data.HandedOn, read.Error ? 0 : bars.size());
            bars.insert(bars.end(), read.Data.Bars.begin(), read.Data.Bars.end());
            if (!read.Error) {
                read.Data.Bars = bars;
                EXPECT_TRUE(SameBars(bars, whole.Data.Bars));
            }
            EXPECT_EQ(Render(read), Render(whole));
        }
    }
}

// What a stream has read: its bars, every bar's time as written, its notes, skipped and suspicious
// lines, or its error.
std::string RenderStream(const CsvBarStream& stream, const std::vector<BarRecord>& bars, bool finished) {
    std::string out = finished ? "" : "unfinished;";
    if (stream.Error()) {
        out += "!" + std::to_string(stream.Error()->Line) + ":" + std::to_string(stream.Error()->Column) +
               " " + CommandLineText(stream.Error()->Reason) + ";";
    }
    out += std::to_string(stream.BarCount()) + " bars;";
    const TimeColumn& times = stream.Times();
    for (std::size_t i = 0, timed = 0; i < bars.size(); ++i) {
        // A bar passed on as an earlier row or replaced by a new version has no time of its own.
        if (stream.Layout().HasTime && timed < times.Size()) {
            out += times.Text(timed, bars[i].Time) + " ";
            ++timed;
        }
    }
    for (const CsvReason& note : stream.Notes()) {
        out += " | " + CommandLineText(note);
    }
    return out + " | skipped " + FormatLineRanges(stream.SkippedLines()) + " | suspicious " +
           FormatLineRanges(stream.SuspiciousLines());
}

// A stream, as --follow reads a pipe, fed blocks of text cut after a line end, each block read in
// pieces apart where the stream can start them and taken back in order, the rest fed: it gives what
// the stream fed the same blocks gives, bars bit for bit, whatever the cuts and whatever makes a piece
// unfit (a new version of a bar, an earlier row, a footer, an error, a quote across a cut, ...).
TEST(ParallelRead, AStreamTakesPiecesReadApartAsIfFed) {
    std::vector<Case> cases = Cases();
    const std::string header = "Date,Open,High,Low,Close\n";
    cases.push_back({"a new version of the last bar", header + Days(1, 20) + Days(20, 1) + Days(21, 20), {}});
    cases.push_back({"an earlier row", header + Days(1, 20) + Days(8, 1) + Days(21, 20), {}});
    // Whether a bar looks wrong (prices ten times those on both sides) is judged against the first
    // version of the bar after it.
    cases.push_back({"a bar that looks wrong next to a new version of the bar after it",
                     header + Days(1, 20) + "2024-01-21,215,240,210,230\n" + Days(22, 1) +
                         "2024-01-22,220,245,215,235\n" + Days(23, 10),
                     {}});
    for (const Case& test : cases) {
        CsvReadOptions options = test.Options;
        options.RepeatUpdatesLast = true;
        options.PassEarlierRows = true;
        for (const std::size_t blockBytes : {40u, 120u, 400u}) {
            for (const std::size_t pieceBytes : {7u, 33u, 90u}) {
                SCOPED_TRACE(std::string(test.Name) + ", blocks of " + std::to_string(blockBytes) +
                             ", pieces of " + std::to_string(pieceBytes));
                CsvBarStream fed(options);
                CsvBarStream pieced(options);
                std::vector<BarRecord> fedBars;
                std::vector<BarRecord> piecedBars;
                std::size_t taken = 0;
                const std::string_view text(test.Text);
                for (std::size_t at = 0; at < text.size();) {
                    // A block to the line end after blockBytes, or to the end.
                    const std::size_t lf = text.find('\n', std::min(text.size(), at + blockBytes));
                    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
                    const std::string_view block = text.substr(at, end - at);
                    at = end;
                    const bool fedOk = fed.Feed(block, fedBars);
                    // Pieces up to the block's last line end.
                    std::vector<std::string_view> texts;
                    std::vector<CsvStreamPiece> pieces;
                    const std::size_t settled = block.rfind('\n') + 1;
                    for (std::size_t from = 0; from < settled;) {
                        const std::size_t cut = block.find('\n', std::min(settled - 1, from + pieceBytes));
                        std::optional<CsvStreamPiece> piece = pieced.StartPiece();
                        if (!piece) {
                            texts.clear();
                            pieces.clear();
                            break;
                        }
                        texts.push_back(block.substr(from, cut + 1 - from));
                        pieces.push_back(std::move(*piece));
                        from = cut + 1;
                    }
                    for (std::size_t i = 0; i < pieces.size(); ++i) {
                        pieces[i].Read(texts[i]);
                    }
                    std::size_t rest = 0;
                    for (std::size_t i = 0; i < pieces.size() && pieced.TakePiece(pieces[i]); ++i) {
                        piecedBars.insert(piecedBars.end(), pieces[i].Bars().begin(), pieces[i].Bars().end());
                        rest = static_cast<std::size_t>(texts[i].data() - block.data()) + texts[i].size();
                        ++taken;
                    }
                    const bool piecedOk = rest == block.size() || pieced.Feed(block.substr(rest), piecedBars);
                    ASSERT_EQ(piecedOk, fedOk);
                    if (!fedOk) {
                        break;
                    }
                }
                const bool fedDone = !fed.Error() && fed.Finish(fedBars);
                const bool piecedDone = !pieced.Error() && pieced.Finish(piecedBars);
                EXPECT_EQ(RenderStream(pieced, piecedBars, piecedDone), RenderStream(fed, fedBars, fedDone));
                EXPECT_TRUE(SameBars(piecedBars, fedBars));
                EXPECT_EQ(pieced.SkippedLines(), fed.SkippedLines());
                EXPECT_EQ(pieced.SuspiciousLines(), fed.SuspiciousLines());
                if (std::string(test.Name) == "plain" && blockBytes == 400u) {
                    EXPECT_GT(taken, 0u);  // the pieces were taken, not all fed
                }
            }
        }
    }
}

// A plain input is read in pieces, from many offsets, without a second reading from the start; one
// that cannot be (a quote opened in a row of its own, with a line end in it) is read again from
// the start, and gives the same bars.
TEST(ParallelRead, ReadsAgainFromTheStartOnlyWhenAPieceCannotBeTrusted) {
    struct Reading {
        std::size_t Offsets = 0;   // distinct offsets read inside the text
        std::size_t Restarts = 0;  // reads at the start after reads further on
        std::size_t Bars = 0;
    };
    const auto readInPieces = [](const std::string& text) {
        std::mutex lock;
        std::set<std::uint64_t> offsets;
        Reading reading;
        CsvReadOptions options;
        options.Threads = 3;
        options.PieceBytes = 64;
        options.ParallelFromBytes = 0;
        const CsvReadResult read = ReadCsvBarsAt(
            [&](std::uint64_t offset, std::span<char> buffer) {
                const std::lock_guard guard(lock);
                reading.Restarts += offset == 0 && offsets.size() > 1 ? 1 : 0;
                offsets.insert(offset);
                return std::string_view(text)
                    .substr(std::min<std::size_t>(offset, text.size()))
                    .copy(buffer.data(), buffer.size());
            },
            text.size(), options);
        EXPECT_FALSE(read.Error);
        reading.Offsets = static_cast<std::size_t>(std::count_if(
            offsets.begin(), offsets.end(), [&](std::uint64_t at) { return at < text.size(); }));
        reading.Bars = read.Data.Bars.size();
        return reading;
    };
    const Reading plain = readInPieces("Date,Open,High,Low,Close\n" + Days(1, 60));
    EXPECT_GT(plain.Offsets, 10u);
    EXPECT_EQ(plain.Restarts, 0u);
    EXPECT_EQ(plain.Bars, 60u);

    std::string quoted = "Date,Note,Open,High,Low,Close\n";
    for (int day = 1; day <= 60; ++day) {
        const std::string row = Days(day, 1);
        const std::string note = day == 30 ? std::string(200, 'x') + "\n2024-01-01,x,1,2,3,4\n" : "";
        quoted += row.substr(0, 10) + ",\"" + note + "\"" + row.substr(10);
    }
    const Reading broken = readInPieces(quoted);
    EXPECT_EQ(broken.Restarts, 1u);
    EXPECT_EQ(broken.Bars, 60u);
}

}  // namespace
