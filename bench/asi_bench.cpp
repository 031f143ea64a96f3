// Benchmarks of the ASI plug-in, loaded as a host loads it, against three limits: the same arithmetic
// straight over the bars, branching, branch-free and vectorised. Before anything is timed, the
// plug-in's and every limit's results are compared bit for bit on every bar count; after the runs a
// table of ns per bar and ratios follows.
#include "BenchCases.h"
#include "BenchRecords.h"
#include "LimitLoop.h"
#include "PluginModule.h"
#include "PriceBars.h"
#include "PrimaryStream.h"
#include "ResultCheck.h"
#include "SummaryTable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Bars appended one by one in the live case before the record is put back to its history length.
constexpr std::size_t AppendBatch = 4096;

// One bar count: its bars and a record that has computed them (twice, so it holds what every later
// full recompute leaves).
struct DataSet {
    CStreamGroups Streams;
    std::unique_ptr<CQWBaseData> Filled;
};

// One history length of the live case: a record with bars of its own and the bars to append.
struct LiveSet {
    std::unique_ptr<CQWBaseData> Record;
    std::vector<BarRecord> Incoming;
    std::size_t History = 0;
};

void Check(const CQWBaseData& record, const LimitSeries& limit, std::string_view name, std::int64_t bars,
           const char* pass) {
    const std::string difference = CompareWithLimit(record, limit);
    if (!difference.empty()) {
        throw std::runtime_error("plug-in and " + std::string(name) + " differ on " + std::to_string(bars) +
                                 " bars (" + pass + " record): " + difference);
    }
}

// Builds the bars and the filled record of one bar count, and checks both passes against every
// limit.
void Prepare(DataSet& set, const std::vector<BarRecord>& allBars, std::int64_t bars, PluginEntry execute) {
    set.Streams = {
        CStreamGroup{CStreamRecord{std::vector<BarRecord>(allBars.begin(), allBars.begin() + bars)}}};
    const std::vector<BarRecord>& own = PrimaryStream(&set.Streams)->Bars;
    std::vector<LimitSeries> limits(LimitVersions.size(), LimitSeries(own.size()));
    set.Filled = FreshRecord(set.Streams);
    for (const char* pass : {"fresh", "filled"}) {
        set.Filled->CurBar = 0;
        execute(set.Filled.get());
        for (std::size_t version = 0; version < LimitVersions.size(); ++version) {
            LimitVersions[version].Pass(own, limits[version]);
            Check(*set.Filled, limits[version], LimitVersions[version].Case, bars, pass);
        }
    }
}

