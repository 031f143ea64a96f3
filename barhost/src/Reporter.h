// Every message barhost gives on stderr goes through a Reporter: one prefix, one wording for what the
// reader did besides reading bars. A run of several inputs gives each its own collecting reporter, so
// that their messages come out whole and in input order.
#pragma once

#include <reader/CsvReader.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Reporter {
public:
    // collect: kept until Flush; otherwise written at once.
    explicit Reporter(bool collect = false) : collect_(collect) {}

    // "barhost: text" as a line.
    void Say(const std::string& text);
    // "barhost: text", for a line written elsewhere (by a crash handler).
    static std::string Prefixed(const std::string& text);
    // A name (a path as given) as messages show it: a line break, a tab or another control
    // character escaped (\n, \t, \x1B), so that a message stays one line that says the name.
    static std::string Shown(std::string_view name);
    // Text as it is (a block of lines such as the timings).
    void Write(const std::string& text);

    // The rows of name that the reader dropped (--skip-invalid).
    void Skipped(const std::string& name, const std::vector<CsvLineRange>& lines);
    // Bars whose prices contradict each other (high below low, open or close outside them).
    void Suspicious(const std::string& name, const std::vector<CsvLineRange>& lines);
    // What the reader noticed besides the bars (a separator picked, a footer, no time column).
    void Notes(const std::string& name, std::span<const CsvReason> notes);
    // All of the above that a whole input read gives.
    void ReadWhole(const std::string& name, const CsvBars& input);
    // The values of bars bars went to the file at path.
    void WroteValues(std::size_t bars, const std::string& path);

    // Writes what was collected.
    void Flush();
    // What was collected, taken out (for a caller that shows it its own way).
    std::string Take();

private:
    bool collect_;
    std::string kept_;
};
