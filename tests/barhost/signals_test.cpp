// SIGINT, SIGTERM and SIGHUP while barhost reads, computes or writes a large input: it ends with
// 128 + the signal, removes every temporary, and the outputs that were there stay as they were.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Builds rows without a date column, so the reader has no time column to use. The base cycles
// through 100 to 149 and each bar stays consistent: bar 0 is "100.5,100.9,100.1,100.25", and bar
// 50 repeats it.
std::string LargeInput(std::size_t bars) {
    std::string text = "Open,High,Low,Close\n";
    for (std::size_t i = 0; i < bars; ++i) {
        const std::string base = std::to_string(100 + static_cast<int>(i % 50));
        text += base + ".5," + base + ".9," + base + ".1," + base + ".25\n";
    }
    return text;
}

// Built on first use and shared by all cases. Each row is 25 bytes after a 20-byte header, so
// 200000 bars make 5,000,020 bytes.
const std::string& Large() {
    static const std::string text = LargeInput(200000);
    return text;
}

enum class Stage { Reading, Computing, Writing };

struct StopCase {
    const char* Name;
    Stage At;
    int Signal;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const StopCase& test, std::ostream* out) { *out << test.Name; }

class StopSignal : public testing::TestWithParam<StopCase> {};

// Sets up the outputs and the input for one stage, starts barhost, waits for a sign that it has
// reached that stage, sends the signal and then compares the folder with what was there before. It
// returns void because the ASSERT macros need that; a failed one leaves only this function, so the
// caller still goes on to its next launcher.
void StopAndCheck(const StopCase& test, const Launcher& launcher) {
    const TempDir dir;
    dir.Write("v.csv", "old values\n");
    dir.Write("c.svg", "old chart\n");
    std::set<std::string> entries{"v.csv", "c.svg"};
    std::vector<std::string> args{"-o", dir / "v.csv", "--chart", dir / "c.svg"};
    int fifo = -1;
    switch (test.At) {
    case Stage::Reading:
        args.insert(args.end(), {"--plugin", AsiPluginPath(), "-"});  // read from a pipe that stays open
        break;
    case Stage::Computing:
        args.insert(args.end(), {"--plugin", SleepyPluginPath(), dir.Write("in.csv", Large())});
        entries.insert("in.csv");
        break;
    case Stage::Writing:
        // The chart goes to a pipe that nobody reads, so barhost stops there, after the values.
        ASSERT_EQ(::mkfifo((dir / "pipe.svg").c_str(), 0666), 0);
        // Opened before the child starts: a non-blocking open for reading succeeds without a
        // writer, while a blocking one would wait here for a writer that does not exist yet. With
        // this end open, barhost's own open for writing need not wait either.
        fifo = ::open((dir / "pipe.svg").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fifo, 0);
        // Replaces the arguments set above, so in this case c.svg is a bystander and pipe.svg is
        // the chart.
        args = {"-o",
                dir / "v.csv",
                "--chart",
                dir / "pipe.svg",
                "--plugin",
                AsiPluginPath(),
                dir.Write("in.csv", Large())};
        entries.insert({"in.csv", "pipe.svg"});
        break;
    }
    ChildProcess child(launcher.Program(), launcher.Arguments(args));
    switch (test.At) {
    case Stage::Reading:
        // Only half of the text is sent, and the cut may fall inside a row. Without an end of
        // input barhost has to keep waiting for more.
        child.Write(Large().substr(0, Large().size() / 2));
        // The predicate never holds, so this is just a pause bounded by 100 ms that gives barhost
        // time to start reading. Its result is not checked for that reason.
        child.ReadErrUntil([](const std::string&) { return false; }, 100ms);
        break;
    case Stage::Computing:
        // After the reader's note that the input has no time column.
        ASSERT_TRUE(
            child.ReadErrUntil([](const std::string& err) { return err.ends_with("computing\n"); }, 20s));
        break;
    case Stage::Writing: {
        // The first chart bytes make the pipe readable and poll returns 1; after 20 s without any
        // it returns 0 and the case fails. The bytes are left unread, so the pipe stays full.
        pollfd ready{fifo, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "no chart came";
        break;
    }
    }
    child.Signal(test.Signal);
    const ProcessResult done = child.Wait(false);
    // Closed only once the child has ended: closing it earlier would break the pipe under the
    // writer, and SIGPIPE or a write error could end the run instead of the signal under test.
    if (fifo >= 0) {
        ::close(fifo);
    }
    // For example 130 for SIGINT (2), 143 for SIGTERM (15) and 129 for SIGHUP (1).
    EXPECT_EQ(done.Exit, 128 + test.Signal) << done.Err;
    EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
    if (test.At != Stage::Writing) {
        EXPECT_EQ(ReadFile(dir / "c.svg"), "old chart\n");
    }
    // An exact comparison that also sees dot files, so a leftover temporary under any name in this
    // folder fails the case.
    EXPECT_EQ(FolderEntries(dir.Path()), entries);
}

TEST_P(StopSignal, EndsWithItsStatusAndLeavesTheOutputsAsTheyWere) {
    for (const Launcher& launcher : Launchers()) {
        SCOPED_TRACE(launcher.Name);
        StopAndCheck(GetParam(), launcher);
    }
}

// Three stages times three signals. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Each, StopSignal,
                         testing::Values(StopCase{"InterruptWhileReading", Stage::Reading, SIGINT},
                                         StopCase{"TerminateWhileReading", Stage::Reading, SIGTERM},
                                         StopCase{"HangUpWhileReading", Stage::Reading, SIGHUP},
                                         StopCase{"InterruptWhileComputing", Stage::Computing, SIGINT},
                                         StopCase{"TerminateWhileComputing", Stage::Computing, SIGTERM},
                                         StopCase{"HangUpWhileComputing", Stage::Computing, SIGHUP},
                                         StopCase{"InterruptWhileWriting", Stage::Writing, SIGINT},
                                         StopCase{"TerminateWhileWriting", Stage::Writing, SIGTERM},
                                         StopCase{"HangUpWhileWriting", Stage::Writing, SIGHUP}),
                         [](const testing::TestParamInfo<StopCase>& each) { return each.param.Name; });

