#include "SysFuncs.h"

#include "detail/Choose.h"
#include "detail/HasElement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace {

constexpr double NoPrice = std::numeric_limits<double>::quiet_NaN();

CHostCall CallOf(const CQWBaseData& data, CHostOp op, double result) {
    CHostCall call;
    call.Op = op;
    call.CurBar = data.CurBar;
    call.DataIndex = data.DataIndex;
    call.Result = result;
    return call;
}

// Drops the note of the price stream when it goes, however the observer's call in between ends: the
// observer may change the record.
struct ForgetPriceStream {
    CQWBaseData& Data;
    explicit ForgetPriceStream(CQWBaseData& data) : Data(data) {}
    ForgetPriceStream(const ForgetPriceStream&) = delete;
    ForgetPriceStream& operator=(const ForgetPriceStream&) = delete;
    ~ForgetPriceStream() { Data.PriceStream = {}; }
};

// Every report to the observer goes through here.
void Tell(CQWBaseData& data, const CHostCall& call) {
    const ForgetPriceStream forget{data};
    data.Observer->OnCall(call);
}

void Report(CQWBaseData& data, const CHostCall& call) {
    if (data.Observer != nullptr) {
        Tell(data, call);
    }
}

// The reports to an observer, each returning the operation's result. A host computes with no
// observer; these stay out of line and cold, so an operation without one needs no stack frame and
// hands its result straight back, and with one it ends in a tail call here.
[[gnu::cold, gnu::noinline]] double Reported(CQWBaseData& data, CHostOp op, double result) {
    Tell(data, CallOf(data, op, result));
    return result;
}

// BarCheckout with an observer: out of line, so that the usual BarCheckout is a test and a return.
[[gnu::cold, gnu::noinline]] void ObservedBarCheckout(CQWBaseData& data) {
    {
        const ForgetPriceStream forget{data};
        data.Observer->OnBarCheckout(data);
    }
    Report(data, CallOf(data, CHostOp::BarCheckout, 0.0));
}

[[gnu::cold, gnu::noinline]] CQWBaseData* ReportedRecord(CQWBaseData& data) {
    Tell(data, CallOf(data, CHostOp::GetBaseData, 0.0));
    return &data;
}

[[gnu::cold, gnu::noinline]] std::int32_t ReportedCurrentBar(CQWBaseData& data, std::int32_t bar) {
    Tell(data, CallOf(data, CHostOp::CurrentBar, static_cast<double>(bar)));
    return bar;
}

[[gnu::cold, gnu::noinline]] double ReportedAbs(CQWBaseData& data, double x, double result) {
    CHostCall call = CallOf(data, CHostOp::Abs, result);
    call.Number[0] = x;
    Tell(data, call);
    return result;
}

[[gnu::cold, gnu::noinline]] double ReportedIIF(CQWBaseData& data, bool cond, double a, double b,
                                                double result) {
    CHostCall call = CallOf(data, CHostOp::IIF, result);
    call.Flag = cond;
    call.Number = {a, b};
    Tell(data, call);
    return result;
}

[[gnu::cold, gnu::noinline]] double ReportedPlot(CQWBaseData& data, const std::string& name, double value,
                                                 double x, std::int32_t l1, std::int32_t l2) {
    CHostCall call = CallOf(data, CHostOp::PlotNumeric, value);
    call.Text = name;
    call.Number = {value, x};
    call.Integer = {l1, l2};
    Tell(data, call);
    return value;
}

// The record's observer, read before anything else of the record and held in a register for the
// test at the end. Left to the compiler, the read sinks to that test (Clang puts it there, GCC too in
// some shapes of the code), and the price reads then cost about 1 ns more each on the AMD EPYC (Zen 4)
// of our benchmarks, with either plug-in build (bench/README.md).
CHostObserver* ObserverOf(const CQWBaseData& data) {
    CHostObserver* observer = data.Observer;
#if defined(__x86_64__) || defined(__i386__)
    asm("" : "+r"(observer));
#endif
    return observer;
}

// A price as it leaves the host: reported first when an observer (read on entry) watches.
[[gnu::always_inline]] inline double Answer(CQWBaseData& data, const CHostObserver* observer, CHostOp op,
                                            double price) {
    if (observer != nullptr) [[unlikely]] {
        return Reported(data, op, price);
    }
    return price;
}

