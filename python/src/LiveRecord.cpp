// asi._asi.LiveRecord: one host record kept between calls, as a host keeps it for a live chart.
// New bars are computed from the first new one on; a bar evaluated again (the forming bar's next
// version) is first rewound out of every series and plot, so that any sequence of calls ends with
// what one computation of the final bars gives.
#include "BarArrays.h"
#include "Binding.h"

#include "HostRecord.h"
#include "PrimaryStream.h"
#include "RecordRoom.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Holds a record's lock for the length of a call. A thread that finds it held waits with the GIL
// released: the holder (extend() computing without the GIL) needs the GIL back to finish.
class Hold {
public:
    explicit Hold(std::mutex& lock) : lock_(lock, std::try_to_lock) {
        if (!lock_.owns_lock()) {
            const py::gil_scoped_release released;
            lock_.lock();
        }
    }

private:
    std::unique_lock<std::mutex> lock_;
};

class LiveRecord {
public:
    explicit LiveRecord(std::shared_ptr<CPluginModule> plugin)
        : plugin_(std::move(plugin)), record_(MakeRecord({}, "python")) {}

    std::size_t Length() const {
        const Hold hold(lock_);
        return Size();
    }

    py::array_t<double> Extend(const PriceArray& open, const PriceArray& high, const PriceArray& low,
                               const PriceArray& close) {
        const Hold hold(lock_);
        const PriceColumns columns = ColumnsOf(open, high, low, close);
        std::vector<double> values;
        {
            py::gil_scoped_release released;
            const std::size_t first = Size();
            if (!HasRoomFor(*record_, first + columns.Size)) {
                ReserveFor(*record_, WithRoom(first + columns.Size));
            }
            AppendBars(columns, Bars());
            ComputeNew(first);
            values = TakeValues(*plugin_, *record_, first, false);
            if (!HasRoomFor(*record_, Size() + LiveRoomAtLeast)) {
                // The room runs short, or the plug-in made its series for these bars (at their count).
                GoLive();
            }
        }
        return ToArray(std::move(values));
    }

    double Append(double open, double high, double low, double close) {
        const Hold hold(lock_);
        const std::size_t first = Size();
        if (!HasRoomFor(*record_, first + 1)) {
            GoLive();
        }
        Bars().push_back(BarRecord{open, high, low, close, 0});
        ComputeNew(first);
        return LastValue();
    }

    double Update(double open, double high, double low, double close) {
        const Hold hold(lock_);
        if (Bars().empty()) {
            throw std::out_of_range(
                "update() replaces the last bar, and there is none yet: append() a bar first");
        }
        ReplaceLastBar(*record_, BarRecord{open, high, low, close, 0},
                       [this](std::size_t last) { Recompute(last); });
        return LastValue();
    }

    py::array_t<double> Values() const {
        const Hold hold(lock_);
        std::vector<double> values = TakeValues(*plugin_, *record_, 0, false);
        return ToArray(std::move(values));
    }

    std::tuple<py::array_t<double>, py::array_t<double>, py::array_t<double>, py::array_t<double>>
    Prices() const {
        const Hold hold(lock_);
        const std::vector<BarRecord>& bars = Bars();
        std::vector<double> open(bars.size()), high(bars.size()), low(bars.size()), close(bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            open[i] = bars[i].Open;
            high[i] = bars[i].High;
            low[i] = bars[i].Low;
            close[i] = bars[i].Close;
        }
        return {ToArray(std::move(open)), ToArray(std::move(high)), ToArray(std::move(low)),
                ToArray(std::move(close))};
    }

private:
    std::size_t Size() const { return Bars().size(); }

    std::vector<BarRecord>& Bars() { return PrimaryStream(*record_)->Bars; }
    const std::vector<BarRecord>& Bars() const { return PrimaryStream(*record_)->Bars; }

    static std::int32_t BarIndex(std::size_t bar) {
        if (bar > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::overflow_error("a record holds at most 2147483647 bars");
        }
        return static_cast<std::int32_t>(bar);
    }

    // Computes the bars from first on, which no evaluation has seen (ComputeNewBars).
    void ComputeNew(std::size_t first) {
        ComputeNewBars(*record_, first, [this](std::size_t from) { Recompute(from); });
    }

    void Recompute(std::size_t bar) { ExecuteFrom(*plugin_, *record_, BarIndex(bar)); }

    // The headroom policy. Room for as many bars again as the record holds, and for LiveRoomAtLeast
    // at least, so that the history never moves while a million bars are appended after going live,
    // whatever its length, and each regrowth doubles the record (one copy of it per doubling). The
    // room is address space: its pages are backed as the bars reach them (a page fault on about one
    // bar in a hundred, of microseconds), not written at once, which for a room as large as the
    // record would double its resident memory, and an indicator per symbol would multiply that.
    static std::size_t WithRoom(std::size_t bars) { return bars + std::max(bars, LiveRoomAtLeast); }
    static constexpr std::size_t LiveRoomAtLeast = std::size_t{1} << 20;

    // Going live: the room, then the last bar computed again, which brings the plug-in's code and
    // the newest values back into cache after the room's copies.
    void GoLive() {
        ::GoLive(*record_, LiveHeadroom{.Bars = WithRoom(Size()) - Size(), .Touched = false},
                 [this](std::int32_t last) { Recompute(static_cast<std::size_t>(last)); });
    }

    // The value of the last bar; a bar never plotted holds NaN (the record's rule for plots).
    double LastValue() const {
        const std::size_t last = Size() - 1;
        const auto found = record_->Plots.find(ValuePlot);
        if (found == record_->Plots.end()) {
            return TakeValues(*plugin_, *record_, last, false).back();  // throws, naming the plots there are
        }
        const std::vector<double>& values = found->second.Values;
        return last < values.size() ? values[last] : std::numeric_limits<double>::quiet_NaN();
    }

    std::shared_ptr<CPluginModule> plugin_;
    std::unique_ptr<CQWBaseData> record_;
    // Held while a call works on the record: extend() computes without the GIL, and a call from
    // another thread meanwhile waits for it, so that it never sees a record half filled.
    mutable std::mutex lock_;
};

}  // namespace

void RegisterLive(py::module_& module) {
    py::class_<LiveRecord>(module, "LiveRecord")
        .def(py::init<std::shared_ptr<CPluginModule>>(), py::arg("plugin"))
        .def("extend", &LiveRecord::Extend, py::arg("open"), py::arg("high"), py::arg("low"),
             py::arg("close"))
        .def("append", &LiveRecord::Append, py::arg("open"), py::arg("high"), py::arg("low"),
             py::arg("close"))
        .def("update", &LiveRecord::Update, py::arg("open"), py::arg("high"), py::arg("low"),
             py::arg("close"))
        .def("values", &LiveRecord::Values)
        .def("prices", &LiveRecord::Prices)
        .def("__len__", &LiveRecord::Length);
}
