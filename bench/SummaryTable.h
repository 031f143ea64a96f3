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

// The statistic "min" that every case registers, so that a run reporting aggregates alone still
// gives the fastest repetition.
double FastestOf(const std::vector<double>& values);

// Benchmark names are "<case>/<bars>" (the bar count is the benchmark's argument); every case sets
// the counter "bars" to the bars it computes per iteration.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints the table to the reporter's output stream.
    void PrintSummary() const;

private:
    // Nanoseconds per bar of one case at one bar count: of each repetition, or, for runs that
    // report aggregates alone, the fastest and the median that the library computed.
    struct Samples {
        std::vector<double> Repetitions;
        double Fastest = -1.0;
        double Median = -1.0;
    };
    std::map<std::pair<std::string, std::int64_t>, Samples> NsPerBar;

    // Over the repetitions; negative when the case did not run.
    double Fastest(std::string_view name, std::int64_t bars) const;
    double Median(std::string_view name, std::int64_t bars) const;

    // The target figures, from the fastest repetitions or from the medians.
    void PrintTargets(std::ostream& out, bool fastest) const;
};
