// The running program as the system knows it: its own file, and its arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The executable's path (UTF-8), or nothing when the system cannot say.
std::optional<std::string> ExecutablePath();

// The arguments after the program name, in UTF-8. Windows hands main its arguments in the ANSI code
// page, so they are read again there from the wide command line.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Call first in main: a standard stream that the program was started without gets a placeholder
// that reads and writes nothing, so that no file or descriptor barhost opens later takes its number
// (and values meant for standard output go into it). StandardStreamClosed still says it is closed.
void HoldClosedStandardStreams();

// Writes text to standard error through the system's own handle or descriptor, past the C run-time's
// stream: for when that stream fails (a run-time that found no usable handle at start keeps failing).
// Returns whether all of it went out.
bool WriteStandardErrorDirectly(std::string_view text);

// The processors this program may run on (its affinity, where the system has one), at least 1.
unsigned UsableProcessors();
