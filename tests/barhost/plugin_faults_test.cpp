// A plug-in that crashes, aborts, calls exit(), raises a stop signal on itself, prints to standard
// output, throws what is not a std::exception, or plots nothing: barhost says which plug-in and which
// input, exits 3 (a warning only for plotting nothing), and publishes nothing of a failed input.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string Header = "Date,Open,High,Low,Close\n";
const std::string Good = "2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n";

struct Fault {
    const char* Name;
    std::string Plugin;
    std::string Input;
    int Exit;
    std::string Verb;  // "barhost: plug-in PLUGIN VERB on INPUT REASON", the input as given
    std::string Reason;
    int Lines = 1;  // on stderr: the plug-in's own words (an assertion's) before barhost's
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.Name; }

class PluginFaults : public testing::TestWithParam<Fault> {};

TEST_P(PluginFaults, AreNamedAndPublishNothing) {
    const Fault& fault = GetParam();
    const TempDir dir;
    const std::string input = dir.Write("in.csv", fault.Input);
    dir.Write("v.csv", "old values\n");
    dir.Write("c.svg", "old chart\n");
    const ProcessResult run =
        Barhost({"--plugin", fault.Plugin, input, "-o", dir / "v.csv", "--chart", dir / "c.svg"});
    EXPECT_EQ(run.Exit, fault.Exit) << run.Err;
    EXPECT_NE(
        run.Err.find("barhost: plug-in " + fault.Plugin + " " + fault.Verb + " on " + input + fault.Reason),
        std::string::npos)
        << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), fault.Lines) << run.Err;
    EXPECT_TRUE(run.Err.ends_with(fault.Reason + "\n")) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
    EXPECT_EQ(ReadFile(dir / "c.svg"), "old chart\n");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"in.csv", "v.csv", "c.svg"}));
}

const std::string Crashed = "crashed";
const std::string Failed = "failed";
const std::string Nothing = "); nothing was written";
const std::string Aborted = " (aborted: abort(), a failed assertion or std::terminate" + Nothing;

INSTANTIATE_TEST_SUITE_P(
    Each, PluginFaults,
    testing::Values(
        Fault{"NullWrite", CrashingPluginPath(), WithClose(101), 3, Crashed,
              " (segmentation fault: a bad memory access" + Nothing},
        Fault{"DivisionByZero", CrashingPluginPath(), WithClose(102), 3, Crashed,
              " (arithmetic fault, such as an integer division by zero" + Nothing},
        Fault{"IllegalInstruction", CrashingPluginPath(), WithClose(103), 3, Crashed,
              " (illegal instruction" + Nothing},
        Fault{"BusError", CrashingPluginPath(), WithClose(104), 3, Crashed,
              " (bus error: a bad memory access" + Nothing},
        Fault{"StackOverflow", CrashingPluginPath(), WithClose(105), 3, Crashed,
              " (segmentation fault: a bad memory access" + Nothing},
        Fault{"ThrowsAnInt", ThrowsIntPluginPath(), Header + Good, 3, Failed,
              ": it threw an exception that is not a std::exception"},
        Fault{"ThrowsAStdException", TestPluginPath(), WithClose(13), 3, Failed, ": a close of 13 on bar 2"},
        Fault{"ThrowsAMessageOfAMebibyte", TestPluginPath(), WithClose(1313), 3, Failed,
              ": " + std::string(63, 'x') + "\\n" + std::string(63, 'x') + "\\n" + std::string(63, 'x') +
                  "\\n" + std::string(63, 'x') + "\\n" + std::string(63, 'x') + "\\n" + std::string(63, 'x') +
                  "\\n" + std::string(16, 'x') + "... (1048576 bytes in all, the rest not shown)"},
        Fault{"Aborts", CrashingPluginPath(), WithClose(201), 3, Crashed, Aborted},
        Fault{"FailsAnAssertion", CrashingPluginPath(), WithClose(202), 3, Crashed, Aborted, 2},
        Fault{"Terminates", CrashingPluginPath(), WithClose(203), 3, Crashed, Aborted, 2},
        Fault{"CallsExit", CrashingPluginPath(), WithClose(204), 3, Crashed,
              " (it called exit(), which would end barhost" + Nothing},
        Fault{"CallsQuickExit", CrashingPluginPath(), WithClose(205), 3, Crashed,
              " (it called quick_exit(), which would end barhost" + Nothing},
        Fault{"RaisesSigtermOnItself", CrashingPluginPath(), WithClose(206), 3, Failed,
              ": it raised a stop signal on itself (Terminated), which would end barhost"}),
    [](const testing::TestParamInfo<Fault>& each) { return each.param.Name; });

