// The C surface of AsiHost.h over the plug-in loader and the host's record. Every entry point runs its
// body through Guarded, which turns each exception into a status and the thread's last message, so
// that no exception crosses into C.
#include "AsiHost.h"

#include "HostRecord.h"
#include "PluginModule.h"
#include "RecordRewind.h"
#include "RecordRoom.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct AsiPlugin {
    std::shared_ptr<const CPluginModule> Module;
};

struct AsiRecord {
    std::shared_ptr<const CPluginModule> Plugin;
    std::string PlotName;
    std::unique_ptr<CQWBaseData> Data;
};

namespace {

// The last failure's message of each thread, as dlerror and errno keep theirs: a C caller has no
// other place to receive a message from a call that returned a status. emscripten 3.1.6 traps at
// the first use of a thread_local in a main module that loads side modules, when it is built
// without threads (its thread-local storage is never set up then); that WebAssembly has one thread,
// and a plain variable is the same thing there.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
std::string lastMessage;
#else
thread_local std::string lastMessage;
#endif

// A failure with the status it is reported as.
class Failure : public std::runtime_error {
public:
    Failure(AsiStatus status, const std::string& message) : std::runtime_error(message), Status(status) {}
    AsiStatus Status;
};

void Require(bool condition, const char* message) {
    if (!condition) {
        throw Failure(AsiInvalidArgument, message);
    }
}

template <typename Body>
AsiStatus Guarded(const Body& body) noexcept {
    try {
        body();
        return AsiOk;
    } catch (const Failure& failure) {
        lastMessage = failure.what();
        return failure.Status;
    } catch (const std::bad_alloc&) {
        lastMessage = "out of memory";
        return AsiOutOfMemory;
    } catch (const std::exception& error) {
        lastMessage = error.what();
        return AsiInvalidArgument;
    } catch (...) {
        lastMessage = "unknown failure";
        return AsiInvalidArgument;
    }
}

std::int32_t BarIndex(std::size_t bar) {
    if (bar > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw Failure(AsiInvalidArgument, "a record holds at most 2147483647 bars");
    }
    return static_cast<std::int32_t>(bar);
}

// The plot the plug-in plotted the values under, if it plotted any bar.
const CPlotSeries* ValuePlot(const CQWBaseData& data, const std::string& name) {
    const auto found = data.Plots.find(name);
    return found != data.Plots.end() ? &found->second : nullptr;
}

// One Execute call from firstBar on, with the bars from firstBar rewound first. What the plug-in
// throws, and a plug-in that plotted no bar under the plot name, become failures naming it.
void Compute(const AsiRecord& record, std::size_t firstBar) {
    const CPluginModule& plugin = *record.Plugin;
    try {
        ComputeFrom(plugin.Entry(), *record.Data, BarIndex(firstBar));
    } catch (const Failure&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw Failure(AsiPluginFailed, "the plug-in " + plugin.Path() + " failed: " + error.what());
    } catch (...) {
        throw Failure(AsiPluginFailed, "the plug-in " + plugin.Path() +
                                           " failed: it threw something that is not a std::exception");
    }
    if (!PrimaryBars(*record.Data).empty() && ValuePlot(*record.Data, record.PlotName) == nullptr) {
        throw Failure(AsiPluginFailed, NoPlotReason(*record.Data, plugin.Path(), record.PlotName));
    }
}

// Computes the bars from first on, which no evaluation has seen; if that fails they go, and the record
// is as it was before they came.
void ComputeNew(const AsiRecord& record, std::size_t first) {
    try {
        Compute(record, first);
    } catch (...) {
        PrimaryBars(*record.Data).resize(first);
        RewindRecord(*record.Data, BarIndex(first));
        throw;
    }
}

// Room for the live bars to come (an eighth more, and 65536 bars), so that they do not move the
// history, and the last bar computed again. After a long history the room's page faults are taken
// now; a short one keeps the room as address space only, since it would outweigh the record.
void GoLive(const AsiRecord& record) {
    constexpr std::size_t TouchedFrom = 65536;
    const std::size_t bars = PrimaryBars(*record.Data).size();
    ::GoLive(*record.Data, LiveHeadroom{.Bars = bars / 8 + 65536, .Touched = bars >= TouchedFrom},
             [&record](std::int32_t last) { Compute(record, static_cast<std::size_t>(last)); });
}

// The values of bars first .. first + count - 1 to values: NaN where the plug-in plotted nothing.
void CopyValues(const AsiRecord& record, std::size_t first, std::size_t count, double* values) {
    const CPlotSeries* plot = ValuePlot(*record.Data, record.PlotName);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bar = first + i;
        const bool plotted = plot != nullptr && bar < plot->Values.size() && bar < plot->Plotted.size() &&
                             plot->Plotted[bar] != 0;
        values[i] = plotted ? plot->Values[bar] : std::numeric_limits<double>::quiet_NaN();
    }
}

void RequireBars(const double* open, const double* high, const double* low, const double* close,
                 std::size_t count) {
    Require(count == 0 || (open != nullptr && high != nullptr && low != nullptr && close != nullptr),
            "the price arrays must not be null");
}

void AppendBars(std::vector<BarRecord>& bars, const double* open, const double* high, const double* low,
                const double* close, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bars.push_back(BarRecord{open[i], high[i], low[i], close[i], 0});
    }
}

}  // namespace

