// What the POSIX and the Windows files of the platform seam share, checked on each system alike: a
// replacement is published whole or leaves its target untouched, with no temporary left behind; file
// handles move, read, write (byte for byte), truncate and report what they share; a read-only output
// is refused and left as it is.
#include "platform/FileHandle.h"
#include "platform/FileSystem.h"
#include "platform/LastResort.h"
#include "platform/ReplacementFile.h"
#include "src/FileIo.h"

#ifdef _WIN32
#include "platform/Windows.h"
#endif

#include <common/TestFiles.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A fresh folder of its own, removed with everything in it (read-only files included).
class Folder {
public:
    Folder() {
        path_ = fs::temp_directory_path() / ("asi-platform-" + std::to_string(std::random_device{}()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string operator/(const std::string& name) const { return TextOf(path_ / PathOf(name)); }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / PathOf(name), std::ios::binary) << content;
    }
    // Every name in the folder, hidden ones included.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.insert(TextOf(entry.path().filename()));
        }
        return names;
    }

private:
    fs::path path_;
};

const std::string Old = "old contents\n";
// Line ends of both kinds and a byte above ASCII: written and read as they are, on every system.
const std::string New = "Date,ASI\r\n2024-01-02,1.5\n\xC3\xA9\n";

TEST(ReplacementFile, PublishedWholeOrTheTargetUntouched) {
    for (const bool publish : {true, false}) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(publish ? "published" : "abandoned") +
                         (existed ? ", over a file" : ", no file"));
            const Folder folder;
            if (existed) {
                folder.Write("v.csv", Old);
            }
            {
                ReplacementFile replacement(folder / "v.csv");
                replacement.Write(New);
                // Until it is published the target is as it was.
                EXPECT_EQ(StatusOfPath(folder / "v.csv").Kind,
                          existed ? FileKind::Regular : FileKind::Missing);
                if (existed) {
                    EXPECT_EQ(ReadFile(folder / "v.csv"), Old);
                }
                if (publish) {
                    replacement.Publish();
                }
            }
            if (publish) {
                EXPECT_EQ(ReadFile(folder / "v.csv"), New);
            } else if (existed) {
                EXPECT_EQ(ReadFile(folder / "v.csv"), Old);
            }
            // No temporary outlives the replacement, whichever way it ended.
            const std::set<std::string> expected =
                publish || existed ? std::set<std::string>{"v.csv"} : std::set<std::string>{};
            EXPECT_EQ(folder.Names(), expected);
        }
    }
}

TEST(ReplacementFile, RefusedByAMissingFolderWithTheSystemsReason) {
    const Folder folder;
    try {
        ReplacementFile replacement(folder / "missing/v.csv");
        FAIL() << "made a file in a missing folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
    }
    EXPECT_TRUE(folder.Names().empty());
}

TEST(FileHandle, MovesAndOwnsOneFile) {
    const Folder folder;
    folder.Write("a.txt", "");
    FileHandle first = FileHandle::OpenForWriting(folder / "a.txt", false);
    FileHandle moved(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(moved.IsOpen());
    moved.Write("ab");
    FileHandle assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved.IsOpen());
    assigned.Write("cd");
    // Assigning over an open handle closes the file it held.
    assigned = FileHandle::OpenForReading(folder / "a.txt");
    char buffer[8] = {};
    EXPECT_EQ(assigned.ReadSomeAt(0, buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    assigned.Close();
    EXPECT_FALSE(assigned.IsOpen());
    assigned.Close();  // a second close does nothing
}

TEST(FileHandle, ReadsWritesAndReportsAlikeOnEverySystem) {
    const Folder folder;
    FileHandle file = FileHandle::OpenForWriting(folder / "f.csv", true);
    file.Write(New);
    const FileStatus written = file.Status();
    EXPECT_EQ(written.Kind, FileKind::Regular);
    EXPECT_EQ(written.Size, New.size());
    EXPECT_EQ(written.Links, 1u);
    file.Truncate(4);
    EXPECT_EQ(file.Status().Size, 4u);
    file.Sync();
    file.Close();
    EXPECT_EQ(ReadFile(folder / "f.csv"), New.substr(0, 4));

    folder.Write("g.csv", New);
    FileHandle reader = FileHandle::OpenForReading(folder / "g.csv");
    std::string back;
    char buffer[5];
    while (const std::size_t got = reader.ReadSome(buffer)) {
        back.append(buffer, got);
    }
    EXPECT_EQ(back, New);  // no line end translated
    EXPECT_EQ(reader.ReadSomeAt(New.size() - 3, buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), New.substr(New.size() - 3));
    EXPECT_EQ(reader.ReadSomeAt(New.size(), buffer), 0u);
    reader.Rewind();
    EXPECT_EQ(reader.ReadSome(std::span<char>(buffer, 4)), 4u);
    EXPECT_EQ(std::string(buffer, 4), "Date");

    // One file by any handle or path, another file apart; a folder is a folder.
    EXPECT_EQ(reader.Status().Id, StatusOfPath(folder / "g.csv").Id);
    EXPECT_NE(reader.Status().Id, StatusOfPath(folder / "f.csv").Id);
    EXPECT_EQ(StatusOfPath(folder / ".").Kind, FileKind::Directory);
    EXPECT_EQ(StatusOfPath(folder / "missing").Kind, FileKind::Missing);
}

TEST(FileHandle, RefusesMissingFilesWithTheSameReason) {
    const Folder folder;
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "reading" : "writing");
        try {
            reading ? FileHandle::OpenForReading(folder / "missing")
                    : FileHandle::OpenForWriting(folder / "missing", false);
            ADD_FAILURE() << "opened a missing file";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
        }
    }
    EXPECT_TRUE(folder.Names().empty());
}

