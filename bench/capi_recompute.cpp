// A recompute of a filled record through the host's C surface (AsiHost.h), natively, by each plug-in
// file named: what js/bench/bench.mjs times in WebAssembly with --build, for the same comparison of
// ASI with the floor of the plug-in model (js/bench/CallFloor.cpp, built here as CallFloor.so).
//
//   asi_capi_recompute PLUGIN... : per plug-in, ns per bar of the fastest of 7 recomputes of 1e6 bars
#include "AsiHost.h"
#include "PriceBars.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    constexpr std::size_t bars = 1000000;
    const std::vector<BarRecord> prices = MakePriceBars(bars);
    std::vector<double> open;
    std::vector<double> high;
    std::vector<double> low;
    std::vector<double> close;
    for (const BarRecord& bar : prices) {
        open.push_back(bar.Open);
        high.push_back(bar.High);
        low.push_back(bar.Low);
        close.push_back(bar.Close);
    }
    for (int k = 1; k < argc; ++k) {
        AsiPlugin* plugin = nullptr;
        AsiRecord* record = nullptr;
        if (AsiPluginLoad(argv[k], &plugin) != AsiOk || AsiRecordCreate(plugin, "ASI", &record) != AsiOk ||
            AsiRecordExtend(record, open.data(), high.data(), low.data(), close.data(), bars) != AsiOk) {
            std::fprintf(stderr, "asi_capi_recompute: %s\n", AsiLastMessage());
            return 1;
        }
        double fastest = 0;
        for (int repetition = 0; repetition < 7; ++repetition) {
            const auto start = std::chrono::steady_clock::now();
            if (AsiRecordComputeFrom(record, 0) != AsiOk) {
                std::fprintf(stderr, "asi_capi_recompute: %s\n", AsiLastMessage());
                return 1;
            }
            const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
            const double perBar = took.count() / bars;
            fastest = repetition == 0 ? perBar : std::min(fastest, perBar);
        }
        std::printf("%s: a filled record recomputed, %.1f ns per bar (fastest of 7, %zu bars)\n", argv[k],
                    fastest, bars);
        AsiRecordFree(record);
        AsiPluginFree(plugin);
    }
    return 0;
}
