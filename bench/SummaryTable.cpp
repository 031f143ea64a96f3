/*
 * Gathers benchmark results as nanoseconds per bar and prints them as a table with ratios and
 * target figures. ReportRuns fills a map keyed by case name and bar count; the summary only reads
 * it, so it has to be printed after the runs. Lookups answer with a negative number for a missing
 * case, which the printing code turns into a skipped row or a dash.
 */
#include "SummaryTable.h"

#include "BenchCases.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::string Format(const char* format, double value) {
    // Holds 63 characters and the terminator; snprintf cuts off anything longer. The format has to
    // consume exactly one double.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "x.xx" or "-" when a figure is missing.
std::string Ratio(double numerator, double denominator) {
    // Requiring both to be positive catches the -1.0 of a missing case as well as a zero, so
    // nothing is divided by zero.
    return numerator > 0 && denominator > 0 ? Format("%.2f", numerator / denominator) : "-";
}

}  // namespace

// The 0.0 for an empty list guards the dereference, since min_element would return end().
double FastestOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    // The base class still prints its usual console lines; the code below only collects.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const auto bars = run.counters.find("bars");
        // Failed runs and runs without a positive "bars" counter are left out, which also keeps
        // both divisions below from dividing by zero.
        if (run.error_occurred || run.iterations == 0 || bars == run.counters.end() ||
            bars->second.value <= 0) {
            continue;
        }
        // The accumulated time covers all iterations. For example, 0.5 s over 100 iterations of
        // 1,000,000 bars is 0.005 s per iteration, or 5 ns per bar.
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        const double ns = seconds * 1e9 / bars->second.value;
        // Creates the entry on first use. The argument text has to start with a number, because
        // stoll throws otherwise.
        Samples& samples = NsPerBar[{run.run_name.function_name, std::stoll(run.run_name.args)}];
        // Single repetitions are collected, while of the aggregates only "min" and "median" are
        // kept; others leave the entry unchanged.
        if (run.run_type == Run::RT_Iteration) {
            samples.Repetitions.push_back(ns);
        } else if (run.aggregate_name == "min") {
            samples.Fastest = ns;
        } else if (run.aggregate_name == "median") {
            samples.Median = ns;
        }
    }
}

double SummaryReporter::Fastest(std::string_view name, std::int64_t bars) const {
    const auto found = NsPerBar.find({std::string(name), bars});
    if (found == NsPerBar.end()) {
        return -1.0;
    }
    const Samples& samples = found->second;
    // Single repetitions take precedence over the library's aggregate, which stays -1.0 if it was
    // never reported.
    return samples.Repetitions.empty() ? samples.Fastest : FastestOf(samples.Repetitions);
}

double SummaryReporter::Median(std::string_view name, std::int64_t bars) const {
    const auto found = NsPerBar.find({std::string(name), bars});
    if (found == NsPerBar.end()) {
        return -1.0;
    }
    const Samples& samples = found->second;
    if (samples.Repetitions.empty()) {
        return samples.Median;
    }
    // Sorts a copy, so the stored repetitions keep their order. For 3, 9, 4 and 5 the middle pair
    // is 4 and 5, giving 4.5.
    std::vector<double> values = samples.Repetitions;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void SummaryReporter::PrintSummary() const {
    std::ostream& out = GetOutputStream();
    out << "\nPer-bar cost (real time) over the repetitions; the ratios are of the fastest "
           "repetitions of this run:\n\n";
    // The three limit headings are fixed text, while the cells come from a loop over
    // LimitVersions, so its size and order have to match them.
    out << "| case | bars | ns per bar, fastest | ns per bar, median | x limit |"
           " x branch-free limit | x vectorised limit | x full recompute (filled) |\n";
    out << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const std::string_view name : {CaseLimit, CaseLimitBranchFree, CaseLimitVector, CaseFullFresh,
                                        CaseFullFilled, CaseLastBar, CaseAppend}) {
        for (const std::int64_t bars : BarCounts) {
            const double ns = Fastest(name, bars);
            // Cases that were filtered out or not registered at this bar count get no row.
            if (ns < 0) {
                continue;
            }
            // These two cases count one bar per iteration, so their figure is the cost of a whole
            // update; the last column sets it against one bar of a full recompute.
            const bool perBarUpdate = name == CaseLastBar || name == CaseAppend;
            out << "| " << name << " | " << bars << " | " << Format("%.2f", ns) << " | "
                << Format("%.2f", Median(name, bars)) << " |";
            for (const LimitVersion& limit : LimitVersions) {
                out << ' ' << Ratio(ns, Fastest(limit.Case, bars)) << " |";
            }
            out << ' ' << (perBarUpdate ? Ratio(ns, Fastest(CaseFullFilled, bars)) : "") << " |\n";
        }
    }
    out << "\nTargets, from the fastest repetitions:\n";
    PrintTargets(out, true);
    out << "\nThe same from the medians:\n";
    PrintTargets(out, false);
}

