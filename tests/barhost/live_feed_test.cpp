// --follow on live feeds: ticks that re-send the forming bar, files that are rotated or truncated,
// feeds without a header, and a long soak through a pipe. Whatever arrives, the last row of each
// time equals the row of a batch run over the last version of every bar.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string Header = "Date,Open,High,Low,Close\n";

// Minute bars with whole prices, from 2024-01-01 00:00 on.
struct Bar {
    std::string Time;
    int Open, High, Low, Close;
    std::string Row() const {
        return Time + "," + std::to_string(Open) + "," + std::to_string(High) + "," + std::to_string(Low) +
               "," + std::to_string(Close) + "\n";
    }
};

std::string MinuteText(std::size_t minute) {
    using namespace std::chrono;
    const year_month_day day{sys_days{2024y / 1 / 1} + days{static_cast<int>(minute / 1440)}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02zu:%02zu:00Z", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), minute % 1440 / 60,
                  minute % 60);
    return text;
}

std::vector<Bar> Bars(std::size_t count, std::size_t firstMinute = 0) {
    std::vector<Bar> bars;
    for (std::size_t i = firstMinute; i < firstMinute + count; ++i) {
        const int open = 100 + static_cast<int>(i % 37);
        const int close = open + static_cast<int>(i * 7 % 5) - 2;
        bars.push_back({MinuteText(i), open, std::max(open, close) + 1, std::min(open, close) - 1, close});
    }
    return bars;
}

std::string Rows(const std::vector<Bar>& bars) {
    std::string text;
    for (const Bar& bar : bars) {
        text += bar.Row();
    }
    return text;
}

// Each bar as a feed sends it: up to three ticks of the forming bar, the last one the final bar.
std::string Ticks(const std::vector<Bar>& bars, std::mt19937& random) {
    std::string text;
    for (const Bar& bar : bars) {
        const int early = static_cast<int>(random() % 3);
        for (int tick = 0; tick < early; ++tick) {
            const int close = bar.Open + (bar.Close - bar.Open) * tick / 2;
            text +=
                Bar{bar.Time, bar.Open, std::max(bar.Open, close), std::min(bar.Open, close), close}.Row();
        }
        text += bar.Row();
    }
    return text;
}

// Rows of a follow run with every update folded into the rows it replaces: a row whose time is not
// after the row before it replaces the rows from its time on (the times here sort as text).
std::string Folded(const std::string& values) {
    std::vector<std::string> rows;
    const auto timeOf = [](const std::string& row) { return row.substr(0, row.find(',')); };
    for (const std::string& line : SplitLines(values)) {
        const std::string time = timeOf(line);
        while (rows.size() > 1 && timeOf(rows.back()) >= time) {  // rows[0] is the header
            rows.pop_back();
        }
        rows.push_back(line);
    }
    std::string text;
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text;
}

std::string Batch(const std::string& csv) {
    const ProcessResult run = Barhost({"-"}, csv);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    return run.Out;
}

std::size_t RowCount(const std::string& out) {
    const auto lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    return lines == 0 ? 0 : lines - 1;
}

// Feeds text to the child in random pieces, now and then letting a piece arrive on its own.
void FeedInPieces(ChildProcess& child, const std::string& text, std::mt19937& random, std::size_t largest) {
    std::uniform_int_distribution<std::size_t> size(1, largest);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t piece = std::min(size(random), text.size() - at);
        child.Write(std::string_view(text).substr(at, piece));
        at += piece;
        if (random() % 16 == 0) {
            std::this_thread::sleep_for(1ms);
        }
    }
}

TEST(LiveFeedTest, TicksOfTheFormingBarInRandomPiecesEqualTheBatchOverTheFinalBars) {
    std::mt19937 random(7);
    const std::vector<Bar> bars = Bars(300);
    const std::string ticks = Ticks(bars, random);
    ChildProcess follow(BarhostPath(), {"--follow", "-"});
    // An early tick of the first bar, waited for, so that at least one update is its own row however
    // the pieces that follow happen to be read together.
    const int open = bars[0].Open;
    follow.Write(Header + Bar{bars[0].Time, open, open, open, open}.Row());
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 1; }, 10s));
    FeedInPieces(follow, ticks, random, 120);
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(done.Err, "");
    EXPECT_EQ(Folded(done.Out), Batch(Header + Rows(bars)));
    EXPECT_GT(RowCount(done.Out), bars.size()) << "no update came out as a row of its own";
}

