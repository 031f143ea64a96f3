#include "SummaryTable.h"

#include "BenchCases.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "x.xx" or "-" when a figure is missing.
std::string Ratio(double numerator, double denominator) {
    return numerator > 0 && denominator > 0 ? Format("%.2f", numerator / denominator) : "-";
}

} // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const auto bars = run.counters.find("bars");
        if (run.error_occurred || run.iterations == 0 || bars == run.counters.end() ||
            bars->second.value <= 0) {
            continue;
        }
        // Each repetition, or, when only aggregates are reported, their median.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) {
            continue;
        }
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto& store = median ? MedianNsPerBar : NsPerBar;
        store[{run.run_name.function_name, std::stoll(run.run_name.args)}].push_back(
            seconds * 1e9 / bars->second.value);
    }
}

double SummaryReporter::Median(std::string_view name, std::int64_t bars) const {
    auto found = NsPerBar.find({std::string(name), bars});
    if (found == NsPerBar.end() || found->second.empty()) {
        found = MedianNsPerBar.find({std::string(name), bars});
        if (found == MedianNsPerBar.end() || found->second.empty()) {
            return -1.0;
        }
    }
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void SummaryReporter::PrintSummary() const {
    std::ostream& out = GetOutputStream();
    out << "\nPer-bar cost (real time, median of the repetitions), ratios from this run:\n\n";
    out << "| case | bars | ns per bar | x limit | x full recompute (filled) |\n";
    out << "|---|---:|---:|---:|---:|\n";
    for (const std::string_view name :
         {CaseLimit, CaseFullFresh, CaseFullFilled, CaseLastBar, CaseAppend}) {
        for (const std::int64_t bars : BarCounts) {
            const double ns = Median(name, bars);
            if (ns < 0) {
                continue;
            }
            const bool perBarUpdate = name == CaseLastBar || name == CaseAppend;
            out << "| " << name << " | " << bars << " | " << Format("%.2f", ns) << " | "
                << Ratio(ns, Median(CaseLimit, bars)) << " | "
                << (perBarUpdate ? Ratio(ns, Median(CaseFullFilled, bars)) : "") << " |\n";
        }
    }

    // The figures the targets speak of.
    out << "\nTargets:\n";
    double worstRatio = -1.0;
    for (const std::string_view name : {CaseFullFresh, CaseFullFilled}) {
        for (const std::int64_t bars : BarCounts) {
            const double ns = Median(name, bars);
            const double limit = Median(CaseLimit, bars);
            if (bars >= 100000 && ns > 0 && limit > 0) {
                worstRatio = std::max(worstRatio, ns / limit);
            }
        }
    }
    out << "  full recompute on 1e5 bars and more, worst x limit: "
        << (worstRatio > 0 ? Format("%.2f", worstRatio) : "-") << " (target <= 22)\n";
    for (const std::string_view name : {CaseFullFresh, CaseFullFilled}) {
        double lowest = 0.0;
        double highest = 0.0;
        for (const std::int64_t bars : BarCounts) {
            const double ns = Median(name, bars);
            if (ns > 0) {
                lowest = lowest > 0 ? std::min(lowest, ns) : ns;
                highest = std::max(highest, ns);
            }
        }
        out << "  " << name << ", slowest / fastest ns per bar over the bar counts: "
            << Ratio(highest, lowest) << " (target <= 1.10)\n";
    }
    for (const std::string_view name : {CaseLastBar, CaseAppend}) {
        const double small = Median(name, LastBarCounts.front());
        const double large = Median(name, LastBarCounts.back());
        out << "  " << name << ", " << LastBarCounts.back() << " / " << LastBarCounts.front()
            << " bars of history: " << Ratio(large, small) << " (target <= 1.1)\n";
        for (const std::int64_t bars : LastBarCounts) {
            out << "  " << name << " / full recompute (filled) per bar, " << bars
                << " bars: " << Ratio(Median(name, bars), Median(CaseFullFilled, bars))
                << " (target <= 1.1)\n";
        }
    }
}
