// What barhost does to the files it is told to write, case by case through the spawned program, with
// the state of the folder afterwards: contents, links, modes, owners, and no stray file. Every case
// runs as the user running the tests and, when that is root, once more as an unprivileged user, since
// folders and owners behave differently for the two, and once with named temporary files.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A header and three bars. The success message "wrote the values of 3 bars" in the cases counts
// these rows, so a row added here changes that expectation too.
const std::string Input = "Date,Open,High,Low,Close\n2024-01-02,10,12,9,11\n2024-01-03,12.5,14,12,13.5\n"
                          "2024-01-04,13,15,12.5,14\n";
const std::string Old = "old contents\n";

// Who runs barhost in a case, and how.
struct Runner {
    // Decides whether the cases that need root are run, and which outcome a check expects where
    // root bypasses permission bits.
    bool Privileged;
    Launcher Start;
    bool AsNobody = false;          // the folder is handed to the unprivileged user first
    bool NamedTemporaries = false;  // no /proc: the plug-in is named
};

// The first runner is always there: the current user with the first launcher. The others depend on
// the machine, so a run without root or without setpriv covers fewer combinations and still
// passes.
std::vector<Runner> Runners() {
    std::vector<Runner> runners{{::geteuid() == 0, Launchers().front()}};
    if (::geteuid() == 0 && FileExists("/usr/bin/setpriv")) {
        // Clearing the supplementary groups matters as much as changing the ids: groups kept from
        // root could still grant access that an ordinary user would not have. The last field makes
        // the test hand the folder over first, since root has just created it.
        runners.push_back(
            {false,
             {"nobody", {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"}},
             true});
    }
    if (Launchers().size() > 1) {
        runners.push_back({true, Launchers().back(), false, true});
    }
    return runners;
}

struct Folder {
    // A reference, so the TempDir has to outlive the Folder. The test declares the directory first
    // for that reason.
    const TempDir& Dir;
    bool Privileged;
    std::string operator/(const std::string& name) const { return Dir / name; }
    // The mode is set after the contents, so a file can be made with 0444 even by a user whom that
    // mode would then stop from writing. Setting it explicitly also makes the result independent
    // of the umask.
    void Write(const std::string& name, const std::string& content, unsigned mode = 0644) const {
        Dir.Write(name, content);
        fs::permissions(Dir / name, static_cast<fs::perms>(mode));
    }
};

struct Stat {
    struct stat Info {};
    // lstat looks at a link itself, not at what it points to. A failure is recorded without
    // stopping the test, and Info then stays zeroed.
    explicit Stat(const std::string& path) { EXPECT_EQ(::lstat(path.c_str(), &Info), 0) << path; }
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    unsigned Mode() const { return Info.st_mode & 07777; }
};

struct OutputCase {
    const char* Name;
    std::function<void(const Folder&)> Setup;
    std::vector<std::string> Args;  // run in the folder; in.csv is the input
    int Exit;
    std::string Message;  // in stderr ("" for none expected)
    std::function<void(const Folder&, const ProcessResult&)> Check;
    // Compared as an exact set, so a leftover temporary fails the case just as a missing output
    // does. Entries in subfolders are given by relative path, such as out/in-asi.csv.
    std::set<std::string> Entries;  // every name in the folder afterwards
    bool PrivilegedOnly = false;
};

// The expected contents come from barhost itself, reading the same bars from standard input. The
// cases therefore test how files are written, not whether the numbers are right. The program is
// spawned for this once, on first use.
std::string Values() {
    static const std::string values = Barhost({"-"}, Input).Out;
    return values;
}

void IsValues(const std::string& path) { EXPECT_EQ(ReadFile(path), Values()) << path; }

const std::vector<OutputCase>& Cases() {
    static const std::vector<OutputCase> cases = {
        {"NewFile",
         nullptr,
         {"in.csv", "-o", "v.csv"},
         0,
         "wrote the values of 3 bars to v.csv",
         [](const Folder& f, const ProcessResult&) {
             IsValues(f / "v.csv");
             // The mode is checked besides the contents because a file made by mkstemp starts as
             // 0600, which would shut out other readers if it were published that way.
             EXPECT_EQ(Stat(f / "v.csv").Mode(), 0644u);
         },
         {"in.csv", "v.csv"}},
        {"ReplacedWholeWithItsMode",
         [](const Folder& f) { f.Write("v.csv", Old, 0600); },
         {"in.csv", "-o", "v.csv"},
         0,
         "",
         [](const Folder& f, const ProcessResult&) {
             IsValues(f / "v.csv");
             // 0600 differs from the 0644 expected of a new file, so a replacement that forgot the
             // old mode would show here.
             EXPECT_EQ(Stat(f / "v.csv").Mode(), 0600u);
         },
         {"in.csv", "v.csv"}},
        {"OwnerAndGroupKept",
         [](const Folder& f) {
             f.Write("v.csv", Old, 0664);
             // Giving a file to another user needs root, hence the flag at the end of this case.
             // An ASSERT inside a lambda leaves only the lambda; the test itself goes on to the
             // run.
             ASSERT_EQ(::chown((f / "v.csv").c_str(), 1, 1), 0);
         },
         {"in.csv", "-o", "v.csv"},
         0,
         "",
         [](const Folder& f, const ProcessResult&) {
             IsValues(f / "v.csv");
             const Stat after(f / "v.csv");
             EXPECT_EQ(after.Info.st_uid, 1u);
             EXPECT_EQ(after.Info.st_gid, 1u);
             EXPECT_EQ(after.Mode(), 0664u);
         },
         {"in.csv", "v.csv"},
         true},
        {"SymbolicLinkReplacedAtItsTarget",
         [](const Folder& f) {
             f.Write("real.csv", Old, 0640);
             fs::create_symlink("real.csv", f / "latest.csv");
         },
         {"in.csv", "-o", "latest.csv"},
         0,
         "",
         [](const Folder& f, const ProcessResult&) {
             // A rename onto the link's own name would turn latest.csv into a regular file and
             // leave real.csv old. Reading the link and then the target rules out both.
             EXPECT_EQ(fs::read_symlink(f / "latest.csv"), "real.csv");
             IsValues(f / "real.csv");
             EXPECT_EQ(Stat(f / "real.csv").Mode(), 0640u);
         },
         {"in.csv", "latest.csv", "real.csv"}},
        {"DanglingLinkMadeAtItsTarget",
         [](const Folder& f) { fs::create_symlink("made.csv", f / "latest.csv"); },
         {"in.csv", "-o", "latest.csv"},
         0,
         "",
         [](const Folder& f, const ProcessResult&) {
             // symlink_status does not follow the link; plain status would report on made.csv,
             // which by now exists.
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(f / "latest.csv")));
             IsValues(f / "made.csv");
         },
         {"in.csv", "latest.csv", "made.csv"}},
        {"HardLinksUpdatedInPlace",
         [](const Folder& f) {
             // Eleven copies make 143 bytes. Writing in place over a longer file leaves its old
             // tail behind unless the file is cut to the new length, and the comparison of whole
             // contents would catch that.
             f.Write("v.csv", Old + Old + Old + Old + Old + Old + Old + Old + Old + Old + Old);
             fs::create_hard_link(f / "v.csv", f / "other.csv");
         },
         {"in.csv", "-o", "v.csv"},
         0,
         "v.csv has 2 hard links: written in place",
         [](const Folder& f, const ProcessResult&) {
             IsValues(f / "v.csv");
             IsValues(f / "other.csv");
             // Equal inode numbers prove that the two names are still one file. Replacing v.csv by
             // rename would give it a new inode and leave other.csv with the old contents.
             EXPECT_EQ(Stat(f / "v.csv").Info.st_ino, Stat(f / "other.csv").Info.st_ino);
         },
         {"in.csv", "v.csv", "other.csv"}},
        {"OutputIsTheInput",
         nullptr,
         {"in.csv", "-o", "in.csv"},
         2,
         "the output in.csv is the input in.csv (the same file)",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "in.csv"), Input); },
         {"in.csv"}},
        {"ChartIsTheInputThroughALink",
         [](const Folder& f) { fs::create_symlink("in.csv", f / "l.svg"); },
         {"in.csv", "-o", "v.csv", "--chart", "l.svg"},
         2,
         "the output l.svg is the input in.csv",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "in.csv"), Input); },
         {"in.csv", "l.svg"}},
        {"OutputIsAHardLinkOfTheInput",
         [](const Folder& f) { fs::create_hard_link(f / "in.csv", f / "h.csv"); },
         {"in.csv", "-o", "h.csv"},
         2,
         "the output h.csv is the input in.csv",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "in.csv"), Input); },
         {"in.csv", "h.csv"}},
        {"FollowedInputIsTheOutput",
         nullptr,
         {"--follow", "in.csv", "-o", "in.csv"},
         2,
         "the output in.csv is the input in.csv",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "in.csv"), Input); },
         {"in.csv"}},
        {"OutDirFileIsTheInput",
         [](const Folder& f) {
             fs::create_directory(f / "out");
             // The link's text is resolved from the folder that holds it, so ../in.csv leads from
             // out back to the input. The link's name has to be exactly the one barhost derives
             // for in.csv under --out-dir, or there would be no clash to detect.
             fs::create_symlink("../in.csv", f / "out/in-asi.csv");
         },
         {"--out-dir", "out", "in.csv"},
         2,
         "the output out/in-asi.csv is the input in.csv",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "in.csv"), Input); },
         {"in.csv", "out", "out/in-asi.csv"}},
        {"DevNullStaysADevice",
         nullptr,
         {"in.csv", "-o", "/dev/null"},
         0,
         "",
         [](const Folder&, const ProcessResult&) { EXPECT_TRUE(S_ISCHR(Stat("/dev/null").Info.st_mode)); },
         {"in.csv"}},
        {"DevStdoutIsStandardOutput",
         nullptr,
         {"in.csv", "-o", "/dev/stdout"},
         0,
         "",
         [](const Folder&, const ProcessResult& run) { EXPECT_EQ(run.Out, Values()); },
         {"in.csv"}},
        {"DashIsStandardOutput",
         nullptr,
         {"in.csv", "-o", "-"},
         0,
         "",
         [](const Folder&, const ProcessResult& run) { EXPECT_EQ(run.Out, Values()); },
         {"in.csv"}},
        {"FifoWrittenDirectly",
         [](const Folder& f) { ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0666), 0); },
         {"in.csv", "-o", "pipe"},
         0,
         "",
         [](const Folder& f, const ProcessResult&) {
             EXPECT_TRUE(S_ISFIFO(Stat(f / "pipe").Info.st_mode));
             // from-pipe.csv is written by the test's reader thread and holds what came through
             // the FIFO; the FIFO itself stores nothing to compare afterwards.
             IsValues(f / "from-pipe.csv");
         },
         {"in.csv", "pipe", "from-pipe.csv"}},
        {"FolderNotWritableFileWritable",
         [](const Folder& f) {
             fs::create_directory(f / "ro");
             f.Write("ro/v.csv", Old, 0666);
             // The folder is closed last, because making v.csv in it needs write permission. Mode
             // 0555 binds even the folder's owner, so handing it to the unprivileged user later
             // does not reopen it.
             fs::permissions(f / "ro", static_cast<fs::perms>(0555));
         },
         {"in.csv", "-o", "ro/v.csv"},
         0,
         "",
         [](const Folder& f, const ProcessResult& run) {
             IsValues(f / "ro/v.csv");
             // Root can create files in a folder of mode 0555, so the note about writing in place
             // is expected only from a runner without privilege. For root its absence is checked
             // as well.
             const bool noted =
                 run.Err.find("no new file may be made beside ro/v.csv (Permission denied): written "
                              "in place, so this write is not all-or-nothing") != std::string::npos;
             EXPECT_EQ(noted, !f.Privileged) << run.Err;
             // Deleting ro/v.csv needs write permission on ro, so an ordinary user could not clear
             // the folder away without this.
             fs::permissions(f / "ro", static_cast<fs::perms>(0755));
         },
         {"in.csv", "ro", "ro/v.csv"}},
        // As the shell's > refuses it, also for root, who could write it: the user marked it to keep it.
        {"ReadOnlyFileLeftAsItIs",
         [](const Folder& f) { f.Write("v.csv", Old, 0444); },
         {"in.csv", "-o", "v.csv"},
         4,
         "cannot write v.csv: the file is read-only; it is left as it is",
         [](const Folder& f, const ProcessResult&) {
             EXPECT_EQ(ReadFile(f / "v.csv"), Old);
             EXPECT_EQ(Stat(f / "v.csv").Mode(), 0444u);
         },
         {"in.csv", "v.csv"}},
        {"ReadOnlyFollowOutputLeftAsItIs",
         [](const Folder& f) { f.Write("v.csv", Old, 0444); },
         {"--follow", "in.csv", "-o", "v.csv"},
         4,
         "cannot write v.csv: the file is read-only",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "v.csv"), Old); },
         {"in.csv", "v.csv"}},
        {"ChartInAMissingFolderPublishesNoValues",
         [](const Folder& f) { f.Write("v.csv", Old); },
         {"in.csv", "-o", "v.csv", "--chart", "missing/c.svg"},
         4,
         "cannot create missing/c.svg",
         [](const Folder& f, const ProcessResult&) { EXPECT_EQ(ReadFile(f / "v.csv"), Old); },
         {"in.csv", "v.csv"}},
        {"OutputIsAFolder",
         [](const Folder& f) { fs::create_directory(f / "d"); },
         {"in.csv", "-o", "d"},
         4,
         "cannot write d: it is a folder",
         nullptr,
         {"in.csv", "d"}},
        {"OutputTwice",
         nullptr,
         {"in.csv", "-o", "a.csv", "-o", "b.csv"},
         2,
         "-o given twice",
         nullptr,
         {"in.csv"}},
        {"OutputEmpty",
         nullptr,
         {"in.csv", "-o", ""},
         2,
         "-o needs a value that is not empty",
         nullptr,
         {"in.csv"}},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of a dump of the object's bytes.
