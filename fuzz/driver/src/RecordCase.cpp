// Byte layout of a record case. Every field takes the next byte(s); an exhausted input gives zeros.
//
//   shape byte        % 16: 0 null DataStreams, 1 no groups, 2 no stream, 3 external groups,
//                     otherwise the record's own Streams
//   extra streams     % 3
//   registry byte     % 16: 0-9 empty, 10-14 hostile, 15 near full
//   deficit code      see DecodeInt below; exceeded code likewise
//   bar count         one byte, then the bars (four price codes each: open, high, low, close)
//   hostile registry  array count % 8, each: length % 32 and that many price codes;
//                     entry count % 8, each: key code and slot code
//   near full         % 4 added to 32765 arrays
//   step count        % 8 + 1, each step: kind % 4 (0, 3 Execute; 1 append bars; 2 fresh series)
//     Execute         entry code % 8, then checkout action count % 8, each: checkout index byte,
//                     kind % 3 (move CurBar, append bars, stop) and its payload
//     append bars     count % 16 and the bars
//
// Price codes favour small grid values, so that equal prices (flat bars, tolerantly zero divisors)
// are frequent, and include every special double the arithmetic must survive.
#include "fuzzdriver/RecordCase.h"

#include "fuzzdriver/ByteReader.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<double, 16> SpecialPrices = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    DBL_MIN,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    0.0,
    -0.0,
    DBL_MAX,
    -DBL_MAX,
    1e-7,
    -1e-7,
    5e-8,
    1e300,
    -1e300,
};

double DecodePrice(ByteReader& in, double& previous) {
    const std::uint8_t code = in.Byte();
    double price = 0.0;
    if (code < 64) {
        price = (static_cast<int>(code) - 32) * 0.5;
    } else if (code < 80) {
        price = SpecialPrices[code - 64];
    } else if (code < 96) {
        price = previous;
    } else if (code < 112) {
        // Just next to the previous price: differences around the comparison tolerance.
        price = std::nextafter(previous, code < 104 ? -DBL_MAX : DBL_MAX);
    } else if (code < 128) {
        price = previous + (code - 120) * 2.5e-8;
    } else {
        price = in.Double();
    }
    previous = price;
    return price;
}

BarRecord DecodeBar(ByteReader& in, double& previous) {
    BarRecord bar;
    bar.Open = DecodePrice(in, previous);
    bar.High = DecodePrice(in, previous);
    bar.Low = DecodePrice(in, previous);
    bar.Close = DecodePrice(in, previous);
    return bar;
}

std::vector<BarRecord> DecodeBars(ByteReader& in, std::size_t count) {
    std::vector<BarRecord> bars;
    bars.reserve(count);
    double previous = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        bars.push_back(DecodeBar(in, previous));
    }
    return bars;
}

std::int32_t DecodeInt(ByteReader& in) {
    const std::uint8_t code = in.Byte();
    switch (code % 8) {
    case 0:
    case 1: return 0;
    case 2: return 1;
    case 3: return static_cast<std::int32_t>(code / 8);  // 0..31
    case 4: return -1 - static_cast<std::int32_t>(code / 8);
    case 5: return INT32_MIN;
    case 6: return INT32_MAX;
    default: return in.I32();
    }
}

std::string DecodeKey(ByteReader& in) {
    const std::uint8_t code = in.Byte();
    switch (code % 10) {
    case 0: return "/v1";
    case 1: return "/s_ASI,3";
    case 2: return "/s_ASI,2/v1";
    case 3: return "";
    case 4: return "/s_ASI,2";
    case 5: return "/V1";
    case 6: return "/v1 ";
    default: {
        std::string key(in.Byte() % 12, '\0');
        for (char& c : key) {
            c = static_cast<char>(in.Byte());
        }
        return key;
    }
    }
}

std::int16_t DecodeSlot(ByteReader& in) {
    const std::uint8_t code = in.Byte();
    switch (code) {
    case 0x7f: return INT16_MAX;
    case 0x80: return INT16_MIN;
    default: return static_cast<std::int16_t>(static_cast<std::int8_t>(code));
    }
}