// What a plug-in prints to standard output never reaches the values: with -o FILE it is a warning and
// the run completes; with the values on standard output the run fails, as the values' reader would
// have got the text. Printed in its call, by the C library or straight to descriptor 1.
TEST(PluginFaultsTest, PrintingIsAWarningWithAFileAndAFailureOnStandardOutput) {
    struct Case {
        const char* Name;
        int Close;
        std::string Printed;  // as quoted in the message
        std::size_t Bytes;
    };
    for (const Case& test : {Case{"stdio", 207, "'debug: close 207\\x0A'", 17},
                             Case{"descriptor 1", 208, "'2024-01-04,0\\x0A'", 13}}) {
        SCOPED_TRACE(test.Name);
        const TempDir dir;
        const std::string input = dir.Write("in.csv", WithClose(test.Close));
        const ProcessResult toFile =
            Barhost({"-q", "--plugin", CrashingPluginPath(), input, "-o", dir / "v.csv"});
        EXPECT_EQ(toFile.Exit, 0) << toFile.Err;
        EXPECT_EQ(toFile.Err, "barhost: warning: plug-in " + CrashingPluginPath() + " wrote " +
                                  std::to_string(test.Bytes) + " bytes to standard output while computing " +
                                  input +
                                  ", kept away from the values (which go to a file): " + test.Printed + "\n");
        EXPECT_EQ(toFile.Out, "");
        EXPECT_EQ(SplitLines(ReadFile(dir / "v.csv")).size(), 5u);

        const ProcessResult toStdout = Barhost({"--plugin", CrashingPluginPath(), input});
        EXPECT_EQ(toStdout.Exit, 3) << toStdout.Err;
        EXPECT_EQ(toStdout.Err, "barhost: plug-in " + CrashingPluginPath() + " failed on " + input +
                                    ": it wrote " + std::to_string(test.Bytes) +
                                    " bytes to standard output, where the values go: " + test.Printed + "\n");
        EXPECT_EQ(toStdout.Out, "");
    }
}

TEST(PluginFaultsTest, APluginThatPlotsNothingIsWarnedAbout) {
    const ProcessResult run = Barhost({"--plugin", PlotsNothingPluginPath(), "-"}, Header + Good);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "barhost: warning: plug-in " + PlotsNothingPluginPath() +
                           " plotted nothing for stdin: the values have no column of its own\n");
    EXPECT_EQ(run.Out, "Date\n2024-01-02\n2024-01-03\n");
}

// One input of several crashes the plug-in, aborts or exits on its thread: the whole run ends, the
// input is named, and no input's outputs stay half made.
TEST(PluginFaultsTest, ACrashAmongSeveralInputsLeavesNoTemporaries) {
    struct Case {
        int Close;
        std::string Said;
    };
    for (const Case& test :
         {Case{101, " (segmentation fault"}, Case{201, " (aborted"}, Case{204, " (it called exit()"}}) {
        for (const Launcher& launcher : Launchers()) {
            SCOPED_TRACE(launcher.Name + std::string(" ") + std::to_string(test.Close));
            const TempDir dir;
            std::vector<std::string> args{"--plugin",  CrashingPluginPath(), "-j",      "4",
                                          "--out-dir", dir / "out",          "--charts"};
            for (int i = 0; i < 8; ++i) {
                args.push_back(dir.Write("in" + std::to_string(i) + ".csv",
                                         i == 5 ? WithClose(test.Close) : Header + Good));
            }
            const ProcessResult run = RunProcess(launcher.Program(), launcher.Arguments(args));
            EXPECT_EQ(run.Exit, 3) << run.Err;
            EXPECT_NE(run.Err.find("crashed on " + (dir / "in5.csv") + test.Said), std::string::npos)
                << run.Err;
            for (const std::string& name : FolderEntries(dir / "out")) {
                EXPECT_NE(name.front(), '.') << "a temporary left: " << name;
                EXPECT_FALSE(name.starts_with("in5-")) << name;
            }
        }
    }
}