void SetBarCounters(benchmark::State& state, std::int64_t bars) {
    state.counters["bars"] = benchmark::Counter(static_cast<double>(bars));
    state.counters["per_bar"] =
        benchmark::Counter(static_cast<double>(bars),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every case: its bar count as the argument, real time (the plug-in runs on the calling thread
// alone), and the fastest repetition as a statistic of its own.
void Configure(benchmark::internal::Benchmark* benchmark, std::int64_t bars, benchmark::TimeUnit unit) {
    benchmark->Arg(bars)->Unit(unit)->UseRealTime()->ComputeStatistics("min", FastestOf);
}

void RegisterCases(std::map<std::int64_t, DataSet>& sets, std::map<std::int64_t, LiveSet>& live,
                   PluginEntry execute) {
    for (const std::int64_t bars : BarCounts) {
        DataSet& set = sets.at(bars);
        for (const LimitVersion& version : LimitVersions) {
            const auto limit = [&set, bars, pass = version.Pass](benchmark::State& state) {
                const std::vector<BarRecord>& own = PrimaryStream(&set.Streams)->Bars;
                LimitSeries series(own.size());
                for (auto _ : state) {
                    pass(own, series);
                    benchmark::DoNotOptimize(series.Total.data());
                    benchmark::ClobberMemory();
                }
                SetBarCounters(state, bars);
            };
            Configure(benchmark::RegisterBenchmark(std::string(version.Case).c_str(), limit), bars,
                      benchmark::kMicrosecond);
        }
        const auto fresh = [&set, bars, execute](benchmark::State& state) {
            std::unique_ptr<CQWBaseData> record;
            for (auto _ : state) {
                // Releasing the last record and making the new one are the host's, not timed.
                state.PauseTiming();
                record.reset();
                record = FreshRecord(set.Streams);
                state.ResumeTiming();
                execute(record.get());
            }
            SetBarCounters(state, bars);
        };
        const auto filled = [&set, bars, execute](benchmark::State& state) {
            for (auto _ : state) {
                set.Filled->CurBar = 0;
                execute(set.Filled.get());
            }
            SetBarCounters(state, bars);
        };
        Configure(benchmark::RegisterBenchmark(std::string(CaseFullFresh).c_str(), fresh), bars,
                  benchmark::kMicrosecond);
        Configure(benchmark::RegisterBenchmark(std::string(CaseFullFilled).c_str(), filled), bars,
                  benchmark::kMicrosecond);
    }

    for (const std::int64_t bars : LastBarCounts) {
        DataSet& set = sets.at(bars);
        LiveSet& one = live.at(bars);
        const auto lastBar = [&set, bars, execute](benchmark::State& state) {
            for (auto _ : state) {
                set.Filled->CurBar = static_cast<std::int32_t>(bars - 1);
                execute(set.Filled.get());
            }
            SetBarCounters(state, 1);
        };
        const auto append = [&one, execute](benchmark::State& state) {
            std::vector<BarRecord>& own = PrimaryStream(*one.Record)->Bars;
            std::size_t next = 0;
            for (auto _ : state) {
                if (next == one.Incoming.size()) {
                    state.PauseTiming();
                    TruncateRecord(*one.Record, one.History);
                    next = 0;
                    state.ResumeTiming();
                }
                own.push_back(one.Incoming[next++]);
                one.Record->CurBar = static_cast<std::int32_t>(own.size() - 1);
                execute(one.Record.get());
            }
            TruncateRecord(*one.Record, one.History);
            SetBarCounters(state, 1);
        };
        Configure(benchmark::RegisterBenchmark(std::string(CaseLastBar).c_str(), lastBar), bars,
                  benchmark::kNanosecond);
        Configure(benchmark::RegisterBenchmark(std::string(CaseAppend).c_str(), append), bars,
                  benchmark::kNanosecond);
    }
}

// A record of `bars` bars that computed them all, with `AppendBatch` more bars to append; every
// container has already grown to hold them, so the live case measures the computation alone.
LiveSet PrepareLive(const DataSet& set, const std::vector<BarRecord>& allBars, std::int64_t bars,
                    PluginEntry execute) {
    LiveSet one;
    one.History = static_cast<std::size_t>(bars);
    one.Record = OwnBarsRecord(set.Streams, AppendBatch);
    one.Incoming.assign(allBars.begin() + bars, allBars.begin() + bars + AppendBatch);
    execute(one.Record.get());
    std::vector<BarRecord>& own = PrimaryStream(*one.Record)->Bars;
    for (const BarRecord& bar : one.Incoming) {
        own.push_back(bar);
        one.Record->CurBar = static_cast<std::int32_t>(own.size() - 1);
        execute(one.Record.get());
    }
    TruncateRecord(*one.Record, one.History);
    return one;
}

// Freed memory stays with the process, as in a host that has been running for a while: a fresh
// record of any size then gets storage that the kernel has already mapped, as small records always
// do, and the fresh case times the plug-in rather than first-touch page faults.
void KeepFreedMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    KeepFreedMemory();
    try {
        const CPluginModule plugin = CPluginModule::Load(BenchPluginPath());
        const PluginEntry execute = plugin.Entry();

        const std::int64_t largest = *std::max_element(BarCounts.begin(), BarCounts.end());
        const std::vector<BarRecord> allBars = MakePriceBars(static_cast<std::size_t>(largest) + AppendBatch);
        std::map<std::int64_t, DataSet> sets;
        for (const std::int64_t bars : BarCounts) {
            Prepare(sets[bars], allBars, bars, execute);
        }
        std::cout << "checked: the plug-in's series and plot equal those of every limit bit for bit "
                     "on fresh and filled records of every bar count\n";
        std::map<std::int64_t, LiveSet> live;
        for (const std::int64_t bars : LastBarCounts) {
            live.emplace(bars, PrepareLive(sets.at(bars), allBars, bars, execute));
        }

        RegisterCases(sets, live, execute);
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintSummary();
        benchmark::Shutdown();
    } catch (const std::exception& error) {
        std::cerr << "asi_bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
