/*
 * Gives the barhost tests their scratch folders, their inputs and the ways to start the program. A
 * test usually writes its input through a TempDir, passes the returned path to barhost directly or
 * through a Launcher, and then checks the folder's entries and the rows of the values file. The
 * program and plug-in paths are macros that the build must define. The list of launchers is worked
 * out once per process and shared by the tests.
 */
#include "Fixtures.h"

#include <fstream>
#include <stdexcept>

#include <stdlib.h>
#include <unistd.h>

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs this
    // writable string, which afterwards holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "barhost-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor, which would
    // terminate the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Replaces a file of the same name. Binary mode keeps the bytes exactly as given, and the stream
// is closed by the time the caller has the path.
std::string TempDir::Write(const std::string& name, std::string_view content) const {
    const std::string path = (path_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

// Folders are listed as well as the files in them, for example "sub" and "sub/a.csv".
std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string BarhostPath() { return BARHOST_EXE; }
std::string SourcePath(const std::string& relative) { return std::string(ASI_SOURCE_DIR) + "/" + relative; }
std::string TestPluginPath() { return BARHOST_TEST_PLUGIN; }
std::string NoExecutePluginPath() { return BARHOST_NO_EXECUTE_PLUGIN; }
std::string CrashingPluginPath() { return BARHOST_CRASHING_PLUGIN; }
std::string FaultyWhenLoadedPluginPath() { return BARHOST_FAULTY_WHEN_LOADED_PLUGIN; }
std::string ThrowsIntPluginPath() { return BARHOST_THROWS_INT_PLUGIN; }
std::string PlotsNothingPluginPath() { return BARHOST_PLOTS_NOTHING_PLUGIN; }
std::string SleepyPluginPath() { return BARHOST_SLEEPY_PLUGIN; }
std::string OwnThreadsPluginPath() { return BARHOST_OWN_THREADS_PLUGIN; }

std::string AsiPluginPath() { return BARHOST_ASI_PLUGIN; }

std::string Launcher::Program() const { return Prefix.empty() ? BarhostPath() : Prefix.front(); }

// With a prefix, its first word is left to Program() and barhost's path follows the rest: unshare
// gets "--mount /bin/sh -c SCRIPT BARHOST ARGS", so the script sees barhost as $0 and the
// arguments as $@.
std::vector<std::string> Launcher::Arguments(const std::vector<std::string>& args) const {
    std::vector<std::string> all;
    if (!Prefix.empty()) {
        all.assign(Prefix.begin() + 1, Prefix.end());
        all.push_back(BarhostPath());
    }
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

const std::vector<Launcher>& Launchers() {
    static const std::vector<Launcher> launchers = [] {
        std::vector<Launcher> all{{"direct", {}}};
        // An empty file system covers /proc in a mount namespace of its own, leaving the host's
        // /proc alone. Since unshare and the shell both exec, barhost keeps the process id the
        // test started, and a signal sent there reaches it.
        const Launcher hidden{"without-proc",
                              {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                               "mount -t tmpfs none /proc && exec \"$0\" \"$@\""}};
        // The checks run in this order so that the trial run happens only as root with unshare
        // present. Where mounting is refused, its status is not 0 and the tests run with the
        // direct launcher alone.
        if (::geteuid() == 0 && FileExists(hidden.Prefix.front()) &&
            RunProcess(hidden.Program(), hidden.Arguments({"--version"})).Exit == 0) {
            all.push_back(hidden);
        }
        return all;
    }();
    return launchers;
}

ProcessResult Barhost(const std::vector<std::string>& args, std::string_view input) {
    return RunProcess(BarhostPath(), args, input);
}

std::vector<std::string> DataRows(const std::string& values) {
    std::vector<std::string> lines = SplitLines(values);
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    return lines;
}

// For 301 the third bar is "301,302,300,301" and the others are "301.5,302.5,300.5,301.5".
std::string WithClose(int close) {
    const std::string c = std::to_string(close);
    const std::string near =
        "," + c + ".5," + std::to_string(close + 1) + ".5," + std::to_string(close - 1) + ".5," + c + ".5\n";
    return "Date,Open,High,Low,Close\n2024-01-02" + near + "2024-01-03" + near + "2024-01-04," + c + "," +
           std::to_string(close + 1) + "," + std::to_string(close - 1) + "," + c + "\n2024-01-05" + near;
}

std::vector<std::string> Column(const std::string& values, std::size_t index) {
    std::vector<std::string> column;
    for (const std::string& row : DataRows(values)) {
        std::vector<std::string> fields;
        std::stringstream in(row);
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        // getline yields no field after a final comma, so "2024-01-02," gives one field. Adding
        // the empty one makes column 1 "", an unplotted value, and leaves "<missing>" for a column
        // the row does not have.
        if (!row.empty() && row.back() == ',') {
            fields.emplace_back();
        }
        column.push_back(index < fields.size() ? fields[index] : std::string("<missing>"));
    }
    return column;
}