// A price read without a note for DataIndex, or of a bar the note does not hold: the stream
// DataIndex of group 0 found by a direct index at each level, with one bounds test each, noted for
// the price reads after this one, and the field of its bar at CurBar, NaN when there is no such
// stream or bar.
[[gnu::noinline]] double PriceFromStreams(CQWBaseData& data, double BarRecord::*field, CHostOp op) {
    const CHostObserver* observer = ObserverOf(data);
    const CStreamGroups* groups = data.DataStreams;
    if (groups == nullptr || groups->empty() || !HasElement(groups->front(), data.DataIndex)) {
        return Answer(data, observer, op, NoPrice);
    }
    const std::vector<BarRecord>& bars = groups->front()[static_cast<std::size_t>(data.DataIndex)].Bars;
    constexpr std::size_t maxCount = std::size_t{1} << 31;
    data.PriceStream = {bars.data(), static_cast<std::uint32_t>(std::min(bars.size(), maxCount)),
                        data.DataIndex};
    if (!HasElement(bars, data.CurBar)) {
        return Answer(data, observer, op, NoPrice);
    }
    return Answer(data, observer, op, bars[static_cast<std::size_t>(data.CurBar)].*field);
}

// The field of the bar at CurBar of stream DataIndex of group 0, or NaN when there is no such bar:
// from the noted stream with one bounds test when the note is for DataIndex, else the whole way.
// One body for the four prices, which jump here: inlined into each of them, the same code took 20%
// longer per ASI bar on the AMD EPYC (Zen 4) of our benchmarks, with either compiler and either
// build of the plug-in, for one jump less per read (bench/README.md). In WebAssembly the other way
// round: there the jump is a call, and every call builds a frame of the engine's; with a body each
// the four prices took 8% less per ASI bar in Node 20 (js/README.md).
#if defined(__wasm__)
#define ASI_PRICE_BODY [[gnu::always_inline]] inline
#else
#define ASI_PRICE_BODY [[gnu::noinline]]
#endif
ASI_PRICE_BODY double Price(CQWBaseData& data, double BarRecord::*field, CHostOp op) {
    const CHostObserver* observer = ObserverOf(data);
    // A negative CurBar, taken unsigned, is past every count.
    const auto bar = static_cast<std::uint32_t>(data.CurBar);
    const CPriceStream& stream = data.PriceStream;
    if (stream.Stream != data.DataIndex || bar >= stream.Count) [[unlikely]] {
        return PriceFromStreams(data, field, op);
    }
    return Answer(data, observer, op, stream.Bars[bar].*field);
}

// The plot under name, made on first use with room for every bar of the primary stream. Most plug-ins
// plot one name, which is then the store's first entry: that one is tested before anything walks the
// tree.
CPlotSeries& PlotOf(CPlotStore& plots, const std::string& name, std::size_t bars) {
    if (!plots.empty() && SameKey(plots.begin()->first, name)) {
        return plots.begin()->second;
    }
    const auto found = plots.find(name);
    if (found != plots.end()) {
        return found->second;
    }
    CPlotSeries& plot = plots.emplace(name, CPlotSeries{}).first->second;
    plot.Values.reserve(bars);
    plot.Plotted.reserve(bars);
    return plot;
}

// Plots value at bar of plot: in place, or beyond the end, marking the bars in between as not
// plotted (also where a host left the two arrays of different lengths).
void PlotAt(CPlotSeries& plot, std::size_t bar, double value) {
    if (plot.Values.size() == bar && plot.Plotted.size() == bar) {
        // The next bar: a forward pass, or a live bar.
        plot.Values.push_back(value);
        plot.Plotted.push_back(1);
        return;
    }
    if (plot.Values.size() <= bar) {
        plot.Values.resize(bar + 1, NoPrice);
    }
    if (plot.Plotted.size() <= bar) {
        plot.Plotted.resize(bar + 1, 0);
    }
    plot.Values[bar] = value;
    plot.Plotted[bar] = 1;
}

// PlotNumeric whole: whatever the plot store holds, with an observer or without. Only bars that
// exist are plotted: a wild CurBar must not make the plot grow without bound.
[[gnu::noinline]] double PlotAndReport(CQWBaseData& data, const std::string& name, double value, double x,
                                       std::int32_t l1, std::int32_t l2) {
    const CStreamRecord* primary = PrimaryStream(data);
    if (primary != nullptr && HasElement(primary->Bars, data.CurBar)) {
        PlotAt(PlotOf(data.Plots, name, primary->Bars.size()), static_cast<std::size_t>(data.CurBar), value);
    }
    if (data.Observer != nullptr) {
        return ReportedPlot(data, name, value, x, l1, l2);
    }
    return value;
}