// One tick at a time: each update is computed and written as it comes.
TEST(LiveFeedTest, EachTickRewritesTheRowOfItsBar) {
    const std::vector<Bar> bars = Bars(3);
    ChildProcess follow(BarhostPath(), {"--follow", "-"});
    follow.Write(Header + bars[0].Row() + bars[1].Row());
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 2; }, 10s));
    Bar tick = bars[1];
    tick.Close = tick.High;
    follow.Write(tick.Row());
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 3; }, 10s));
    follow.Write(bars[1].Row() + bars[2].Row());
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    const std::vector<std::string> rows = DataRows(done.Out);
    ASSERT_EQ(rows.size(), 5u) << done.Out;
    const std::vector<std::string> batch = DataRows(Batch(Header + Rows(bars)));
    const std::vector<std::string> withTick = DataRows(Batch(Header + bars[0].Row() + tick.Row()));
    EXPECT_EQ(rows, (std::vector<std::string>{batch[0], batch[1], withTick[1], batch[1], batch[2]}));
}

// Flat prices, many bars of no range at all, and revisions that shrink the forming bar's range to
// nothing: a bar computed again must be computed as it would be the first time, whatever versions
// of it came before, so that the folded rows equal the batch over the final bars.
TEST(LiveFeedTest, RevisionsThatShrinkAFlatBarEndEqualToTheBatch) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<Bar> bars;
        int price = 100;
        for (std::size_t i = 0; i < 24; ++i) {
            price += static_cast<int>(random() % 5 == 0) - static_cast<int>(random() % 5 == 0);
            const int spread = random() % 2 == 0 ? 0 : 1;
            bars.push_back({MinuteText(i), price, price + spread, price, price});
        }
        ChildProcess follow(BarhostPath(), {"--follow", "-"});
        follow.Write(Header);
        std::size_t rows = 0;
        const auto send = [&](const Bar& bar) {
            follow.Write(bar.Row());
            ++rows;
            // Each version is its own Execute call: the row is out before the next is sent.
            ASSERT_TRUE(follow.ReadUntil([&](const std::string& out) { return RowCount(out) == rows; }, 10s));
        };
        for (const Bar& bar : bars) {
            for (int tick = static_cast<int>(random() % 3); tick > 0; --tick) {
                const int wide = 1 + static_cast<int>(random() % 3);
                send({bar.Time, bar.Open, bar.High + wide, bar.Low - wide, bar.Close + wide - 1});
            }
            send(bar);
        }
        const ProcessResult done = follow.Wait();
        EXPECT_EQ(done.Exit, 0) << done.Err;
        EXPECT_EQ(Folded(done.Out), Batch(Header + Rows(bars)));
    }
}

// Late corrections of earlier bars, each its own read: the corrected bar and the bars after it come
// again, and the folded rows equal the batch over the final bars. A bar sent again as it was writes
// nothing; a late row whose time no bar has is skipped with a warning.
TEST(LiveFeedTest, ALateCorrectionComputesFromItsBarAgain) {
    std::mt19937 random(17);
    std::vector<Bar> bars = Bars(30);
    ChildProcess follow(BarhostPath(), {"--follow", "-"});
    follow.Write(Header);
    std::size_t rows = 0;
    const auto send = [&](const Bar& bar, std::size_t more) {
        follow.Write(bar.Row());
        rows += more;
        ASSERT_TRUE(follow.ReadUntil([&](const std::string& out) { return RowCount(out) == rows; }, 10s))
            << follow.Out();
    };
    for (std::size_t i = 0; i < bars.size(); ++i) {
        send(bars[i], 1);
        if (i >= 2 && random() % 3 == 0) {
            // The first bar is corrected as well as any other; ranges shrink to nothing.
            const std::size_t k = i == 5 ? 0 : random() % i;
            Bar& bar = bars[k];
            bar.High = bar.Low = bar.Open = bar.Close = bar.Close + static_cast<int>(random() % 3) - 1;
            send(bar, i - k + 1);
        }
    }
    send(bars[3], 0);
    follow.Write(Bar{"2024-01-01T00:03:30Z", 1, 1, 1, 1}.Row());
    ASSERT_TRUE(follow.ReadErrUntil([](const std::string& err) { return !err.empty(); }, 10s));
    send(Bar{MinuteText(30), 100, 101, 99, 100}, 1);
    bars.push_back(Bar{MinuteText(30), 100, 101, 99, 100});
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(Folded(done.Out), Batch(Header + Rows(bars)));
    EXPECT_EQ(done.Err,
              "barhost: warning: stdin: skipped a row for 2024-01-01T00:03:30Z, after the bar of "
              "2024-01-01T00:29:00Z: no bar has that time, and a bar cannot be put among those computed\n");
}

