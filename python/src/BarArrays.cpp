#include "BarArrays.h"

#include "HostRecord.h"
#include "PageFaults.h"
#include "PrimaryStream.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace py = pybind11;

PriceColumns ColumnsOf(const PriceArray& open, const PriceArray& high, const PriceArray& low,
                       const PriceArray& close) {
    const std::pair<const char*, const PriceArray*> arrays[] = {
        {"open", &open}, {"high", &high}, {"low", &low}, {"close", &close}};
    for (const auto& [name, array] : arrays) {
        if (array->ndim() != 1) {
            throw std::invalid_argument(std::string(name) + " must be 1-D, not " +
                                        std::to_string(array->ndim()) + "-D");
        }
        if (array->size() != open.size()) {
            throw std::invalid_argument("open, high, low and close must be of one length, not " +
                                        std::to_string(open.size()) + " and " +
                                        std::to_string(array->size()) + " (" + name + ")");
        }
    }
    return {open.data(), high.data(), low.data(), close.data(), static_cast<std::size_t>(open.size())};
}

namespace {

// Backs storage about to be written whole (the bars' copy) before it is: in huge pages where the system
// gives them on request (Linux's transparent huge pages in "madvise" mode), which takes the 4 KiB
// pages' hundreds of thousands of first-touch faults on a long series off the copy, and then in one
// go rather than a fault at a time as the copy reaches each page.
void BackForCopy(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (at + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (at + bytes) & ~(huge - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // advice: may be ignored
    }
#endif
    TakePageFaults(start, bytes, PageUse::Unused);
}

}  // namespace

void AppendBars(const PriceColumns& columns, std::vector<BarRecord>& bars) {
    bars.reserve(bars.size() + columns.Size);
    BackForCopy(bars.data() + bars.size(), columns.Size * sizeof(BarRecord));
    for (std::size_t i = 0; i < columns.Size; ++i) {
        bars.push_back(BarRecord{columns.Open[i], columns.High[i], columns.Low[i], columns.Close[i], 0});
    }
}

void ExecuteFrom(const CPluginModule& plugin, CQWBaseData& record, std::int32_t firstBar) {
    try {
        ComputeFrom(plugin.Entry(), record, firstBar);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw PluginFailure("the plug-in " + plugin.Path() + " failed: " + error.what());
    } catch (...) {
        throw PluginFailure("the plug-in " + plugin.Path() +
                            " failed: it threw something that is not a std::exception");
    }
}

std::vector<double> TakeValues(const CPluginModule& plugin, CQWBaseData& record, std::size_t first,
                               bool move) {
    const std::size_t bars = PrimaryStream(record)->Bars.size();
    if (bars == 0) {
        return {};
    }
    const auto found = record.Plots.find(ValuePlot);
    if (found == record.Plots.end()) {
        throw PluginFailure(NoPlotReason(record, plugin.Path(), ValuePlot));
    }
    std::vector<double>& plotted = found->second.Values;
    std::vector<double> values;
    if (move && first == 0) {
        values = std::move(plotted);
        plotted = {};
    } else if (first < plotted.size()) {
        values.assign(plotted.begin() + static_cast<std::ptrdiff_t>(first), plotted.end());
    }
    // A bar the plug-in never plotted has no value.
    values.resize(bars > first ? bars - first : 0, std::numeric_limits<double>::quiet_NaN());
    return values;
}

py::array_t<double> ToArray(std::vector<double>&& values) {
    // The unique_ptr keeps the vector until the capsule exists, so a throw while making the
    // capsule leaks nothing; release then prevents a double delete.
    auto owned = std::make_unique<std::vector<double>>(std::move(values));
    std::vector<double>* raw = owned.get();
    py::capsule owner(raw, [](void* pointer) { delete static_cast<std::vector<double>*>(pointer); });
    owned.release();
    return py::array_t<double>(static_cast<py::ssize_t>(raw->size()), raw->data(), owner);
}
