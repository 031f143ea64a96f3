// Files and folders for the barhost tests, and the paths the build passes in.
#pragma once

#include "Process.h"

#include "common/TestFiles.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Writes a file into the folder and returns its path.
    std::string Write(const std::string& name, std::string_view content) const;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Every name in a folder and below it, relative to it; links are not followed.
std::set<std::string> FolderEntries(const std::filesystem::path& folder);
bool FileExists(const std::string& path);

// Runs the built barhost.
ProcessResult Barhost(const std::vector<std::string>& args, std::string_view input = {});

std::string BarhostPath();
std::string SourcePath(const std::string& relative);  // a file of the source tree
std::string TestPluginPath();                         // a plug-in with gaps, NaN and two plots
std::string NoExecutePluginPath();                    // a shared object without Execute
// Crashes on a close of 101 to 105, aborts, exits, stops itself or prints on 201 to 208 (see
// plugins/Crashing.cpp).
std::string CrashingPluginPath();
std::string
FaultyWhenLoadedPluginPath();       // prints, exits or aborts when loaded (plugins/FaultyWhenLoaded.cpp)
std::string ThrowsIntPluginPath();  // throws an int
std::string PlotsNothingPluginPath();
std::string SleepyPluginPath();      // says "computing" on stderr, then sleeps a minute
std::string OwnThreadsPluginPath();  // ends or outlives the process on 301 to 308 (plugins/OwnThreads.cpp)

// How a test starts barhost: directly, or with no /proc to see, so that its temporary files get
// hidden names from the start, as on a file system without unnamed files; a signal or a crash must
// then remove them. Without /proc barhost cannot find its default plug-in: name one.
struct Launcher {
    const char* Name;
    std::vector<std::string> Prefix;  // program and arguments before barhost's path
    std::string Program() const;
    std::vector<std::string> Arguments(const std::vector<std::string>& args) const;
};

// Directly, and with named temporaries where the test may arrange that (as root, with unshare).
const std::vector<Launcher>& Launchers();

std::string AsiPluginPath();  // the built ASI plug-in

// Four bars (a header first) about a close, the third with that close exactly and the others half a
// unit off, so that the test plug-ins, which act on a bar's close, act on the third alone, and that
// bar is no outlier of its own.
std::string WithClose(int close);

// The rows of a values file without its header.
std::vector<std::string> DataRows(const std::string& values);

// The column of a values file (header excluded), by index.
std::vector<std::string> Column(const std::string& values, std::size_t index);