void PrintTo(const OutputCase& test, std::ostream* out) { *out << test.Name; }

class OutputCases : public testing::TestWithParam<OutputCase> {};

// Each runner gets a new folder, so nothing carries over between them. The order is fixed: input,
// setup, change of owner, FIFO reader, run, join, then the checks.
TEST_P(OutputCases, LeaveTheFilesAsTheySay) {
    const OutputCase& test = GetParam();
    for (const Runner& runner : Runners()) {
        SCOPED_TRACE(runner.Start.Name);
        if (test.PrivilegedOnly && !runner.Privileged) {
            continue;
        }
        const TempDir dir;
        const Folder folder{dir, runner.Privileged};
        // The input comes before Setup because some setups make a hard link to it, which needs an
        // existing file.
        folder.Write("in.csv", Input);
        if (test.Setup) {
            test.Setup(folder);
        }
        if (runner.AsNobody) {
            // The unprivileged user owns the folder and what is in it.
            for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
                // lchown changes the link itself. Plain chown would follow latest.csv to the
                // missing made.csv and fail. The number has to match the ids that setpriv finds
                // for nobody and nogroup.
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
            }
            // The iterator visits what is in the folder but not the folder itself, and its owner
            // decides whether barhost can make new files there.
            ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
        }
        // A FIFO blocks its writer until someone reads it.
        std::jthread reader;
        if (FileExists(dir / "pipe")) {
            // The reader must be started before the run, since RunProcess returns only when
            // barhost is done. ReadFile ends once the writer closes the FIFO, and from-pipe.csv is
            // created only after that. The thread is declared after dir, so it is joined before
            // the folder goes.
            reader = std::jthread([&dir] { dir.Write("from-pipe.csv", ReadFile(dir / "pipe")); });
        }
        std::vector<std::string> args;
        if (runner.NamedTemporaries) {
            args = {"--plugin", AsiPluginPath()};
        }
        args.insert(args.end(), test.Args.begin(), test.Args.end());
        // Running inside the folder lets the cases use relative names, which the expected messages
        // then repeat as given.
        const ProcessResult run =
            RunProcess(runner.Start.Program(), runner.Start.Arguments(args), {}, dir.Path().string());
        if (reader.joinable()) {
            // Without this join the checks below could see from-pipe.csv missing or half written.
            reader.join();
        }
        EXPECT_EQ(run.Exit, test.Exit) << run.Err;
        // The text may stand anywhere in stderr, so other lines around it do not fail the case.
        EXPECT_NE(run.Err.find(test.Message), std::string::npos) << run.Err;
        if (test.Check) {
            test.Check(folder, run);
        }
        EXPECT_EQ(FolderEntries(dir.Path()), test.Entries);
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Each, OutputCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<OutputCase>& each) { return each.param.Name; });