// On threads a self-raised stop signal fails that input alone, as an exception does: the others
// complete.
TEST(PluginFaultsTest, AFaultThatLeavesTheProcessFailsOneInputOfSeveral) {
    for (const int close : {206}) {
        SCOPED_TRACE(close);
        const TempDir dir;
        std::vector<std::string> args{"--plugin", CrashingPluginPath(), "-j", "4", "--out-dir", dir / "out"};
        for (int i = 0; i < 8; ++i) {
            args.push_back(
                dir.Write("in" + std::to_string(i) + ".csv", i == 5 ? WithClose(close) : Header + Good));
        }
        const ProcessResult run = Barhost(args);
        EXPECT_EQ(run.Exit, 3) << run.Err;
        EXPECT_NE(run.Err.find("failed on " + (dir / "in5.csv") + ": it "), std::string::npos) << run.Err;
        const std::set<std::string> written = FolderEntries(dir / "out");
        const auto has = [&](const std::string& input) {
            return std::any_of(written.begin(), written.end(),
                               [&](const std::string& name) { return name.starts_with(input + "-"); });
        };
        EXPECT_FALSE(has("in5"));
        EXPECT_TRUE(has("in0") || has("in7")) << run.Err;
        EXPECT_NE(run.Err.find("1 of 8 inputs failed"), std::string::npos) << run.Err;
    }
}

// Followed: the rows before stay on standard output, without a byte of what the plug-in printed, and
// a stop it raised on itself is a fault, not the end of the follow.
TEST(PluginFaultsTest, APluginThatPrintsOrStopsItselfWhileFollowingFailsTheFollow) {
    for (const int close : {206, 207, 208}) {
        SCOPED_TRACE(close);
        ChildProcess follow(BarhostPath(), {"--plugin", CrashingPluginPath(), "--follow", "-"});
        follow.Write(Header + Good);
        ASSERT_TRUE(follow.ReadUntil(
            [](const std::string& out) { return std::count(out.begin(), out.end(), '\n') == 3; }, 10s))
            << follow.Out();
        follow.Write("2024-01-04," + std::to_string(close) + "," + std::to_string(close) + "," +
                     std::to_string(close) + "," + std::to_string(close) + "\n");
        const ProcessResult done = follow.Wait();
        EXPECT_EQ(done.Exit, 3) << done.Err;
        EXPECT_EQ(done.Out, "Date,Close\n2024-01-02,11\n2024-01-03,13.5\n");
        EXPECT_NE(done.Err.find("barhost: plug-in " + CrashingPluginPath() + " failed on stdin: it "),
                  std::string::npos)
            << done.Err;
    }
}

// What a plug-in's initialisation does when it is loaded is guarded as Execute is.
TEST(PluginFaultsTest, APluginThatPrintsExitsOrAbortsWhenLoadedIsNamed) {
    const TempDir dir;
    const std::string input = dir.Write("in.csv", Header + Good);
    const std::string plugin = FaultyWhenLoadedPluginPath();
    const std::string named = "barhost: plug-in " + plugin;
    for (const auto& [fault, said] : std::vector<std::pair<std::string, std::string>>{
             {"print", named +
                           " failed when loaded: it wrote 15 bytes to standard output, where the values go: "
                           "'plug-in loaded\\x0A'\n"},
             {"exit",
              named +
                  " crashed when loaded (it called exit(), which would end barhost); nothing was written\n"},
             {"abort",
              named +
                  " crashed when loaded (aborted: abort(), a failed assertion or std::terminate); nothing "
                  "was written\n"}}) {
        SCOPED_TRACE(fault);
        const ProcessResult run = RunProcess(
            "/bin/sh", {"-c", "BARHOST_TEST_LOAD_FAULT=" + fault + " \"$0\" --plugin \"$1\" \"$2\"",
                        BarhostPath(), plugin, input});
        EXPECT_EQ(run.Exit, 3) << run.Err;
        EXPECT_EQ(run.Err, said);
        EXPECT_EQ(run.Out, "");
    }
}

// In follow mode the rows before the crash stay written, and the message says so.
TEST(PluginFaultsTest, ACrashWhileFollowingSaysWhatWasWritten) {
    const ProcessResult run = Barhost({"--plugin", CrashingPluginPath(), "--follow", "-"}, WithClose(101));
    EXPECT_EQ(run.Exit, 3) << run.Err;
    EXPECT_NE(
        run.Err.find("barhost: plug-in " + CrashingPluginPath() +
                     " crashed on stdin (segmentation fault: a bad memory access); the rows before it were "
                     "written, nothing more"),
        std::string::npos)
        << run.Err;
}

}  // namespace