// Standard output piped into a reader that quits early (head): barhost ends as a program killed by
// SIGPIPE would, quietly, but with its temporaries removed and no output published.
TEST(StopSignalTest, AReaderThatGoesAwayEndsTheRunWithoutTemporaries) {
    for (const Launcher& launcher : Launchers()) {
        SCOPED_TRACE(launcher.Name);
        const TempDir dir;
        dir.Write("c.svg", "old chart\n");
        std::string command;
        // Values well beyond what a pipe holds.
        for (const std::string& word :
             launcher.Arguments({"--plugin", AsiPluginPath(), "--chart", dir / "c.svg",
                                 dir.Write("in.csv", LargeInput(20000))})) {
            // Single quotes keep the shell from expanding the "$0" and "$@" in the launcher's
            // script, which must reach the inner shell as they are. This relies on no word
            // containing a single quote itself.
            command += " '" + word + "'";
        }
        // A pipeline reports the status of its last command, here head, so the subshell saves
        // barhost's own status to a file. That echo is redirected and does not touch the broken
        // pipe.
        const ProcessResult run =
            RunProcess("/bin/sh", {"-c", "('" + launcher.Program() + "'" + command + "; echo $? > " +
                                             (dir / "status") + ") | head -c 10 > /dev/null"});
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Err.find("write"), std::string::npos) << run.Err;
        // 128 + 13, the status a shell gives for a program killed by SIGPIPE.
        EXPECT_EQ(ReadFile(dir / "status"), "141\n");
        EXPECT_EQ(ReadFile(dir / "c.svg"), "old chart\n");
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"c.svg", "in.csv", "status"}));
    }
}

}  // namespace
