// The system's part of StdoutTrap (StdoutTrap.cpp keeps the count of traps): standard output led into
// a file of the process's own, and back. Called under StdoutTrap's lock only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Standard output (the descriptor, and on Windows the process's handle) now leads into the file;
// false when it could not be made to.
bool LeadStdoutAway();
// Standard output as it was, and the file emptied.
void BringStdoutBack();
// Bytes written into the file since it was last emptied.
std::uint64_t StdoutAwayBytes();
// Up to most of them, from offset on.
std::string StdoutAwayText(std::uint64_t offset, std::size_t most);
// The descriptor where standard output led before it was led away.
int StdoutSavedDescriptor();
