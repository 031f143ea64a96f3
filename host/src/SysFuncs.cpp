#include "SysFuncs.h"

#include "detail/HasElement.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace {

constexpr double NoPrice = std::numeric_limits<double>::quiet_NaN();

// The field of the bar at CurBar of stream DataIndex of group 0, or NaN when there is no such bar:
// a direct index at each level, with one bounds test each.
double FieldOfCurrentBar(const CQWBaseData& data, double BarRecord::*field) {
    const CStreamGroups* groups = data.DataStreams;
    if (groups == nullptr || groups->empty()) {
        return NoPrice;
    }
    const CStreamGroup& group = groups->front();
    if (!HasElement(group, data.DataIndex)) {
        return NoPrice;
    }
    const std::vector<BarRecord>& bars = group[static_cast<std::size_t>(data.DataIndex)].Bars;
    if (!HasElement(bars, data.CurBar)) {
        return NoPrice;
    }
    return bars[static_cast<std::size_t>(data.CurBar)].*field;
}

std::size_t PrimaryBars(const CQWBaseData& data) {
    const CStreamRecord* stream = PrimaryStream(data);
    return stream != nullptr ? stream->Bars.size() : 0;
}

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

double Price(const CQWBaseData& data, double BarRecord::*field, CHostOp op) {
    const double price = FieldOfCurrentBar(data, field);
    if (data.Observer != nullptr) [[unlikely]] {
        return Reported(data, op, price);
    }
    return price;
}

// The plot under name anywhere in the store, made on first use with room for every bar of the
// primary stream.
[[gnu::noinline]] CPlotSeries& FoundPlot(CPlotStore& plots, const std::string& name, std::size_t bars) {
    const auto found = plots.find(name);
    if (found != plots.end()) {
        return found->second;
    }
    CPlotSeries& plot = plots.emplace(name, CPlotSeries{}).first->second;
    plot.Values.reserve(bars);
    plot.Plotted.reserve(bars);
    return plot;
}

// The plot under name. Most plug-ins plot one name, which is then the store's first entry: that one
// is tested before anything walks the tree.
CPlotSeries& PlotOf(CPlotStore& plots, const std::string& name, std::size_t bars) {
    if (!plots.empty() && SameKey(plots.begin()->first, name)) {
        return plots.begin()->second;
    }
    return FoundPlot(plots, name, bars);
}

// Plots value at bar of a plot that does not yet reach it, marking the bars in between as not
// plotted, or of one whose two arrays a host left of different lengths.
[[gnu::noinline]] void PlotBeyondEnd(CPlotSeries& plot, std::size_t bar, double value) {
    if (plot.Values.size() <= bar) {
        plot.Values.resize(bar + 1, NoPrice);
    }
    if (plot.Plotted.size() <= bar) {
        plot.Plotted.resize(bar + 1, 0);
    }
    plot.Values[bar] = value;
    plot.Plotted[bar] = 1;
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

double CSystemFuncs::PlotNumeric(const std::string& name, double value, double x, std::int32_t l1,
                                 std::int32_t l2) {
    // Only bars that exist are plotted: a wild CurBar must not make the plot grow without bound. A
    // negative CurBar converts to a size beyond any bar count.
    const std::size_t bars = PrimaryBars(*Data);
    const auto bar = static_cast<std::size_t>(Data->CurBar);
    if (bar < bars) {
        CPlotSeries& plot = PlotOf(Data->Plots, name, bars);
        std::vector<double>& values = plot.Values;
        std::vector<std::uint8_t>& plotted = plot.Plotted;
        if (bar < values.size() && bar < plotted.size()) {
            values[bar] = value;
            plotted[bar] = 1;
        } else if (bar == values.size() && bar == plotted.size() && values.size() < values.capacity() &&
                   plotted.size() < plotted.capacity()) {
            // The next bar, as a forward pass plots them: within the room reserved.
            values.push_back(value);
            plotted.push_back(1);
        } else {
            PlotBeyondEnd(plot, bar, value);
        }
    }
    if (Data->Observer != nullptr) [[unlikely]] {
        return ReportedPlot(*Data, name, value, x, l1, l2);
    }
    return value;
}