struct FollowedFile {
    TempDir Dir;
    std::string Path = Dir / "feed.csv";
    void Append(const std::string& text) const {
        std::ofstream out(Path, std::ios::app | std::ios::binary);
        out << text;
    }
    // Puts a new file in its place in one step; the old one stays as feed.csv.1.
    void Rotate(const std::string& text) const {
        Dir.Write("feed.csv.new", text);
        std::filesystem::create_hard_link(Path, Dir / "feed.csv.1");
        std::filesystem::rename(Dir / "feed.csv.new", Path);
    }
};

TEST(LiveFeedTest, ARotatedFileThatContinuesTheBarsGoesOn) {
    const std::vector<Bar> bars = Bars(6);
    const FollowedFile file;
    // The old file's last row has no line end: it is complete once that file is left for the new one.
    std::string old = Header + Rows({bars.begin(), bars.begin() + 3});
    old.pop_back();
    file.Append(old);
    ChildProcess follow(BarhostPath(), {"--follow", file.Path});
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 2; }, 10s));
    file.Rotate(Header + Rows({bars.begin() + 3, bars.end()}));
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 6; }, 10s))
        << follow.Out();
    follow.Signal(SIGTERM);
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(done.Out, Batch(Header + Rows(bars)));
    EXPECT_NE(done.Err.find("barhost: " + file.Path +
                            ": the file was replaced by a new one; reading it again from its start"),
              std::string::npos)
        << done.Err;
}

TEST(LiveFeedTest, ARotatedFileWithOtherBarsStartsAfresh) {
    const std::vector<Bar> first = Bars(4);
    const std::vector<Bar> other = Bars(3, 100000);
    std::vector<Bar> older = Bars(3);
    older[1].Close = older[1].High;  // not the bar seen at that time
    const FollowedFile file;
    file.Append(Header + Rows(first));
    ChildProcess follow(BarhostPath(), {"--follow", file.Path});
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 4; }, 10s));
    file.Rotate(Header + Rows(older) + Rows(other));
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 4 + 1 + 6; }, 10s))
        << follow.Out();
    follow.Signal(SIGTERM);
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    // A header again: what follows it replaces everything before.
    EXPECT_EQ(done.Out, Batch(Header + Rows(first)) + Batch(Header + Rows(older) + Rows(other)));
    EXPECT_NE(
        done.Err.find("feed.csv: the new contents do not continue the 4 bars seen: starting afresh from its "
                      "first bar"),
        std::string::npos)
        << done.Err;
}

// Whether done() holds within timeout, looked at every few milliseconds.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// -o FILE gets the rows as they come, and once the follow ends holds each bar once, in order: the
// batch table of the final bars, through a pipe, and for a followed file that was replaced by one
// that starts afresh (the table of its bars alone).
TEST(LiveFeedTest, AFollowIntoAFileLeavesEachBarOnceWhenItEnds) {
    std::mt19937 random(11);
    const std::vector<Bar> bars = Bars(40);
    const std::string ticks = Ticks(bars, random);
    {
        SCOPED_TRACE("pipe");
        const TempDir dir;
        dir.Write("live.csv", "old\n");
        const ProcessResult done = Barhost({"--follow", "-", "-o", dir / "live.csv"}, Header + ticks);
        ASSERT_EQ(done.Exit, 0) << done.Err;
        EXPECT_EQ(ReadFile(dir / "live.csv"), Batch(Header + Rows(bars)));
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"live.csv"}));
        // Standard output keeps the rows as they came.
        const ProcessResult raw = Barhost({"--follow", "-"}, Header + ticks);
        EXPECT_EQ(Folded(raw.Out), Batch(Header + Rows(bars)));
    }
    {
        SCOPED_TRACE("a long history written while the next bars compute, in one process");
        const std::string history = Header + Rows(Bars(600000));
        const ProcessResult run = RunProcess(
            "/bin/sh", {"-c", "BARHOST_UNSUPERVISED=1 exec \"$0\" --follow -", BarhostPath()}, history);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_TRUE(run.Out == Batch(history)) << run.Err;
    }
    {
        SCOPED_TRACE("rotated");
        const std::vector<Bar> first = Bars(4);
        const std::vector<Bar> other = Bars(3, 100000);
        std::vector<Bar> older = Bars(3);
        older[1].Close = older[1].High;  // not the bar seen at that time: the record starts afresh
        const FollowedFile file;
        const TempDir dir;
        file.Append(Header + Rows(first));
        ChildProcess follow(BarhostPath(), {"--follow", file.Path, "-o", dir / "live.csv"});
        const auto rows = [&] {
            return FileExists(dir / "live.csv") ? RowCount(ReadFile(dir / "live.csv")) : 0;
        };
        ASSERT_TRUE(WaitFor([&] { return rows() == 4; }, 10s));
        file.Rotate(Header + Rows(older) + Rows(other));
        ASSERT_TRUE(WaitFor([&] { return rows() == 4 + 1 + 6; }, 10s)) << ReadFile(dir / "live.csv");
        follow.Signal(SIGTERM);
        const ProcessResult done = follow.Wait();
        EXPECT_EQ(done.Exit, 0) << done.Err;
        EXPECT_EQ(ReadFile(dir / "live.csv"), Batch(Header + Rows(older) + Rows(other)));
    }
}