void SummaryReporter::PrintTargets(std::ostream& out, bool fastest) const {
    const auto ns = [&](std::string_view name, std::int64_t bars) {
        return fastest ? Fastest(name, bars) : Median(name, bars);
    };
    out << "  full recompute (filled) on 1e6 bars x limit: "
        << Ratio(ns(CaseFullFilled, 1'000'000), ns(CaseLimit, 1'000'000))
        << " (targets: the faster compiler's build <= 7, the other <= 9)\n";
    for (const LimitVersion& limit : LimitVersions) {
        // Stays negative until a pair of figures is found, which then prints as a dash.
        double worstRatio = -1.0;
        for (const std::string_view name : {CaseFullFresh, CaseFullFilled}) {
            for (const std::int64_t bars : BarCounts) {
                const double plugin = ns(name, bars);
                const double floor = ns(limit.Case, bars);
                // Smaller bar counts are left out of the worst ratio, as are counts where either
                // figure is missing.
                if (bars >= 100000 && plugin > 0 && floor > 0) {
                    worstRatio = std::max(worstRatio, plugin / floor);
                }
            }
        }
        out << "  full recompute on 1e5 bars and more, worst x " << limit.Case << ": "
            << (worstRatio > 0 ? Format("%.2f", worstRatio) : "-") << "\n";
    }
    for (const std::string_view name : {CaseFullFresh, CaseFullFilled}) {
        double lowest = 0.0;
        double highest = 0.0;
        for (const std::int64_t bars : BarCounts) {
            const double perBar = ns(name, bars);
            if (perBar > 0) {
                // Zero means nothing found yet; a plain min would stay at zero. Figures of 5.0,
                // 5.4 and 5.2 give 5.4 / 5.0 = 1.08, within the target.
                lowest = lowest > 0 ? std::min(lowest, perBar) : perBar;
                highest = std::max(highest, perBar);
            }
        }
        out << "  " << name
            << ", slowest / fastest ns per bar over the bar counts: " << Ratio(highest, lowest)
            << " (target <= 1.10)\n";
    }
    for (const std::string_view name : {CaseLastBar, CaseAppend}) {
        // The first count is the divisor, so LastBarCounts must not be empty and should run from
        // short to long for the ratio to show growth with history.
        const double small = ns(name, LastBarCounts.front());
        const double large = ns(name, LastBarCounts.back());
        out << "  " << name << ", " << LastBarCounts.back() << " / " << LastBarCounts.front()
            << " bars of history: " << Ratio(large, small) << " (target <= 1.1)\n";
        for (const std::int64_t bars : LastBarCounts) {
            out << "  " << name << " / full recompute (filled) per bar, " << bars
                << " bars: " << Ratio(ns(name, bars), ns(CaseFullFilled, bars)) << " (target <= 1.1)\n";
        }
    }
}
