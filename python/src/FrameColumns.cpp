// asi._asi.map_columns: a frame's price columns found by the reader's own rules (the names and
// aliases of exports, in any case), so that a DataFrame is read as barhost reads a header.
#include "Binding.h"

#include <reader/ColumnMap.h>

#include <pybind11/stl.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// A column missing or named twice: KeyError in Python.
class ColumnsNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fields the caller names, "open" to "close" and "time"; unknown keys are a ValueError.
ColumnNames GivenNames(const std::map<std::string, std::string>& given) {
    ColumnNames names;
    for (const auto& [key, value] : given) {
        std::string* field = key == "time"    ? &names.Time
                             : key == "open"  ? &names.Open
                             : key == "high"  ? &names.High
                             : key == "low"   ? &names.Low
                             : key == "close" ? &names.Close
                                              : nullptr;
        if (field == nullptr) {
            throw std::invalid_argument("columns= takes the keys open, high, low, close and time, not '" + key + "'");
        }
        if (value.empty()) {
            throw std::invalid_argument("columns= names no column for '" + key + "'");
        }
        *field = value;
    }
    return names;
}

py::dict MapFrameColumns(const std::vector<std::string>& headers, const std::map<std::string, std::string>& given) {
    std::vector<CsvTokenField> fields;
    fields.reserve(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        fields.push_back(CsvTokenField{headers[i], 1, i + 1, false});
    }
    const ColumnMapping mapping = MapColumns(fields, 1, GivenNames(given));
    if (mapping.Error) {
        throw ColumnsNotFound(mapping.Error->Reason);
    }
    const CsvColumns& columns = *mapping.Columns;
    py::dict found;
    found["open"] = columns.Open;
    found["high"] = columns.High;
    found["low"] = columns.Low;
    found["close"] = columns.Close;
    found["time"] = columns.Time;
    found["time_of_day"] = columns.TimeOfDay;
    return found;
}

}  // namespace

void RegisterColumns(py::module_& module) {
    py::register_exception<ColumnsNotFound>(module, "ColumnError", PyExc_KeyError);
    module.def("map_columns", &MapFrameColumns, py::arg("headers"), py::arg("given"),
               "Positions of the open, high, low, close (and time) columns among headers, found as barhost finds "
               "them; ValueError with the reader's reason when a column is missing or named twice.");
}
