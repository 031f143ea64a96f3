#include "SysFuncs.h"

#include "detail/HasElement.h"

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

void Report(const CQWBaseData& data, const CHostCall& call) {
    if (data.Observer != nullptr) {
        data.Observer->OnCall(call);
    }
}

// The reports to an observer, each returning the operation's result. A host computes with no
// observer; these stay out of line and cold, so an operation without one needs no stack frame and
// hands its result straight back, and with one it ends in a tail call here.
[[gnu::cold, gnu::noinline]] double Reported(const CQWBaseData& data, CHostOp op, double result) {
    data.Observer->OnCall(CallOf(data, op, result));
    return result;
}

[[gnu::cold, gnu::noinline]] CQWBaseData* ReportedRecord(CQWBaseData& data) {
    data.Observer->OnCall(CallOf(data, CHostOp::GetBaseData, 0.0));
    return &data;
}

[[gnu::cold, gnu::noinline]] std::int32_t ReportedCurrentBar(const CQWBaseData& data, std::int32_t bar) {
    data.Observer->OnCall(CallOf(data, CHostOp::CurrentBar, static_cast<double>(bar)));
    return bar;
}

[[gnu::cold, gnu::noinline]] double ReportedAbs(const CQWBaseData& data, double x, double result) {
    CHostCall call = CallOf(data, CHostOp::Abs, result);
    call.Number[0] = x;
    data.Observer->OnCall(call);
    return result;
}

[[gnu::cold, gnu::noinline]] double ReportedIIF(const CQWBaseData& data, bool cond, double a, double b,
                                                double result) {
    CHostCall call = CallOf(data, CHostOp::IIF, result);
    call.Flag = cond;
    call.Number = {a, b};
    data.Observer->OnCall(call);
    return result;
}

[[gnu::cold, gnu::noinline]] double ReportedPlot(const CQWBaseData& data, const std::string& name,
                                                 double value, double x, std::int32_t l1, std::int32_t l2) {
    CHostCall call = CallOf(data, CHostOp::PlotNumeric, value);
    call.Text = name;
    call.Number = {value, x};
    call.Integer = {l1, l2};
    data.Observer->OnCall(call);
    return value;
}

// An operation's result as it leaves the host: reported first when an observer watches.
[[gnu::always_inline]] inline double Answer(const CQWBaseData& data, CHostOp op, double result) {
    if (data.Observer != nullptr) [[unlikely]] {
        return Reported(data, op, result);
    }
    return result;
}

// The field of the bar at CurBar of stream DataIndex of group 0, or NaN when there is no such bar:
// a direct index at each level, with one bounds test each. Each way out answers for itself, so that
// the bar found runs straight through to its return.
double Price(const CQWBaseData& data, double BarRecord::*field, CHostOp op) {
    const CStreamGroups* groups = data.DataStreams;
    if (groups == nullptr || groups->empty()) [[unlikely]] {
        return Answer(data, op, NoPrice);
    }
    const CStreamGroup& group = groups->front();
    if (!HasElement(group, data.DataIndex)) [[unlikely]] {
        return Answer(data, op, NoPrice);
    }
    const std::vector<BarRecord>& bars = group[static_cast<std::size_t>(data.DataIndex)].Bars;
    if (!HasElement(bars, data.CurBar)) [[unlikely]] {
        return Answer(data, op, NoPrice);
    }
    return Answer(data, op, bars[static_cast<std::size_t>(data.CurBar)].*field);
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
// which is the plot of most plug-ins (they plot one name), when it is named name and already reaches
// bar. Null otherwise, and for names longer than SameKey compares without memcmp.
CPlotSeries* PlotInPlace(CPlotStore& plots, const std::string& name, std::uint32_t bar) {
    if (plots.empty() || name.size() > SameKeyInlineBytes) {
        return nullptr;
    }
    auto& [first, plot] = *plots.begin();
    if (!SameKey(first, name) || !HasIndex(plot.Values, bar) || !HasIndex(plot.Plotted, bar)) {
        return nullptr;
    }
    return &plot;
}

}  // namespace

CSysFuncBase::~CSysFuncBase() = default;

CSystemFuncs::CSystemFuncs(CQWBaseData* baseData) : Data(baseData) {
    if (Data != nullptr) {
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
    if (Data == nullptr || Data->Observer == nullptr) {
        return;
    }
    Data->Observer->OnBarCheckout(*Data);
    Report(*Data, CallOf(*Data, CHostOp::BarCheckout, 0.0));
}

double CSystemFuncs::High() { return Price(*Data, &BarRecord::High, CHostOp::High); }
double CSystemFuncs::Low() { return Price(*Data, &BarRecord::Low, CHostOp::Low); }
double CSystemFuncs::Open() { return Price(*Data, &BarRecord::Open, CHostOp::Open); }
double CSystemFuncs::Close() { return Price(*Data, &BarRecord::Close, CHostOp::Close); }

std::int32_t CSystemFuncs::CurrentBar() {
    const std::int32_t bar = Data->CurBar;
    if (Data->Observer != nullptr) [[unlikely]] {
        return ReportedCurrentBar(*Data, bar);
    }
    return bar;
}

double CSystemFuncs::Abs(double x) {
    const double result = std::fabs(x);
    if (Data->Observer != nullptr) [[unlikely]] {
        return ReportedAbs(*Data, x, result);
    }
    return result;
}

double CSystemFuncs::IIF(bool cond, double a, double b) {
    const double result = cond ? a : b;
    if (Data->Observer != nullptr) [[unlikely]] {
        return ReportedIIF(*Data, cond, a, b, result);
    }
    return result;
}

// Without an observer, a bar that the store's first plot already reaches is plotted right here, with
// no call and no stack frame (a recompute of earlier bars, or a live bar within reserved room after
// the host's rewind); anything else takes the whole way.
double CSystemFuncs::PlotNumeric(const std::string& name, double value, double x, std::int32_t l1,
                                 std::int32_t l2) {
    CQWBaseData& data = *Data;
    const CStreamRecord* primary = PrimaryStream(data);
    if (data.Observer == nullptr && primary != nullptr && HasElement(primary->Bars, data.CurBar)) [[likely]] {
        const auto bar = static_cast<std::uint32_t>(data.CurBar);
        if (CPlotSeries* plot = PlotInPlace(data.Plots, name, bar)) [[likely]] {
            plot->Values[bar] = value;
            plot->Plotted[bar] = 1;
            return value;
        }
    }
    return PlotAndReport(data, name, value, x, l1, l2);
}