TEST(LiveFeedTest, ATruncatedFileIsReadAgainAndNoStaleBarIsComputed) {
    const std::vector<Bar> bars = Bars(5);
    const FollowedFile file;
    file.Append(Header + Rows({bars.begin(), bars.begin() + 3}) + std::string(40, ' ') + "\n");
    ChildProcess follow(BarhostPath(), {"--follow", file.Path});
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 3; }, 10s));
    std::filesystem::resize_file(file.Path, 0);
    ASSERT_TRUE(follow.ReadErrUntil(
        [](const std::string& err) { return err.find("the file was truncated") != std::string::npos; }, 10s));
    // The same history and two bars more.
    file.Append(Header + Rows(bars));
    ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 5; }, 10s))
        << follow.Out();
    follow.Signal(SIGINT);
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(done.Out, Batch(Header + Rows(bars)));
    EXPECT_EQ(done.Err, "barhost: " + file.Path +
                            ": the file was truncated; reading it again from its start\n"
                            "barhost: stopped by Interrupt after 5 bars\n");
}

TEST(LiveFeedTest, AHeaderlessFeedIsNamedByHeader) {
    const std::vector<Bar> bars = Bars(20);
    const std::string batch = Batch(Header + Rows(bars));
    const ProcessResult follow =
        Barhost({"--follow", "--header", "Date,Open,High,Low,Close", "-"}, Rows(bars));
    EXPECT_EQ(follow.Exit, 0) << follow.Err;
    EXPECT_EQ(follow.Out, batch);
    const ProcessResult whole = Barhost({"--header", "Date,Open,High,Low,Close", "-"}, Rows(bars));
    EXPECT_EQ(whole.Out, batch);
    // The text's own first line is line 1.
    const ProcessResult bad =
        Barhost({"--header", "Date,Open,High,Low,Close", "-"}, Rows(bars) + "x,1,2,3,4\n");
    EXPECT_EQ(bad.Exit, 1);
    EXPECT_NE(bad.Err.find("stdin:21:1: 'x' is not a time"), std::string::npos) << bad.Err;
}

// The last row without its line end is computed when the run is stopped; a cut-off one is said.
TEST(LiveFeedTest, StoppingComputesACompleteLastRowWithoutLineEnd) {
    const std::vector<Bar> bars = Bars(3);
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete);
        const FollowedFile file;
        std::string last = bars[2].Row();
        last.pop_back();
        file.Append(Header + bars[0].Row() + bars[1].Row() + (complete ? last : last.substr(0, 25)));
        ChildProcess follow(BarhostPath(), {"--follow", file.Path});
        ASSERT_TRUE(follow.ReadUntil([](const std::string& out) { return RowCount(out) == 2; }, 10s));
        std::this_thread::sleep_for(300ms);
        follow.Signal(SIGTERM);
        const ProcessResult done = follow.Wait();
        EXPECT_EQ(done.Exit, 0) << done.Err;
        if (complete) {
            EXPECT_EQ(done.Out, Batch(Header + Rows(bars)));
        } else {
            EXPECT_EQ(RowCount(done.Out), 2u);
            EXPECT_NE(done.Err.find("feed.csv:4:26: the input ends in the middle of a line"),
                      std::string::npos)
                << done.Err;
            EXPECT_NE(done.Err.find("; that line was not computed"), std::string::npos) << done.Err;
        }
    }
}

