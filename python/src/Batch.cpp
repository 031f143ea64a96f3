// asi._asi.compute: one record, every bar in one Execute call, the record gone afterwards.
#include "BarArrays.h"
#include "Binding.h"

#include "HostRecord.h"

#include <memory>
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

}  // namespace

void RegisterBatch(py::module_& module) {
    module.def("compute", &Compute, py::arg("plugin"), py::arg("open"), py::arg("high"), py::arg("low"),
               py::arg("close"),
               "The plot's value of every bar, computed in one Execute call with the GIL released.");
}
