/*
 * Works out where the default plug-in may lie from the folder of the running executable and picks
 * the first place that holds a regular file. The list is built anew on each search, and the same
 * list supplies the places named in the error.
 */
#include "src/DefaultPlugin.h"

#include "platform/FileSystem.h"
#include "platform/Program.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

// Compiled in by the build: the plug-in's file name and its place relative to the folder of the
// barhost executable, once installed and in the build tree.
#ifndef BARHOST_PLUGIN_FILE
#define BARHOST_PLUGIN_FILE "ASI.so"
#endif
#ifndef BARHOST_INSTALLED_PLUGIN
#define BARHOST_INSTALLED_PLUGIN "../lib/asi/ASI.so"
#endif
#ifndef BARHOST_BUILD_TREE_PLUGIN
#define BARHOST_BUILD_TREE_PLUGIN "../plugin/ASI.so"
#endif

std::vector<std::string> DefaultPluginCandidates() {
    const std::optional<std::string> executable = ExecutablePath();
    if (!executable) {
        return {};
    }
    // The three relative places count from this folder, not from the working directory. With the
    // executable /opt/b/bin/barhost and the fallback macros they give /opt/b/bin/ASI.so,
    // /opt/b/lib/asi/ASI.so and /opt/b/plugin/ASI.so.
    const std::filesystem::path folder = PathOf(*executable).parent_path();
    std::vector<std::string> candidates;
    for (const char* relative : {BARHOST_PLUGIN_FILE, BARHOST_INSTALLED_PLUGIN, BARHOST_BUILD_TREE_PLUGIN}) {
        const std::string candidate = TextOf((folder / PathOf(relative)).lexically_normal());
        // Builds may define two of the macros alike; normalized first, equal places compare equal
        // and are searched and listed once.
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

std::string FindDefaultPlugin() {
    const std::vector<std::string> candidates = DefaultPluginCandidates();
    std::string searched;
    for (const std::string& candidate : candidates) {
        // With an error code a folder that cannot be examined counts as a miss, and the search
        // goes on instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(PathOf(candidate), error)) {
            return candidate;
        }
        searched += (searched.empty() ? "" : ", ") + candidate;
    }
    if (candidates.empty()) {
        throw std::runtime_error("cannot find the default plug-in: the location of barhost is unknown "
                                 "to the system; give one with --plugin PATH");
    }
    throw std::runtime_error("cannot find the default plug-in " + std::string(BARHOST_PLUGIN_FILE) +
                             " (searched " + searched + "); give one with --plugin PATH");
}
