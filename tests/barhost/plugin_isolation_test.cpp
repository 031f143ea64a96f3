// What no handler inside a process can catch: a plug-in that ends the process from its call or a
// thread of its own (_exit, exit, abort, an exception nobody catches), forks, spins past a --timeout
// or a stop, prints once its call has returned, or leaves a thread running in its code. barhost
// computes in a process it watches: each case ends with one line that names the plug-in, the input
// and what happened, nothing published, no temporary left, exit 3; a thread left running ends with
// the process, and the run is as good as any.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string Header = "Date,Open,High,Low,Close\n";

struct Case {
    const char* Name;
    int Close;
    std::vector<std::string> Options;
    std::string What;  // "barhost: plug-in PLUGIN WHAT while computing INPUT; nothing was written"
};

void PrintTo(const Case& test, std::ostream* out) { *out << test.Name; }

const std::string Exited =
    "ended the process with status 0 (exit() or _exit(), on a thread of its own or in its call)";
const std::string Aborted =
    "aborted on a thread of its own (abort(), a failed assertion or an exception nobody caught)";

class PluginIsolation : public testing::TestWithParam<Case> {};

TEST_P(PluginIsolation, EndsNamedWithNothingPublished) {
    const Case& test = GetParam();
    for (const Launcher& launcher : Launchers()) {
        SCOPED_TRACE(launcher.Name);
        const TempDir dir;
        const std::string input = dir.Write("in.csv", WithClose(test.Close));
        dir.Write("v.csv", "old values\n");
        dir.Write("c.svg", "old chart\n");
        std::vector<std::string> args{"--plugin", OwnThreadsPluginPath(), input, "-o", dir / "v.csv",
                                      "--chart",  dir / "c.svg"};
        args.insert(args.end(), test.Options.begin(), test.Options.end());
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult run = RunProcess(launcher.Program(), launcher.Arguments(args));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(run.Exit, 3) << run.Err;
        const std::string line =
            "barhost: plug-in " + OwnThreadsPluginPath() + " " + test.What + " while computing " + input;
        EXPECT_NE(run.Err.find(line), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Err.ends_with("\n")) << run.Err;
        // One line of barhost's (after what the C++ run-time says of an exception nobody caught).
        EXPECT_EQ(run.Err.find("barhost: "), run.Err.rfind("barhost: ")) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
        EXPECT_EQ(ReadFile(dir / "c.svg"), "old chart\n");
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"in.csv", "v.csv", "c.svg"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Each, PluginIsolation,
                         testing::Values(Case{"UnderscoreExitInItsCall", 301, {}, Exited},
                                         Case{"ExitOnAThreadOfItsOwn", 302, {}, Exited},
                                         Case{"AbortOnAThreadOfItsOwn", 303, {}, Aborted},
                                         Case{"AnExceptionNobodyCatchesOnAThreadOfItsOwn", 304, {}, Aborted},
                                         Case{"SpinsPastTheTimeout",
                                              308,
                                              {"--timeout", "0.5"},
                                              "did not return within 0.5 s (--timeout)"}),
                         [](const testing::TestParamInfo<Case>& each) { return each.param.Name; });

// A plug-in that forks: its copy of barhost does nothing more, and the run fails naming it, so that no
// second barhost writes the same file.
TEST(PluginIsolationTest, AForkIsAFaultAndItsCopyWritesNothing) {
    const TempDir dir;
    const std::string input = dir.Write("in.csv", WithClose(307));
    dir.Write("v.csv", "old values\n");
    const ProcessResult run = Barhost({"--plugin", OwnThreadsPluginPath(), input, "-o", dir / "v.csv"});
    EXPECT_EQ(run.Exit, 3) << run.Err;
    EXPECT_EQ(run.Err,
              "barhost: plug-in " + OwnThreadsPluginPath() + " failed on " + input +
                  ": it started a process of its own (fork()), which would run on as a second barhost\n");
    EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"in.csv", "v.csv"}));
}

// A thread of the plug-in's own that still runs its code when barhost is done: the plug-in is never
// unloaded under it, and the run is as any other.
TEST(PluginIsolationTest, AThreadLeftRunningInThePluginEndsWithTheProcess) {
    const TempDir dir;
    const std::string input = dir.Write("in.csv", WithClose(306));
    const ProcessResult run = Barhost({"-q", "--plugin", OwnThreadsPluginPath(), input, "-o", dir / "v.csv"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(SplitLines(ReadFile(dir / "v.csv")).size(), 5u);
}

// Followed: the same faults end the follow, named, with the rows before them written; a plug-in that
// spins on a live bar ends within a second of SIGTERM; text its thread writes after the call never
// reaches the rows on standard output.
TEST(PluginIsolationTest, FollowedTheFaultsEndTheRunNamed) {
    const std::string named = "barhost: plug-in " + OwnThreadsPluginPath() + " ";
    const std::string rowsBefore = " while computing stdin; the rows before it were written, nothing more\n";
    struct Followed {
        const char* Name;
        int Close;
        int Stop;  // the signal sent once the bar is, or 0
        std::string Err;
    };
    for (const Followed& test : {
             Followed{"exit on its own thread", 302, false, named + Exited + rowsBefore},
             Followed{"abort on its own thread", 303, false, named + Aborted + rowsBefore},
             Followed{"spinning past the stop", 308, true,
                      named + "did not return within 0.9 s after the stop was asked" + rowsBefore},
             Followed{
                 "printing after its call", 305, false,
                 named +
                     "failed: it wrote 5 bytes to standard output on a thread of its own, where the values "
                     "go (kept away from them): 'late\\x0A'\n"},
         }) {
        SCOPED_TRACE(test.Name);
        ChildProcess follow(BarhostPath(), {"--plugin", OwnThreadsPluginPath(), "--follow", "-"});
        follow.Write(Header + "2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n");
        ASSERT_TRUE(follow.ReadUntil(
            [](const std::string& out) { return std::count(out.begin(), out.end(), '\n') == 3; }, 10s))
            << follow.Out();
        const std::string c = std::to_string(test.Close);
        follow.Write("2024-01-04," + c + "," + c + "," + c + "," + c + "\n");
        if (test.Close == 305) {
            std::this_thread::sleep_for(300ms);
            follow.Write("2024-01-05,10,12,9,11\n");
        }
        const auto sent = std::chrono::steady_clock::now();
        if (test.Stop != 0) {
            std::this_thread::sleep_for(200ms);
            follow.Signal(test.Stop);
        }
        const ProcessResult done = follow.Wait(test.Stop == 0);
        if (test.Stop != 0) {
            EXPECT_LT(std::chrono::steady_clock::now() - sent, 200ms + 1500ms);
        }
        EXPECT_EQ(done.Exit, 3) << done.Err;
        EXPECT_TRUE(done.Err.ends_with(test.Err)) << done.Err;
        EXPECT_TRUE(done.Out.starts_with("Date,Close\n2024-01-02,11\n2024-01-03,13.5\n")) << done.Out;
        EXPECT_EQ(done.Out.find("late"), std::string::npos) << done.Out;
    }
}

}  // namespace