// The plot that PlotNumeric finds without walking the store or calling out: the store's first entry,
// which is the plot of most plug-ins (they plot one name), when it is named name. Null otherwise, and
// for names longer than SameKey compares without memcmp.
CPlotSeries* FirstPlotNamed(CPlotStore& plots, const std::string& name) {
    if (plots.empty() || name.size() > SameKeyInlineBytes) {
        return nullptr;
    }
    auto& [first, plot] = *plots.begin();
    return SameKey(first, name) ? &plot : nullptr;
}

}  // namespace

CSysFuncBase::~CSysFuncBase() = default;

CSystemFuncs::CSystemFuncs(CQWBaseData* baseData) : Data(baseData) {
    if (Data != nullptr) {
        Data->PriceStream = {};
        Report(*Data, CallOf(*Data, CHostOp::Construct, 0.0));
    }
}

CSystemFuncs::~CSystemFuncs() {
    if (Data != nullptr && Data->Observer != nullptr) {
        // An observer that throws here must not end the program: the destructor is noexcept.
        try {
            Report(*Data, CallOf(*Data, CHostOp::Destroy, 0.0));
        } catch (...) {
        }
    }
}

CQWBaseData* CSystemFuncs::GetBaseData() {
    if (Data != nullptr && Data->Observer != nullptr) [[unlikely]] {
        return ReportedRecord(*Data);
    }
    return Data;
}

void CSystemFuncs::BarCheckout() {
    if (Data != nullptr && Data->Observer != nullptr) [[unlikely]] {
        ObservedBarCheckout(*Data);
    }
}

double CSystemFuncs::High() { return Price(*Data, &BarRecord::High, CHostOp::High); }
double CSystemFuncs::Low() { return Price(*Data, &BarRecord::Low, CHostOp::Low); }
double CSystemFuncs::Open() { return Price(*Data, &BarRecord::Open, CHostOp::Open); }
double CSystemFuncs::Close() { return Price(*Data, &BarRecord::Close, CHostOp::Close); }

std::int32_t CSystemFuncs::CurrentBar() {
    const CHostObserver* observer = ObserverOf(*Data);
    const std::int32_t bar = Data->CurBar;
    if (observer != nullptr) [[unlikely]] {
        return ReportedCurrentBar(*Data, bar);
    }
    return bar;
}

double CSystemFuncs::Abs(double x) {
    const CHostObserver* observer = ObserverOf(*Data);
    const double result = std::fabs(x);
    if (observer != nullptr) [[unlikely]] {
        return ReportedAbs(*Data, x, result);
    }
    return result;
}

double CSystemFuncs::IIF(bool cond, double a, double b) {
    const CHostObserver* observer = ObserverOf(*Data);
    // Without a branch: a plug-in's condition is as unpredictable as the prices it comes from (the ASI
    // formula's IIF picks the larger gap).
    const double result = Choose(ChoiceMask(cond), a, b);
    if (observer != nullptr) [[unlikely]] {
        return ReportedIIF(*Data, cond, a, b, result);
    }
    return result;
}

// Without an observer, a bar that the store's first plot already reaches is plotted right here, with
// no call and no stack frame (a recompute of earlier bars, or a bar evaluated again); anything else
// takes the whole way.
double CSystemFuncs::PlotNumeric(const std::string& name, double value, double x, std::int32_t l1,
                                 std::int32_t l2) {
    CQWBaseData& data = *Data;
    const CStreamRecord* primary = PrimaryStream(data);
    if (data.Observer == nullptr && primary != nullptr && HasElement(primary->Bars, data.CurBar)) [[likely]] {
        const auto bar = static_cast<std::uint32_t>(data.CurBar);
        CPlotSeries* plot = FirstPlotNamed(data.Plots, name);
        if (plot != nullptr && HasIndex(plot->Values, bar) && HasIndex(plot->Plotted, bar)) [[likely]] {
            plot->Values[bar] = value;
            plot->Plotted[bar] = 1;
            return value;
        }
        if (plot != nullptr && plot->Values.size() == bar && plot->Plotted.size() == bar) {
            // The next bar: a forward pass, or a live bar.
            plot->Values.push_back(value);
            plot->Plotted.push_back(1);
            return value;
        }
    }
    return PlotAndReport(data, name, value, x, l1, l2);
}
