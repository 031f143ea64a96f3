// asi._asi.compute: one record, every bar in one Execute call, the record gone afterwards; and
// asi._asi.compute_many: the same for many symbols on a pool of threads.
#include "BarArrays.h"
#include "Binding.h"

#include "PrimaryStream.h"
#include "Record.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

py::array_t<double> Compute(const CPluginModule& plugin, const PriceArray& open, const PriceArray& high,
                            const PriceArray& low, const PriceArray& close) {
    const PriceColumns columns = ColumnsOf(open, high, low, close);
    std::vector<double> values;
    {
        // The arrays are held by the caller's frame; nothing here touches a Python object.
        py::gil_scoped_release released;
        std::vector<BarRecord> bars;
        AppendBars(columns, bars);
        const std::unique_ptr<CQWBaseData> record = MakeRecord(std::move(bars), "python");
        ExecuteFrom(plugin, *record, 0);
        values = TakeValues(plugin, *record, 0, true);
    }
    return ToArray(std::move(values));
}

using Symbol = std::tuple<PriceArray, PriceArray, PriceArray, PriceArray>;
// Why a symbol has no values: "plugin" or "memory", and the message.
using SymbolError = std::optional<std::pair<std::string, std::string>>;

// Each thread keeps one record for all the symbols it computes: rewound to bar 0 before each (the
// host's rule for evaluating bars again, so each symbol is computed as on a fresh record), its bars,
// series and plot keep their memory from one symbol to the next, so the threads do not meet in the
// kernel over fresh pages and returned ones.
std::tuple<std::vector<py::array_t<double>>, std::vector<SymbolError>> ComputeMany(const CPluginModule& plugin,
                                                                                  const std::vector<Symbol>& symbols,
                                                                                  unsigned threads) {
    std::vector<PriceColumns> columns;
    columns.reserve(symbols.size());
    for (const auto& [open, high, low, close] : symbols) {
        columns.push_back(ColumnsOf(open, high, low, close));
    }
    std::vector<std::vector<double>> values(symbols.size());
    std::vector<SymbolError> errors(symbols.size());
    {
        py::gil_scoped_release released;
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            std::unique_ptr<CQWBaseData> record;
            for (std::size_t i = next++; i < columns.size(); i = next++) {
                try {
                    if (!record) {
                        record = MakeRecord({}, "python");
                    }
                    std::vector<BarRecord>& bars = PrimaryStream(*record)->Bars;
                    bars.clear();
                    AppendBars(columns[i], bars);
                    ExecuteFrom(plugin, *record, 0);
                    values[i] = TakeValues(plugin, *record, 0, false);
                } catch (const std::bad_alloc&) {
                    errors[i] = {{"memory", "out of memory"}};
                    record.reset();
                } catch (const std::exception& error) {
                    errors[i] = {{"plugin", error.what()}};
                    record.reset();
                }
            }
        };
        const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(columns.size())));
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < count; ++t) {
            pool.emplace_back(work);
        }
        work();
    }
    std::vector<py::array_t<double>> arrays;
    arrays.reserve(values.size());
    for (std::vector<double>& one : values) {
        arrays.push_back(ToArray(std::move(one)));
    }
    return {std::move(arrays), std::move(errors)};
}

}  // namespace

void RegisterBatch(py::module_& module) {
    module.def("compute", &Compute, py::arg("plugin"), py::arg("open"), py::arg("high"), py::arg("low"),
               py::arg("close"),
               "The plot's value of every bar, computed in one Execute call with the GIL released.");
    module.def("compute_many", &ComputeMany, py::arg("plugin"), py::arg("symbols"), py::arg("threads"),
               "compute() of each (open, high, low, close) on a pool of threads, the GIL released throughout: "
               "the values, and for each symbol None or why it has none.");
}