// The examples of --help that read a growing file, run as printed (with tail stopped after a while).
TEST(LiveFeedTest, TheHelpsTailExamplesWorkAsPrinted) {
    const std::string help = Barhost({"--help"}).Out;
    std::vector<std::string> examples;
    for (const std::string& line : SplitLines(help)) {
        if (line.find("tail ") != std::string::npos && line.find("| barhost") != std::string::npos) {
            examples.push_back(line.substr(line.find("tail ")));
        }
    }
    ASSERT_EQ(examples.size(), 2u) << help;
    const std::vector<Bar> bars = Bars(15);
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        const TempDir dir;
        dir.Write("prices.csv", Header + Rows({bars.begin(), bars.begin() + 12}));
        std::string command = "timeout 2 " + example;
        command.replace(command.find("barhost"), 7, "\"$0\"");
        ChildProcess shell("/bin/sh", {"-c", "cd " + dir.Path().string() + " && " + command, BarhostPath()});
        std::this_thread::sleep_for(500ms);
        {
            std::ofstream append(dir / "prices.csv", std::ios::app | std::ios::binary);
            append << Rows({bars.begin() + 12, bars.end()});
        }
        const ProcessResult done = shell.Wait();
        EXPECT_EQ(done.Exit, 0) << done.Err;
        if (example.find("-n 0") != std::string::npos) {
            // Only the rows that came after the start.
            EXPECT_EQ(done.Out, Batch(Header + Rows({bars.begin() + 12, bars.end()})));
        } else {
            EXPECT_EQ(done.Out, Batch(Header + Rows(bars)));
        }
    }
}

