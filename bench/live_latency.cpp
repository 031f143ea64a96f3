// Latency of live bars after a long history, as a host meets it: the history computed in one
// Execute call, then one bar appended and computed at a time. Runs on the same bars once without the
// host's headroom and `runs` times with it (GiveLiveHeadroom, given after the history), a fresh
// record each time, and prints the first, median, 99th-percentile and largest latency of the live
// bars of each run. The largest of 1000 bars is one sample, which a preempted thread on a shared
// machine can spoil, hence the repeated runs. Uses the default allocator throughout, as a host does.
//
// With headroom the host then recomputes its last history bar once before the first live bar, as the
// forming bar's first tick does (timed apart, as going live): giving the headroom copies hundreds of
// megabytes, which leaves the plug-in's code and the newest elements out of every cache, and without
// it the first live bar pays for bringing them back.
//
//   asi_live_latency [history bars] [live bars] [runs]      (defaults: 10000000, 1000 and 5)
#include "BenchRecords.h"
#include "PluginModule.h"
#include "PriceBars.h"
#include "PrimaryStream.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

struct Latencies {
    double History = 0.0;      // seconds of the one call that computed the history
    double GoingLive = 0.0;    // seconds of the last history bar recomputed after the headroom
    std::vector<double> Live;  // seconds of each live bar, in arrival order
};

Latencies Run(PluginEntry execute, const std::vector<BarRecord>& allBars, std::size_t history,
              bool headroom) {
    CQWBaseData record;
    record.Streams = {
        CStreamGroup{CStreamRecord{std::vector<BarRecord>(allBars.begin(), allBars.begin() + history)}}};
    Latencies result;
    const Clock::time_point start = Clock::now();
    record.CurBar = 0;
    execute(&record);
    result.History = Seconds(Clock::now() - start);
    if (headroom) {
        GiveLiveHeadroom(record, allBars.size());
        const Clock::time_point live = Clock::now();
        record.CurBar = static_cast<std::int32_t>(history - 1);
        execute(&record);
        result.GoingLive = Seconds(Clock::now() - live);
    }
    std::vector<BarRecord>& bars = PrimaryStream(record)->Bars;
    result.Live.reserve(allBars.size() - history);
    for (std::size_t next = history; next < allBars.size(); ++next) {
        const Clock::time_point arrived = Clock::now();
        bars.push_back(allBars[next]);
        record.CurBar = static_cast<std::int32_t>(bars.size() - 1);
        execute(&record);
        result.Live.push_back(Seconds(Clock::now() - arrived));
    }
    return result;
}

std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Micro(double seconds) { return Format("%.2f", seconds * 1e6); }

void PrintRow(const char* what, const Latencies& run) {
    std::vector<double> sorted = run.Live;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    // Nearest rank: the smallest latency that at least 99% of the bars do not exceed.
    const double p99 = sorted[(n * 99 + 99) / 100 - 1];
    const double largest = sorted.back();
    std::cout << "| " << what << " | " << Format("%.3f", run.History) << " | "
              << (run.GoingLive > 0.0 ? Micro(run.GoingLive) : std::string("-")) << " | "
              << Micro(run.Live.front()) << " | " << Micro(median) << " | " << Micro(p99) << " | "
              << Micro(largest) << " | " << Format("%.1f", largest / median) << " | "
              << Format("%.2f", p99 / median) << " |\n";
}

}  // namespace

int main(int argc, char** argv) {
    const long long history = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const long long live = argc > 2 ? std::atoll(argv[2]) : 1000;
    const long long runs = argc > 3 ? std::atoll(argv[3]) : 5;
    if (argc > 4 || history < 1 || live < 1 || runs < 1 || history + live > INT32_MAX) {
        std::cerr << "usage: asi_live_latency [history bars] [live bars] [runs]\n";
        return 2;
    }
    try {
        const CPluginModule plugin = CPluginModule::Load(BenchPluginPath());
        const PluginEntry execute = plugin.Entry();
        const std::vector<BarRecord> allBars = MakePriceBars(static_cast<std::size_t>(history + live));
        const auto bars = static_cast<std::size_t>(history);
        std::cout << live << " live bars after " << history
                  << " bars of history computed in one call; latency of each live bar (append "
                     "and Execute) in us:\n\n";
        std::cout << "| host | history, s | going live, us | first | median | p99 | largest |"
                     " largest / median | p99 / median |\n";
        std::cout << "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
        PrintRow("no headroom", Run(execute, allBars, bars, false));
        for (long long run = 0; run < runs; ++run) {
            PrintRow("headroom, then the last bar again", Run(execute, allBars, bars, true));
        }
        std::cout
            << "\nTargets (with headroom): median <= 0.2 us, largest / median <= 20, p99 / median <= 2\n";
    } catch (const std::exception& error) {
        std::cerr << "asi_live_latency: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