extern "C" {

const char* AsiLastMessage(void) { return lastMessage.c_str(); }

AsiStatus AsiPluginLoad(const char* path, AsiPlugin** plugin) {
    return Guarded([&] {
        Require(path != nullptr && plugin != nullptr,
                "AsiPluginLoad needs a path and a place for the plug-in");
        *plugin = nullptr;
        std::shared_ptr<const CPluginModule> module;
        try {
            module = std::make_shared<const CPluginModule>(CPluginModule::Load(path));
        } catch (const std::runtime_error& error) {
            throw Failure(AsiLoadFailed, error.what());
        }
        *plugin = std::make_unique<AsiPlugin>(AsiPlugin{std::move(module)}).release();
    });
}

void AsiPluginFree(AsiPlugin* plugin) { std::unique_ptr<AsiPlugin>{plugin}; }

AsiStatus AsiCompute(const AsiPlugin* plugin, const char* plotName, const double* open, const double* high,
                     const double* low, const double* close, size_t count, double* values) {
    return Guarded([&] {
        Require(plugin != nullptr && plotName != nullptr, "AsiCompute needs a plug-in and a plot name");
        RequireBars(open, high, low, close, count);
        Require(count == 0 || values != nullptr, "AsiCompute needs an array for the values");
        BarIndex(count);
        std::vector<BarRecord> bars;
        bars.reserve(count);
        AppendBars(bars, open, high, low, close, count);
        const AsiRecord record{plugin->Module, plotName, MakeRecord(std::move(bars), "bars")};
        Compute(record, 0);
        CopyValues(record, 0, count, values);
    });
}

AsiStatus AsiRecordCreate(const AsiPlugin* plugin, const char* plotName, AsiRecord** record) {
    return Guarded([&] {
        Require(plugin != nullptr && plotName != nullptr && record != nullptr,
                "AsiRecordCreate needs a plug-in, a plot name and a place for the record");
        *record = nullptr;
        *record = std::make_unique<AsiRecord>(AsiRecord{plugin->Module, plotName, MakeRecord({}, "bars")})
                      .release();
    });
}

void AsiRecordFree(AsiRecord* record) { std::unique_ptr<AsiRecord>{record}; }

size_t AsiRecordBarCount(const AsiRecord* record) {
    return record != nullptr ? PrimaryBars(*record->Data).size() : 0;
}

AsiStatus AsiRecordExtend(AsiRecord* record, const double* open, const double* high, const double* low,
                          const double* close, size_t count) {
    return Guarded([&] {
        Require(record != nullptr, "AsiRecordExtend needs a record");
        RequireBars(open, high, low, close, count);
        const std::size_t first = PrimaryBars(*record->Data).size();
        Require(count <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - first,
                "a record holds at most 2147483647 bars");
        if (count == 0) {
            return;
        }
        ReserveAhead(*record->Data, first + count);
        AppendBars(PrimaryBars(*record->Data), open, high, low, close, count);
        ComputeNew(*record, first);
        GoLive(*record);
    });
}

AsiStatus AsiRecordAppend(AsiRecord* record, double open, double high, double low, double close,
                          double* value) {
    return Guarded([&] {
        Require(record != nullptr, "AsiRecordAppend needs a record");
        std::vector<BarRecord>& bars = PrimaryBars(*record->Data);
        const std::size_t first = bars.size();
        BarIndex(first);
        if (bars.capacity() == first) {
            GoLive(*record);
        }
        bars.push_back(BarRecord{open, high, low, close, 0});
        ComputeNew(*record, first);
        if (value != nullptr) {
            CopyValues(*record, first, 1, value);
        }
    });
}

AsiStatus AsiRecordUpdate(AsiRecord* record, double open, double high, double low, double close,
                          double* value) {
    return Guarded([&] {
        Require(record != nullptr, "AsiRecordUpdate needs a record");
        std::vector<BarRecord>& bars = PrimaryBars(*record->Data);
        Require(!bars.empty(), "update replaces the last bar, and there is none yet: append a bar first");
        const std::size_t last = bars.size() - 1;
        const BarRecord before = bars[last];
        bars[last] = BarRecord{open, high, low, close, 0};
        try {
            Compute(*record, last);
        } catch (...) {
            // The bar stays what it was; should its recomputation fail too, it goes.
            bars[last] = before;
            try {
                Compute(*record, last);
            } catch (...) {
                bars.pop_back();
                RewindRecord(*record->Data, BarIndex(last));
            }
            throw;
        }
        if (value != nullptr) {
            CopyValues(*record, last, 1, value);
        }
    });
}

AsiStatus AsiRecordSetBars(AsiRecord* record, size_t first, const double* open, const double* high,
                           const double* low, const double* close, size_t count) {
    return Guarded([&] {
        Require(record != nullptr, "AsiRecordSetBars needs a record");
        RequireBars(open, high, low, close, count);
        std::vector<BarRecord>& bars = PrimaryBars(*record->Data);
        Require(first <= bars.size() && count <= bars.size() - first, "the bars to set must exist");
        for (std::size_t i = 0; i < count; ++i) {
            bars[first + i] = BarRecord{open[i], high[i], low[i], close[i], bars[first + i].Time};
        }
    });
}

AsiStatus AsiRecordComputeFrom(AsiRecord* record, size_t first) {
    return Guarded([&] {
        Require(record != nullptr, "AsiRecordComputeFrom needs a record");
        Require(first <= PrimaryBars(*record->Data).size(),
                "the first bar to compute must exist or be the bar count");
        Compute(*record, first);
    });
}

AsiStatus AsiRecordCopyValues(const AsiRecord* record, size_t first, size_t count, double* values) {
    return Guarded([&] {
        Require(record != nullptr, "AsiRecordCopyValues needs a record");
        const std::size_t bars = PrimaryBars(*record->Data).size();
        Require(first <= bars && count <= bars - first, "the bars to copy must exist");
        Require(count == 0 || values != nullptr, "AsiRecordCopyValues needs an array for the values");
        CopyValues(*record, first, count, values);
    });
}

}  // extern "C"