bool IsDigitAt(const std::string& text, std::size_t at) {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

// Whether the number at err[at] ends a list of line numbers that "line " or "lines " begins.
bool InListOfLines(const std::string& err, std::size_t at) {
    for (;;) {
        if (at >= 5 && err.compare(at - 5, 5, "line ") == 0) {
            return true;
        }
        if (at >= 6 && err.compare(at - 6, 6, "lines ") == 0) {
            return true;
        }
        if (at < 3 || err.compare(at - 2, 2, ", ") != 0 || !IsDigitAt(err, at - 3)) {
            return false;
        }
        at -= 2;
        while (at > 0 && IsDigitAt(err, at - 1)) {
            --at;
        }
    }
}

// Whether err says what: a text as a whole (a line number in it followed by no other digit); "line N"
// also where N is one of a list ("lines 3, 50002"), however the messages grouped the lines.
bool Says(const std::string& err, const std::string& what) {
    const std::string prefix = "line ";
    const std::string number = what.substr(std::min(what.size(), prefix.size()));
    if (what.starts_with(prefix) && !number.empty() &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        for (std::size_t at = err.find(number); at != std::string::npos; at = err.find(number, at + 1)) {
            if ((at == 0 || !IsDigitAt(err, at - 1)) && !IsDigitAt(err, at + number.size()) &&
                InListOfLines(err, at)) {
                return true;
            }
        }
        return false;
    }
    const std::size_t at = err.find(what);
    return at != std::string::npos && !IsDigitAt(err, at + what.size());
}

// A history long enough to be parsed in pieces on several threads, with what makes a piece unfit to
// be read apart somewhere in it: the follow still gives what reading it in one go gives, the values
// of the batch run and the lines its messages name.
TEST(LiveFeedTest, ALongHistoryParsedInPiecesGivesTheBatchResult) {
    const std::vector<Bar> bars = Bars(200000);
    const auto with = [&](const std::function<void(std::vector<std::string>&)>& change) {
        std::vector<std::string> rows;
        for (const Bar& bar : bars) {
            rows.push_back(bar.Row());
        }
        change(rows);
        std::string text = Header;
        for (const std::string& row : rows) {
            text += row;
        }
        return text;
    };
    const auto lineOf = [](std::size_t row) { return std::to_string(row + 2); };  // after the header
    struct Case {
        const char* Name;
        std::string Followed;  // as it arrives
        std::string Final;     // the bars as they end, read in one go
        std::vector<std::string> Args;
        std::vector<std::string> Said;  // in the follow's messages
    };
    Bar corrected = bars[30000];
    corrected.Close = corrected.Low;
    Bar tick = bars[119999];
    tick.Close = tick.High;
    const std::vector<Case> cases{
        {"a late correction and a tick among the bars",
         with([&](std::vector<std::string>& rows) {
             rows.insert(rows.begin() + 120000, {tick.Row(), bars[119999].Row()});
             rows.insert(rows.begin() + 60000, corrected.Row());
         }),
         with([&](std::vector<std::string>& rows) { rows[30000] = corrected.Row(); }),
         {},
         {}},
        {"rows skipped for missing prices, in different pieces",
         with([](std::vector<std::string>& rows) {
             for (const std::size_t row : {1u, 50000u, 90000u, 190000u}) {
                 rows[row] = rows[row].substr(0, rows[row].rfind(',') + 1) + "N/A\n";
             }
         }),
         {},
         {"--skip-invalid"},
         // However the reads grouped them ("line 3", then "lines 50002, 90002", or "lines 3, 50002", ...).
         {"line " + lineOf(1), "line " + lineOf(50000), "line " + lineOf(90000), "line " + lineOf(190000)}},
        {"a bar that looks wrong far into the history",
         with([](std::vector<std::string>& rows) {
             rows[150000] = rows[150000].substr(0, 21) + "100,90,95,99\n";
         }),
         {},
         {},
         {"1 bar looks wrong", "line " + lineOf(150000)}},
        {"a footer after the history",
         with([](std::vector<std::string>& rows) { rows.push_back("Downloaded from a terminal\n"); }),
         {},
         {},
         {"line " + lineOf(200000) + " ('Downloaded from a terminal') is no bar but a footer"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string& final = test.Final.empty() ? test.Followed : test.Final;
        std::vector<std::string> batchArgs = test.Args;
        batchArgs.push_back("-");
        const ProcessResult batch = Barhost(batchArgs, final);
        ASSERT_EQ(batch.Exit, 0) << batch.Err;
        const TempDir dir;
        std::vector<std::string> args{"--follow", "-", "-q", "-o", dir / "live.csv"};
        args.insert(args.end(), test.Args.begin(), test.Args.end());
        const ProcessResult done = Barhost(args, test.Followed);
        ASSERT_EQ(done.Exit, 0) << done.Err;
        EXPECT_TRUE(ReadFile(dir / "live.csv") == batch.Out);
        if (test.Said.empty()) {
            EXPECT_EQ(done.Err, "");
        }
        for (const std::string& said : test.Said) {
            EXPECT_TRUE(Says(done.Err, said)) << said << " in:\n" << done.Err;
        }
    }
    {
        SCOPED_TRACE("a price that is not a number far into the history: the line and column of the batch");
        const std::string input = with([](std::vector<std::string>& rows) {
            rows[110000].replace(rows[110000].rfind(',') + 1, 1, "x");
        });
        const ProcessResult batch = Barhost({"-"}, input);
        ASSERT_EQ(batch.Exit, 1);
        ASSERT_NE(batch.Err.find(":" + lineOf(110000) + ":"), std::string::npos) << batch.Err;
        const ProcessResult done = Barhost({"--follow", "-"}, input);
        EXPECT_EQ(done.Exit, 1);
        EXPECT_NE(done.Err.find(batch.Err.substr(0, batch.Err.find('\n'))), std::string::npos) << done.Err;
        EXPECT_EQ(RowCount(done.Out), 110000u);
    }
}

// A million rows through a pipe, cut at random, with updates of the forming bar.
TEST(LiveFeedTest, SoakOfAMillionRowsThroughAPipe) {
    std::mt19937 random(11);
    const std::vector<Bar> bars = Bars(510000);
    const std::string ticks = Ticks(bars, random);
    ASSERT_GE(std::count(ticks.begin(), ticks.end(), '\n'), 1000000);
    ChildProcess follow(BarhostPath(), {"--follow", "-"});
    FeedInPieces(follow, Header + ticks, random, 200000);
    const ProcessResult done = follow.Wait();
    EXPECT_EQ(done.Exit, 0) << done.Err;
    EXPECT_EQ(Folded(done.Out), Batch(Header + Rows(bars)));
}

}  // namespace
