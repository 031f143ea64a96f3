// asi._asi.map_columns: a frame's price columns found by the reader's own rules (the names and
// aliases of exports, in any case), so that a DataFrame is read as barhost reads a header.
#include "Binding.h"
#include "KeywordText.h"

#include <reader/ColumnMap.h>
#include <reader/ReadingOptions.h>

#include <pybind11/stl.h>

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

// given: the names the caller gave, in the form of barhost's --columns.
py::dict MapFrameColumns(const std::vector<std::string>& headers, const std::string& given) {
    ColumnNames names;
    if (auto problem = ParseColumnNames(given, names)) {
        throw std::invalid_argument(KeywordText(*problem));
    }
    std::vector<CsvTokenField> fields;
    fields.reserve(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        fields.push_back(CsvTokenField{headers[i], 1, i + 1, false});
    }
    const ColumnMapping mapping = MapColumns(fields, 1, names);
    if (mapping.Error) {
        throw ColumnsNotFound(KeywordText(mapping.Error->Reason));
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
    module.def(
        "map_columns", &MapFrameColumns, py::arg("headers"), py::arg("given"),
        "Positions of the open, high, low, close (and time) columns among headers, found as barhost finds "
        "them, given names in the form of --columns; ValueError for given names barhost refuses, "
        "ColumnError (a KeyError) with the reader's reason when a column is missing or named twice.");
}