// The case the shell makes: standard output redirected to a file, and -o /dev/stdout.
TEST(OutputsTest, DevStdoutRedirectedToAFileFillsThatFile) {
    const TempDir dir;
    dir.Write("in.csv", Input);
    // The argument after the script becomes $0, which passes the program's path without quoting it
    // into the script. The shell creates res.csv before barhost starts.
    const ProcessResult run =
        RunProcess("/bin/sh", {"-c", "exec \"$0\" in.csv -o /dev/stdout > res.csv", BarhostPath()}, {},
                   dir.Path().string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    IsValues(dir / "res.csv");
    // On Linux /dev/stdout is a symbolic link, and root could replace it by a rename, so the test
    // makes sure it is still a link.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"in.csv", "res.csv"}));
}

// Where the system refuses a write, the run says which file and why, exits 4 and keeps the old file:
// over the file size limit (ulimit -f, which would otherwise end it by SIGXFSZ), and on a file system
// mounted read-only (a file of mode 644 there is not "read-only"). A name with a line break is shown
// escaped, so that the message stays one line.
TEST(OutputsTest, WhatTheSystemRefusesIsSaidWithTheFileAndTheOldFileKept) {
    // 28 days of 10 hours give 280 rows of 28 bytes, 7865 bytes with the header. ulimit -f counts
    // in POSIX blocks of 512 bytes, so a limit of 4 allows 2048 bytes per file.
    std::string longInput = "Date,Open,High,Low,Close\n";
    for (int day = 1; day <= 28; ++day) {
        for (int hour = 10; hour < 20; ++hour) {
            longInput += "2024-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " " +
                         std::to_string(hour) + ":00,10,12,9,11\n";
        }
    }
    struct Case {
        const char* Name;
        std::string Script;  // run by sh in the folder, "$0" the barhost, before exec "$0" ARGS
        std::vector<std::string> Args;
        int Exit;
        std::string Message;
        // Seeded with Old before the run and compared after it. The read-only mount case cannot
        // use this: its ro/v.csv lives in a mount that disappears with the process.
        std::string Kept;  // a file holding Old afterwards
        bool NeedsRoot = false;
    };
    const std::vector<Case> cases{
        {"FileSizeLimit",
         "ulimit -f 4",
         {"long.csv", "-o", "v.csv"},
         4,
         "barhost: cannot write v.csv: File too large\n",
         "v.csv"},
        {"FileSizeLimitFollowed",
         "ulimit -f 4",
         {"--follow", "-", "-o", "v.csv"},
         4,
         "cannot write v.csv: File too large\n",
         ""},
        {"ReadOnlyMount",
         "mkdir -p ro && mount -t tmpfs none ro && cp old.csv ro/v.csv && mount -o remount,ro ro",
         {"in.csv", "-o", "ro/v.csv"},
         4,
         "barhost: cannot write ro/v.csv: the file system is mounted read-only; it is left as it is\n",
         "",
         true},
        {"LineBreakInTheName",
         "",
         {"in.csv", "-o", "new\nfolder/v.csv"},
         4,
         "barhost: cannot create new\\nfolder/v.csv: No such file or directory\n",
         ""},
        {"LineBreakInTheNameWritten",
         "",
         {"in.csv", "-o", "a\nb.csv"},
         0,
         "barhost: wrote the values of 3 bars to a\\nb.csv\n",
         ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        if (test.NeedsRoot && (::geteuid() != 0 || !FileExists("/usr/bin/unshare"))) {
            continue;
        }
        const TempDir dir;
        dir.Write("in.csv", Input);
        dir.Write("long.csv", longInput);
        dir.Write("old.csv", Old);
        if (!test.Kept.empty()) {
            dir.Write(test.Kept, Old);
        }
        // A script such as ulimit -f 4 is joined by &&, so barhost starts only if the preparation
        // worked, and exec makes its exit code the shell's own. Passing the arguments through "$@"
        // keeps a name with a line break in one piece.
        std::vector<std::string> args{
            "-c", (test.Script.empty() ? "" : test.Script + " && ") + "exec \"$0\" \"$@\"", BarhostPath()};
        args.insert(args.end(), test.Args.begin(), test.Args.end());
        const std::string program = test.NeedsRoot ? "/usr/bin/unshare" : "/bin/sh";
        if (test.NeedsRoot) {
            // The command becomes unshare --mount /bin/sh -c and so on, so the tmpfs is mounted in
            // a private namespace that the rest of the system does not see.
            args.insert(args.begin(), {"--mount", "/bin/sh"});
        }
        // Only the followed case has "-" as its second argument, and it gets the long input on
        // standard input. The index means that every case needs at least two arguments.
        const ProcessResult run =
            RunProcess(program, args, test.Args[1] == "-" ? std::string_view(longInput) : std::string_view(),
                       dir.Path().string());
        EXPECT_EQ(run.Exit, test.Exit) << run.Err;
        // The message has to be the last thing on stderr, line break included, so nothing may
        // follow it.
        EXPECT_TRUE(run.Err.ends_with(test.Message)) << run.Err;
        if (!test.Kept.empty()) {
            EXPECT_EQ(ReadFile(dir / test.Kept), Old);
        }
        for (const std::string& name : FolderEntries(dir.Path())) {
            EXPECT_NE(name.front(), '.') << "a temporary left: " << name;
        }
    }
}

}  // namespace
