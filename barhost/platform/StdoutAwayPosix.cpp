// Standard output led into a file in memory (memfd_create) while a plug-in runs.
#include "platform/StdoutAway.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Both made at the first call and kept, so that a live bar's call costs two dup2 calls and a look at
// the file's position.
struct Away {
    int Saved = -1;  // where standard output leads
    int Sink = -1;
};

Away& TheAway() {
    static Away away;
    return away;
}

}  // namespace

bool LeadStdoutAway() {
    Away& away = TheAway();
    if (away.Sink < 0) {
        away.Sink = ::memfd_create("barhost-plugin-stdout", MFD_CLOEXEC);
    }
    if (away.Sink < 0) {
        return false;
    }
    if (away.Saved < 0) {
        away.Saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    return away.Saved >= 0 && ::dup2(away.Sink, STDOUT_FILENO) >= 0;
}

void BringStdoutBack() {
    Away& away = TheAway();
    ::dup2(away.Saved, STDOUT_FILENO);
    if (StdoutAwayBytes() > 0 && ::ftruncate(away.Sink, 0) == 0) {
        ::lseek(away.Sink, 0, SEEK_SET);
    }
}

std::uint64_t StdoutAwayBytes() {
    // Standard output shares the file's position: it is where the next write goes.
    const off_t at = ::lseek(TheAway().Sink, 0, SEEK_CUR);
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

std::string StdoutAwayText(std::uint64_t offset, std::size_t most) {
    std::string text(most, '\0');
    const ssize_t got = ::pread(TheAway().Sink, text.data(), text.size(), static_cast<off_t>(offset));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

int StdoutSavedDescriptor() { return TheAway().Saved; }
