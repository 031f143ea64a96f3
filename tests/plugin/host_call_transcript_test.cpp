// Every host operation the plug-in makes, in order and with its arguments, and what each Execute call
// leaves in the record, written out as text and compared byte for byte with a transcript kept in
// tests/data/host-calls.txt. Any reordered, dropped, added or changed call, key, slot, series value,
// plot value or deficit field makes the bytes differ.
//
// The transcript was made by this test from the plug-in as it stood before its per-bar work was made
// leaner; a change that means to alter what the host sees regenerates it, and the diff shows what
// changed:
//   ASI_WRITE_HOST_CALLS=1 build/debug/tests/plugin/plugin_tests --gtest_filter='HostCallTranscript.*'
#include "support/CallRecorder.h"
#include "support/LoadedPlugin.h"
#include "support/Records.h"
#include "support/SyntheticBars.h"

#include "common/TestFiles.h"

#include "RecordRewind.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string TranscriptFile = ASI_TEST_DATA_DIR "/host-calls.txt";

// A double as its shortest round-trip decimal and its bits: exact, and the same on every platform.
void AppendDouble(std::string& out, double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    out += '=';
    for (int shift = 60; shift >= 0; shift -= 4) {
        out += "0123456789abcdef"[(bits >> shift) & 0xF];
    }
}

class TranscriptRecorder : public CallRecorder {
public:
    std::string Text;

    void OnCall(const CHostCall& call) override {
        Text += HostOpName(call.Op);
        Text += " bar=" + std::to_string(call.CurBar) + " stream=" + std::to_string(call.DataIndex);
        switch (call.Op) {
        case CHostOp::Abs:
            Text += " x=";
            AppendDouble(Text, call.Number[0]);
            break;
        case CHostOp::IIF:
            Text += call.Flag ? " cond=1 a=" : " cond=0 a=";
            AppendDouble(Text, call.Number[0]);
            Text += " b=";
            AppendDouble(Text, call.Number[1]);
            break;
        case CHostOp::PlotNumeric:
            Text += " name=\"" + std::string(call.Text) + "\" value=";
            AppendDouble(Text, call.Number[0]);
            Text += " x=";
            AppendDouble(Text, call.Number[1]);
            Text += " l1=" + std::to_string(call.Integer[0]) + " l2=" + std::to_string(call.Integer[1]);
            break;
        default: break;
        }
        Text += " -> ";
        AppendDouble(Text, call.Result);
        Text += '\n';
    }
};

// What the record holds after a call: the shared fields, every key with its slot, every array, and
// the plot.
void AppendRecord(std::string& out, const CQWBaseData& record) {
    out += "record CurBar=" + std::to_string(record.CurBar) +
           " DataIndex=" + std::to_string(record.DataIndex) +
           " BarsBackExceeded=" + std::to_string(record.BarsBackExceeded) +
           " BarsBackDeficit=" + std::to_string(record.BarsBackDeficit) + '\n';
    for (const auto& [key, slot] : record.SeriesIndex) {
        out += "key \"" + key + "\" slot=" + std::to_string(slot) + '\n';
    }
    for (std::size_t slot = 0; slot < record.SeriesData.size(); ++slot) {
        out += "series " + std::to_string(slot) + ':';
        for (const double value : record.SeriesData[slot]) {
            out += ' ';
            AppendDouble(out, value);
        }
        out += '\n';
    }
    for (const auto& [name, plot] : record.Plots) {
        out += "plot \"" + name + "\":";
        for (std::size_t bar = 0; bar < plot.Values.size(); ++bar) {
            out += ' ';
            out += bar < plot.Plotted.size() && plot.Plotted[bar] != 0 ? "" : "unplotted:";
            AppendDouble(out, plot.Values[bar]);
        }
        out += '\n';
    }
}

void Execute(const LoadedPlugin& plugin, CQWBaseData& record, TranscriptRecorder& recorder,
             const std::string& what) {
    recorder.Text += "== Execute from CurBar " + std::to_string(record.CurBar) + ": " + what + '\n';
    plugin.Execute(&record);
    AppendRecord(recorder.Text, record);
}

