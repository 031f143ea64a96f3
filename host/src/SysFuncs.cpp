#include "SysFuncs.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double NoPrice = std::numeric_limits<double>::quiet_NaN();

// The bar at CurBar of stream DataIndex of group 0, or null when there is none.
const BarRecord* CurrentBarRecord(const CQWBaseData& data) {
    const CStreamGroups* groups = data.DataStreams;
    if (groups == nullptr || groups->empty() || data.DataIndex < 0 || data.CurBar < 0) {
        return nullptr;
    }
    const CStreamGroup& group = groups->front();
    const auto stream = static_cast<std::size_t>(data.DataIndex);
    if (stream >= group.size()) {
        return nullptr;
    }
    const std::vector<BarRecord>& bars = group[stream].Bars;
    const auto bar = static_cast<std::size_t>(data.CurBar);
    return bar < bars.size() ? &bars[bar] : nullptr;
}

std::size_t PrimaryBars(const CQWBaseData& data) {
    const CStreamGroups* groups = data.DataStreams;
    if (groups == nullptr || groups->empty() || groups->front().empty()) {
        return 0;
    }
    return groups->front().front().Bars.size();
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

double Price(CQWBaseData& data, double BarRecord::*field, CHostOp op) {
    const BarRecord* bar = CurrentBarRecord(data);
    const double price = bar != nullptr ? bar->*field : NoPrice;
    if (data.Observer != nullptr) {
        data.Observer->OnCall(CallOf(data, op, price));
    }
    return price;
}

} // namespace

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
    if (Data != nullptr && Data->Observer != nullptr) {
        Report(*Data, CallOf(*Data, CHostOp::GetBaseData, 0.0));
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
    if (Data->Observer != nullptr) {
        Report(*Data, CallOf(*Data, CHostOp::CurrentBar, static_cast<double>(bar)));
    }
    return bar;
}

double CSystemFuncs::Abs(double x) {
    const double result = std::fabs(x);
    if (Data->Observer != nullptr) {
        CHostCall call = CallOf(*Data, CHostOp::Abs, result);
        call.Number[0] = x;
        Report(*Data, call);
    }
    return result;
}

double CSystemFuncs::IIF(bool cond, double a, double b) {
    const double result = cond ? a : b;
    if (Data->Observer != nullptr) {
        CHostCall call = CallOf(*Data, CHostOp::IIF, result);
        call.Flag = cond;
        call.Number = {a, b};
        Report(*Data, call);
    }
    return result;
}

double CSystemFuncs::PlotNumeric(const std::string& name, double value, double x, std::int32_t l1,
                                 std::int32_t l2) {
    // Only bars that exist are plotted: a wild CurBar must not make the plot grow without bound.
    const std::size_t bars = PrimaryBars(*Data);
    if (Data->CurBar >= 0 && static_cast<std::size_t>(Data->CurBar) < bars) {
        auto found = Data->Plots.find(name);
        if (found == Data->Plots.end()) {
            found = Data->Plots.emplace(name, CPlotSeries{}).first;
            found->second.Values.reserve(bars);
            found->second.Plotted.reserve(bars);
        }
        CPlotSeries& plot = found->second;
        const auto bar = static_cast<std::size_t>(Data->CurBar);
        if (bar >= plot.Values.size()) {
            plot.Values.resize(bar + 1, NoPrice);
            plot.Plotted.resize(bar + 1, 0);
        }
        plot.Values[bar] = value;
        plot.Plotted[bar] = 1;
    }
    if (Data->Observer != nullptr) {
        CHostCall call = CallOf(*Data, CHostOp::PlotNumeric, value);
        call.Text = name;
        call.Number = {value, x};
        call.Integer = {l1, l2};
        Report(*Data, call);
    }
    return value;
}
