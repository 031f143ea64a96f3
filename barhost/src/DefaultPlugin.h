// Where barhost finds its default plug-in.
#pragma once

#include <string>
#include <vector>

// Where barhost looks for its default plug-in, in order: beside the executable, where the install
// puts it relative to the executable, and where the build tree puts it.
std::vector<std::string> DefaultPluginCandidates();

// The first candidate that exists. Throws std::runtime_error listing the places searched.
std::string FindDefaultPlugin();