// The worked example computed in one call.
std::string WorkedExampleTranscript(const LoadedPlugin& plugin) {
    auto record = MakeRecord(WorkedExampleBars());
    TranscriptRecorder recorder;
    record->Observer = &recorder;
    Execute(plugin, *record, recorder, "the worked example, every bar");
    return recorder.Text;
}

// Bars fed in chunks as a live host feeds them, with the host changing the registry between calls and
// at BarCheckout: what the plug-in finds must come from the record as it is at each bar, never from
// anything kept since an earlier bar.
std::string ChunkedTranscript(const LoadedPlugin& plugin) {
    const std::vector<Ohlc> bars = SyntheticBars(36);
    auto record = MakeRecord({});
    TranscriptRecorder recorder;
    record->Observer = &recorder;
    std::size_t fed = 0;
    auto feed = [&](std::size_t count, const std::string& what) {
        for (std::size_t k = 0; k < count; ++k) {
            PrimaryBars(*record).push_back(ToBar(bars[fed + k]));
        }
        record->CurBar = static_cast<std::int32_t>(fed);
        fed += count;
        Execute(plugin, *record, recorder, what);
    };

    feed(6, "the first chunk");
    feed(1, "one live bar");
    record->CurBar = static_cast<std::int32_t>(fed - 1);
    Execute(plugin, *record, recorder, "the same bar again");

    // A key of the host's own that sorts before every key of the plug-in, with an array of its own.
    record->SeriesIndex.emplace("/a", static_cast<std::int16_t>(record->SeriesData.size()));
    record->SeriesData.push_back({1.5, 2.5});
    feed(5, "after the host entered a key");

    // At the checkout of the chunk's third bar the host erases the swing index's key, and at the fifth
    // enters one that sorts between the plug-in's keys.
    std::int32_t checkouts = 0;
    recorder.AtCheckout = [&](CQWBaseData& r) {
        ++checkouts;
        if (checkouts == 3) {
            r.SeriesIndex.erase("/v1");
        } else if (checkouts == 5) {
            r.SeriesIndex.emplace("/s_ASI,2/w", static_cast<std::int16_t>(r.SeriesData.size()));
            r.SeriesData.push_back({});
        }
    };
    feed(8, "the host changes the registry at BarCheckout");
    recorder.AtCheckout = nullptr;

    // A rewind as a host makes one: the last bars cut back and computed again.
    fed -= 3;
    PrimaryBars(*record).resize(fed);
    RewindRecord(*record, static_cast<std::int32_t>(fed));
    feed(3 + 6, "after cutting back three bars");
    record->BarsBackDeficit = 0;
    record->BarsBackExceeded = 0;
    record->CurBar = 0;
    Execute(plugin, *record, recorder, "everything again on the filled record");
    return recorder.Text;
}

// The first line that differs, for a message that shows it.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (actual[i] != expected[i]) {
            const auto lineOf = [start](const std::string& text) {
                return text.substr(start, text.find('\n', start) - start);
            };
            return "line " + std::to_string(line) + "\n  actual:   " + lineOf(actual) +
                   "\n  expected: " + lineOf(expected);
        }
        if (actual[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return "one is a prefix of the other: " + std::to_string(actual.size()) + " bytes against " +
           std::to_string(expected.size());
}

}  // namespace

TEST(HostCallTranscript, SameCallsAndRecordAsTheKeptTranscript) {
    const LoadedPlugin plugin;
    const std::string actual = WorkedExampleTranscript(plugin) + ChunkedTranscript(plugin);
    if (std::getenv("ASI_WRITE_HOST_CALLS") != nullptr) {
        std::ofstream(TranscriptFile, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << TranscriptFile;
    }
    const std::string expected = ReadFile(TranscriptFile);
    EXPECT_TRUE(actual == expected) << FirstDifference(actual, expected);
}
