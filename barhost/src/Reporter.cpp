/*
 * Turns what happened in a run into prefixed lines and sends them through Write, which either adds
 * them to the kept text or puts them on stderr at once. Skipped rows, odd bars, notes and totals
 * all go by way of Say, which adds the prefix and line end. Flush and Take each empty the kept
 * text.
 */
#include "src/Reporter.h"

#include "platform/Program.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

// A message must get out: when the C run-time's stream refuses it, the system's handle is tried.
void WriteToStandardError(const std::string& text) {
    // A buffered stream may report a failed write only at the flush, so both results count.
    if (std::fputs(text.c_str(), stderr) < 0 || std::fflush(stderr) != 0) {
        // The stream's error flag stays set until cleared.
        std::clearerr(stderr);
        WriteStandardErrorDirectly(text);
    }
}

}  // namespace

void Reporter::Write(const std::string& text) {
    if (collect_) {
        kept_ += text;
        return;
    }
    WriteToStandardError(text);
}

std::string Reporter::Prefixed(const std::string& text) { return "barhost: " + text; }

std::string Reporter::Shown(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fail the test
        // below; as unsigned it passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            static constexpr char Digits[] = "0123456789ABCDEF";
            shown += "\\x";
            // High half first: byte 0x1B gives digits 1 and 11, so \x1B.
            shown += Digits[byte >> 4];
            shown += Digits[byte & 15];
        }
    }
    return shown;
}

void Reporter::Say(const std::string& text) { Write(Prefixed(text) + "\n"); }

void Reporter::Skipped(const std::string& name, const std::vector<CsvLineRange>& lines) {
    if (!lines.empty()) {
        Say(name + ": " + CommandLineText(SkippedRowsNote(lines)));
    }
}

void Reporter::Suspicious(const std::string& name, const std::vector<CsvLineRange>& lines) {
    if (!lines.empty()) {
        Say(name + ": " + CommandLineText(SuspiciousBarsNote(lines)));
    }
}

void Reporter::Notes(const std::string& name, std::span<const CsvReason> notes) {
    for (const CsvReason& note : notes) {
        Say(name + ": " + CommandLineText(note));
    }
}

void Reporter::ReadWhole(const std::string& name, const CsvBars& input) { Notes(name, ReadingNotes(input)); }

void Reporter::WroteValues(std::size_t bars, const std::string& path) {
    Say("wrote the values of " + std::to_string(bars) + " bars to " + path);
}

void Reporter::Flush() {
    WriteToStandardError(kept_);
    kept_.clear();
}

std::string Reporter::Take() {
    std::string kept = std::move(kept_);
    // A moved-from string has unspecified content, so it is emptied explicitly.
    kept_.clear();
    return kept;
}
