// The per-bar table that the benchmark program prints after its runs: ns per bar of every case and
// its ratio to the limit, all from the same run, and the figures the targets are stated in.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Benchmark names are "<case>/<bars>" (the bar count is the benchmark's argument); every case sets
// the counter "bars" to the bars it computes per iteration.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints the table to the reporter's output stream.
    void PrintSummary() const;

private:
    // Nanoseconds per bar of each repetition, by case and bar count; and the medians that the
    // library computed, for runs that report aggregates alone.
    std::map<std::pair<std::string, std::int64_t>, std::vector<double>> NsPerBar;
    std::map<std::pair<std::string, std::int64_t>, std::vector<double>> MedianNsPerBar;

    // Median over the repetitions; negative when the case did not run.
    double Median(std::string_view name, std::int64_t bars) const;
};