ScriptStep DecodeExecute(ByteReader& in) {
    ScriptStep step;
    step.What = ScriptStep::Kind::Execute;
    const std::uint8_t entry = in.Byte();
    switch (entry % 8) {
    case 0: step.Entry = EntryBar::Zero; break;
    case 1: step.Entry = EntryBar::Keep; break;
    case 2:
    case 3: step.Entry = EntryBar::Next; break;
    case 4: step.Entry = EntryBar::BarCount; break;
    case 5:
        step.Entry = EntryBar::Value;
        step.EntryValue = entry / 8;
        break;
    case 6:
        step.Entry = EntryBar::Value;
        step.EntryValue = -1;
        break;
    default:
        step.Entry = EntryBar::Value;
        step.EntryValue = DecodeInt(in);
        break;
    }
    const std::size_t actions = in.Byte() % 8;
    for (std::size_t i = 0; i < actions; ++i) {
        CheckoutAction action;
        action.AtCheckout = in.Byte();
        switch (in.Byte() % 3) {
        case 0:
            action.What = CheckoutAction::Kind::MoveCurBar;
            action.CurBar = DecodeInt(in);
            break;
        case 1:
            action.What = CheckoutAction::Kind::AppendBars;
            action.Bars = DecodeBars(in, in.Byte() % 8);
            break;
        default: action.What = CheckoutAction::Kind::Stop; break;
        }
        step.Checkouts.push_back(std::move(action));
    }
    return step;
}

}  // namespace

RecordCase DecodeRecordCase(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    RecordCase c;

    switch (in.Byte() % 16) {
    case 0: c.Streams = StreamShape::NullStreams; break;
    case 1: c.Streams = StreamShape::NoGroups; break;
    case 2: c.Streams = StreamShape::NoStream; break;
    case 3: c.Streams = StreamShape::External; break;
    default: c.Streams = StreamShape::Primary; break;
    }
    c.ExtraStreams = in.Byte() % 3;

    const std::uint8_t registry = in.Byte() % 16;
    c.Registry = registry < 10   ? RegistryShape::Empty
                 : registry < 15 ? RegistryShape::Hostile
                                 : RegistryShape::NearFull;
    c.BarsBackDeficit = DecodeInt(in);
    c.BarsBackExceeded = DecodeInt(in);
    c.Bars = DecodeBars(in, in.Byte());

    if (c.Registry == RegistryShape::Hostile) {
        const std::size_t arrays = in.Byte() % 8;
        for (std::size_t i = 0; i < arrays; ++i) {
            const std::size_t length = in.Byte() % 32;
            std::vector<double> values;
            double previous = 0.0;
            for (std::size_t k = 0; k < length; ++k) {
                values.push_back(DecodePrice(in, previous));
            }
            c.Arrays.push_back(std::move(values));
        }
        const std::size_t entries = in.Byte() % 8;
        for (std::size_t i = 0; i < entries; ++i) {
            PrefilledEntry entry;
            entry.Key = DecodeKey(in);
            entry.Slot = DecodeSlot(in);
            c.Entries.push_back(std::move(entry));
        }
    } else if (c.Registry == RegistryShape::NearFull) {
        c.NearFullArrays = 32765 + in.Byte() % 4;
    }

    const std::size_t steps = in.Byte() % 8 + 1;
    for (std::size_t i = 0; i < steps; ++i) {
        switch (in.Byte() % 4) {
        case 1: {
            ScriptStep step;
            step.What = ScriptStep::Kind::AppendBars;
            step.Bars = DecodeBars(in, in.Byte() % 16);
            c.Steps.push_back(std::move(step));
            break;
        }
        case 2: {
            ScriptStep step;
            step.What = ScriptStep::Kind::FreshSeries;
            c.Steps.push_back(std::move(step));
            break;
        }
        default: c.Steps.push_back(DecodeExecute(in)); break;
        }
    }
    return c;
}