// The one rule for an output the user marked read-only, in batch and in follow mode.
TEST(OutputFile, ReadOnlyTargetRefusedAndLeftAsItIs) {
    for (const OutputMode mode : {OutputMode::Whole, OutputMode::Live}) {
        SCOPED_TRACE(mode == OutputMode::Whole ? "whole" : "live");
        const Folder folder;
        folder.Write("v.csv", Old);
        fs::permissions(PathOf(folder / "v.csv"),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        ASSERT_TRUE(IsReadOnly(folder / "v.csv"));
        try {
            OutputFile output(folder / "v.csv", mode);
            output.Write(New);
            output.Commit();
            ADD_FAILURE() << "wrote a read-only file";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot write " + (folder / "v.csv") + ": the file is read-only; it is left as it is");
        }
        EXPECT_EQ(ReadFile(folder / "v.csv"), Old);
        EXPECT_TRUE(IsReadOnly(folder / "v.csv"));
        EXPECT_EQ(folder.Names(), std::set<std::string>{"v.csv"});
    }
}

TEST(OutputFile, WritableTargetReplacedAndNewOneMade) {
    const Folder folder;
    folder.Write("v.csv", Old);
    EXPECT_FALSE(IsReadOnly(folder / "v.csv"));
    EXPECT_FALSE(IsReadOnly(folder / "missing.csv"));
    WriteOutput(folder / "v.csv", New);
    WriteOutput(folder / "n.csv", New);
    EXPECT_EQ(ReadFile(folder / "v.csv"), New);
    EXPECT_EQ(ReadFile(folder / "n.csv"), New);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"n.csv", "v.csv"}));
    {
        // Without Commit, nothing of it remains.
        OutputFile output(folder / "w.csv");
        output.Write(New);
    }
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"n.csv", "v.csv"}));
}

// The values and the chart of one input are published together or not at all: when the chart cannot
// be moved into place (here its name became a folder after it was opened; on Windows a program that
// holds it open does the same), the values file is put back as it was, and the error says so.
TEST(OutputFile, OutputsOfOneInputArePublishedTogetherOrNotAtAll) {
    for (const bool valuesExisted : {true, false}) {
        SCOPED_TRACE(valuesExisted ? "over an old values file" : "a new values file");
        const Folder folder;
        if (valuesExisted) {
            folder.Write("v.csv", Old);
        }
        folder.Write("c.svg", Old);
        OutputFile values(folder / "v.csv");
        OutputFile chart(folder / "c.svg");
        values.Write(New);
        chart.Write(New);
        fs::remove(PathOf(folder / "c.svg"));
        fs::create_directory(PathOf(folder / "c.svg"));
        folder.Write("c.svg/inside", Old);
        OutputFile* const outputs[] = {&values, &chart};
        try {
            CommitTogether(outputs);
            ADD_FAILURE() << "published a chart over a folder";
        } catch (const std::runtime_error& error) {
            const std::string said = error.what();
            EXPECT_EQ(said.rfind("cannot write " + (folder / "c.svg") + ": ", 0), 0u) << said;
            EXPECT_TRUE(
                said.ends_with("; so " + (folder / "v.csv") + " was not replaced either and is as it was"))
                << said;
        }
        if (valuesExisted) {
            EXPECT_EQ(ReadFile(folder / "v.csv"), Old);
        } else {
            EXPECT_FALSE(fs::exists(PathOf(folder / "v.csv")));
        }
    }
}

#ifdef _WIN32
// A hidden output stays hidden when it is replaced.
TEST(OutputFile, AHiddenOutputStaysHidden) {
    const Folder folder;
    folder.Write("v.csv", Old);
    ASSERT_TRUE(::SetFileAttributesW(PathOf(folder / "v.csv").c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteOutput(folder / "v.csv", New);
    EXPECT_EQ(ReadFile(folder / "v.csv"), New);
    const DWORD attributes = ::GetFileAttributesW(PathOf(folder / "v.csv").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A chart held open by another program (without sharing its deletion) cannot be replaced: the
// values file of the same input is left as it was.
TEST(OutputFile, AChartHeldOpenElsewhereLeavesTheValuesAsTheyWere) {
    const Folder folder;
    folder.Write("v.csv", Old);
    folder.Write("c.svg", Old);
    const HANDLE held = ::CreateFileW(PathOf(folder / "c.svg").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OutputFile values(folder / "v.csv");
    OutputFile chart(folder / "c.svg");
    values.Write(New);
    chart.Write(New);
    OutputFile* const outputs[] = {&values, &chart};
    EXPECT_THROW(CommitTogether(outputs), std::runtime_error);
    ::CloseHandle(held);
    EXPECT_EQ(ReadFile(folder / "v.csv"), Old);
    EXPECT_EQ(ReadFile(folder / "c.svg"), Old);
}
#endif

#ifdef _WIN32
// A crash of barhost itself, outside a guarded plug-in call, still says so (on POSIX systems the
// signal's default action does, which needs no test).
TEST(LastResortDeathTest, CrashOutsideAGuardIsSaidOnWindows) {
    EXPECT_EXIT(
        {
            ReportUnhandledCrashes();
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        },
        testing::ExitedWithCode(3), "barhost: internal error");
}
#endif

}  // namespace
