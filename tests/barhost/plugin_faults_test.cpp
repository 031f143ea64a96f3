// A plug-in that crashes, throws what is not a std::exception, or plots nothing: barhost says which
// plug-in and which input, exits 3 (a warning only for plotting nothing), and publishes nothing of a
// failed input.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

const std::string Header = "Date,Open,High,Low,Close\n";
const std::string Good = "2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n";

// Bars about the close, so that the one with that close is no outlier of its own.
std::string WithClose(int close) {
    const std::string c = std::to_string(close);
    const std::string near = "," + c + ".5," + std::to_string(close + 1) + ".5," + std::to_string(close - 1) +
                             ".5," + c + ".5\n";
    return Header + "2024-01-02" + near + "2024-01-03" + near + "2024-01-04," + c + "," + std::to_string(close + 1) +
           "," + std::to_string(close - 1) + "," + c + "\n2024-01-05" + near;
}

struct Fault {
    const char* Name;
    std::string Plugin;
    std::string Input;
    int Exit;
    std::string Verb;      // "barhost: plug-in PLUGIN VERB on INPUT REASON", the input as given
    std::string Reason;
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
    EXPECT_NE(run.Err.find("barhost: plug-in " + fault.Plugin + " " + fault.Verb + " on " + input + fault.Reason),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
    EXPECT_EQ(ReadFile(dir / "c.svg"), "old chart\n");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"in.csv", "v.csv", "c.svg"}));
}

const std::string Crashed = "crashed";
const std::string Failed = "failed";
const std::string Nothing = "); nothing was written";

INSTANTIATE_TEST_SUITE_P(
    Each, PluginFaults,
    testing::Values(
        Fault{"NullWrite", CrashingPluginPath(), WithClose(101), 3,
              Crashed, " (segmentation fault: a bad memory access" + Nothing},
        Fault{"DivisionByZero", CrashingPluginPath(), WithClose(102), 3,
              Crashed, " (arithmetic fault, such as an integer division by zero" + Nothing},
        Fault{"IllegalInstruction", CrashingPluginPath(), WithClose(103), 3, Crashed, " (illegal instruction" + Nothing},
        Fault{"BusError", CrashingPluginPath(), WithClose(104), 3, Crashed, " (bus error: a bad memory access" + Nothing},
        Fault{"StackOverflow", CrashingPluginPath(), WithClose(105), 3,
              Crashed, " (segmentation fault: a bad memory access" + Nothing},
        Fault{"ThrowsAnInt", ThrowsIntPluginPath(), Header + Good, 3,
              Failed, ": it threw an exception that is not a std::exception"},
        Fault{"ThrowsAStdException", TestPluginPath(), WithClose(13), 3,
              Failed, ": a close of 13 on bar 2"}),
    [](const testing::TestParamInfo<Fault>& each) { return each.param.Name; });

TEST(PluginFaultsTest, APluginThatPlotsNothingIsWarnedAbout) {
    const ProcessResult run = Barhost({"--plugin", PlotsNothingPluginPath(), "-"}, Header + Good);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "barhost: warning: plug-in " + PlotsNothingPluginPath() +
                           " plotted nothing for stdin: the values have no column of its own\n");
    EXPECT_EQ(run.Out, "Date\n2024-01-02\n2024-01-03\n");
}

// One input of several crashes the plug-in: the whole run ends, and no input's outputs stay half made.
TEST(PluginFaultsTest, ACrashAmongSeveralInputsLeavesNoTemporaries) {
    for (const Launcher& launcher : Launchers()) {
        SCOPED_TRACE(launcher.Name);
        const TempDir dir;
        std::vector<std::string> args{"--plugin", CrashingPluginPath(), "-j", "4", "--out-dir", dir / "out", "--charts"};
        for (int i = 0; i < 8; ++i) {
            args.push_back(dir.Write("in" + std::to_string(i) + ".csv", i == 5 ? WithClose(101) : Header + Good));
        }
        const ProcessResult run = RunProcess(launcher.Program(), launcher.Arguments(args));
        EXPECT_EQ(run.Exit, 3) << run.Err;
        EXPECT_NE(run.Err.find("crashed on " + (dir / "in5.csv") + " (segmentation fault"), std::string::npos) << run.Err;
        for (const std::string& name : FolderEntries(dir / "out")) {
            EXPECT_NE(name.front(), '.') << "a temporary left: " << name;
        }
    }
}

// In follow mode the rows before the crash stay written, and the message says so.
TEST(PluginFaultsTest, ACrashWhileFollowingSaysWhatWasWritten) {
    const ProcessResult run = Barhost({"--plugin", CrashingPluginPath(), "--follow", "-"}, WithClose(101));
    EXPECT_EQ(run.Exit, 3) << run.Err;
    EXPECT_NE(run.Err.find("barhost: plug-in " + CrashingPluginPath() +
                           " crashed on stdin (segmentation fault: a bad memory access); the rows before it were "
                           "written, nothing more"),
              std::string::npos)
        << run.Err;
}

}  // namespace
