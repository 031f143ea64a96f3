// Driver for counting the plug-in's instructions under callgrind (see callgrind.sh): prepares a
// record outside the counted region, then runs the measured Execute calls inside MeasuredExecute,
// the only function whose instructions the script collects. Prints the number of bars computed in
// the counted region, for the script to divide by.
#include "BenchRecords.h"
#include "PluginModule.h"
#include "PriceBars.h"
#include "PrimaryStream.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

// Kept out of line and unmangled, so callgrind can switch collection on and off around it.
extern "C" __attribute__((noinline)) void MeasuredExecute(PluginEntry execute, CQWBaseData* record) {
    execute(record);
    asm volatile("" ::: "memory");
}

namespace {

constexpr std::int64_t Updates = 1000;

int Usage() {
    std::cerr << "usage: asi_instructions full-filled|full-fresh|last-bar|append [bars]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        return Usage();
    }
    const std::string_view scenario = argv[1];
    const long long bars = argc == 3 ? std::atoll(argv[2]) : 100000;
    if (bars < 1 || bars > INT32_MAX - Updates) {
        std::cerr << "asi_instructions: bar count " << argv[2] << " out of range\n";
        return 2;
    }
    try {
        const CPluginModule plugin = CPluginModule::Load(BenchPluginPath());
        const PluginEntry execute = plugin.Entry();
        std::vector<BarRecord> allBars = MakePriceBars(static_cast<std::size_t>(bars + Updates));
        CStreamGroups streams{
            CStreamGroup{CStreamRecord{std::vector<BarRecord>(allBars.begin(), allBars.begin() + bars)}}};
        std::int64_t computed = 0;
        if (scenario == "full-fresh" || scenario == "full-filled") {
            auto record = FreshRecord(streams);
            if (scenario == "full-filled") {
                execute(record.get());
                record->CurBar = 0;
            }
            MeasuredExecute(execute, record.get());
            computed = bars;
        } else if (scenario == "last-bar") {
            auto record = FreshRecord(streams);
            execute(record.get());
            for (std::int64_t i = 0; i < Updates; ++i) {
                record->CurBar = static_cast<std::int32_t>(bars - 1);
                MeasuredExecute(execute, record.get());
            }
            computed = Updates;
        } else if (scenario == "append") {
            auto record = OwnBarsRecord(streams, static_cast<std::size_t>(Updates));
            execute(record.get());
            // Let every container grow once, as a long-running host's have, then start over.
            std::vector<BarRecord>& own = PrimaryStream(*record)->Bars;
            for (int round = 0; round < 2; ++round) {
                TruncateRecord(*record, static_cast<std::size_t>(bars));
                for (std::int64_t i = 0; i < Updates; ++i) {
                    own.push_back(allBars[static_cast<std::size_t>(bars + i)]);
                    record->CurBar = static_cast<std::int32_t>(own.size() - 1);
                    if (round == 0) {
                        execute(record.get());
                    } else {
                        MeasuredExecute(execute, record.get());
                    }
                }
            }
            computed = Updates;
        } else {
            return Usage();
        }
        std::cout << "bars computed: " << computed << '\n';
    } catch (const std::exception& error) {
        std::cerr << "asi_instructions: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
