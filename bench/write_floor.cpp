// barhost's value writer against the least a writer of the same rows can do, on one thread, in one
// process and the same minutes: both write the values of one computed input through the same sink
// (barhost's OutputFile, committed as barhost commits it), round after round, alternating.
//
//   asi_write_floor INPUT.csv OUTPUT [rounds]
//
// The floor writes each row as "<time>,<value>\n": the time as ISO 8601 UTC seconds with a Z, digits
// put in place, the value by std::to_chars, in pieces of a mebibyte. It serves inputs of that shape
// (barhost/tools/synthetic-bars.py) and one plot; both outputs are checked to be the same bytes
// before anything is timed. OUTPUT is left as the last round wrote it; /dev/null times the
// formatting alone.
#include "PluginModule.h"
#include "src/FileIo.h"
#include "src/RowsInOrder.h"
#include "src/ValueTable.h"

#include <reader/CsvReader.h>

#include "HostRecord.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two digits of value at out.
char* TwoDigits(char* out, std::int64_t value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// Seconds since 1970 as YYYY-MM-DDTHH:MM:SSZ (days to a civil date as in Howard Hinnant's
// days_from_civil, inverted).
char* IsoTime(char* out, std::int64_t seconds) {
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t second = seconds - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out = TwoDigits(out, year / 100);
    out = TwoDigits(out, year % 100);
    *out++ = '-';
    out = TwoDigits(out, month);
    *out++ = '-';
    out = TwoDigits(out, day);
    *out++ = 'T';
    out = TwoDigits(out, second / 3600);
    *out++ = ':';
    out = TwoDigits(out, second / 60 % 60);
    *out++ = ':';
    out = TwoDigits(out, second % 60);
    *out++ = 'Z';
    return out;
}

void FloorWriter(const std::string& header, const std::vector<BarRecord>& bars, const CPlotSeries& plot,
                 const std::function<void(std::string_view)>& sink) {
    sink(header);
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::vector<char> buffer(piece + 128);
    char* p = buffer.data();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        p = IsoTime(p, bars[i].Time);
        *p++ = ',';
        if (plot.Plotted[i] != 0) {
            p = std::isnan(plot.Values[i]) ? std::copy_n("nan", 3, p)
                                           : std::to_chars(p, p + 32, plot.Values[i]).ptr;
        }
        *p++ = '\n';
        if (static_cast<std::size_t>(p - buffer.data()) >= piece) {
            sink({buffer.data(), static_cast<std::size_t>(p - buffer.data())});
            p = buffer.data();
        }
    }
    sink({buffer.data(), static_cast<std::size_t>(p - buffer.data())});
}

// Seconds one write takes, sink and commit included.
template <class Write>
double Timed(const std::string& path, Write&& write) {
    const auto start = std::chrono::steady_clock::now();
    OutputFile out(path);
    write([&out](std::string_view piece) { out.Write(piece); });
    OutputFile* outputs[] = {&out};
    CommitTogether(outputs);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: asi_write_floor INPUT.csv OUTPUT [rounds]\n";
        return 2;
    }
    const std::string output = argv[2];
    const int rounds = argc == 4 ? std::atoi(argv[3]) : 5;
    try {
        CsvReadResult read = ReadCsvBars(std::string_view(ReadWhole(argv[1])));
        if (read.Error) {
            std::cerr << "asi_write_floor: " << FormatCsvError(argv[1], *read.Error) << '\n';
            return 1;
        }
        CsvBars& input = read.Data;
        const CPluginModule plugin = CPluginModule::Load(ASI_PLUGIN_PATH);
        std::unique_ptr<CQWBaseData> record = MakeRecord(std::move(input.Bars), argv[1]);
        plugin.Entry()(record.get());
        const std::vector<BarRecord>& bars = PrimaryBars(*record);
        if (record->Plots.size() != 1 || !input.Layout.HasTime) {
            std::cerr << "asi_write_floor: needs an input with a time column and a plug-in with one plot\n";
            return 1;
        }
        const CPlotSeries& plot = record->Plots.begin()->second;
        std::string header;
        AppendValueHeader(header, input.Layout, ColumnsOf(record->Plots));

        const auto barhostWriter = [&](const std::function<void(std::string_view)>& sink) {
            FormatValueTable(input.Layout, input.Times, bars, record->Plots, RowSplit{.Threads = 1}, sink);
        };
        const auto floorWriter = [&](const std::function<void(std::string_view)>& sink) {
            FloorWriter(header, bars, plot, sink);
        };
        std::string barhostText;
        std::string floorText;
        barhostWriter([&](std::string_view piece) { barhostText += piece; });
        floorWriter([&](std::string_view piece) { floorText += piece; });
        if (barhostText != floorText) {
            const auto at =
                std::mismatch(barhostText.begin(), barhostText.end(), floorText.begin(), floorText.end());
            std::cerr << "asi_write_floor: the two writers differ at byte "
                      << (at.first - barhostText.begin()) << "; the floor serves ISO UTC times only\n";
            return 1;
        }
        barhostText = {};
        floorText = {};

        std::vector<double> barhostTimes;
        std::vector<double> floorTimes;
        for (int round = 0; round < rounds; ++round) {
            barhostTimes.push_back(Timed(output, barhostWriter));
            floorTimes.push_back(Timed(output, floorWriter));
        }
        const double fastestBarhost = *std::min_element(barhostTimes.begin(), barhostTimes.end());
        const double fastestFloor = *std::min_element(floorTimes.begin(), floorTimes.end());
        std::printf("rows %zu, %d rounds, ms (fastest / median)\n", bars.size(), rounds);
        std::printf("barhost writer, one thread: %.1f / %.1f\n", fastestBarhost * 1e3,
                    Median(barhostTimes) * 1e3);
        std::printf("floor writer (to_chars):     %.1f / %.1f\n", fastestFloor * 1e3,
                    Median(floorTimes) * 1e3);
        std::printf("barhost / floor: %.3f (fastest), %.3f (median)\n", fastestBarhost / fastestFloor,
                    Median(barhostTimes) / Median(floorTimes));
    } catch (const std::exception& error) {
        std::cerr << "asi_write_floor: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
