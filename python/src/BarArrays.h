// Between numpy arrays and the host's records: prices in, one value per bar out, and the one call
// into the plug-in.
#pragma once

#include "BarRecord.h"
#include "CQWBaseData.h"
#include "PluginModule.h"

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Prices as the Python layer hands them: 1-D float64 arrays of one length (it has checked and
// converted them, naming the argument at fault).
using PriceArray = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

struct PriceColumns {
    const double* Open = nullptr;
    const double* High = nullptr;
    const double* Low = nullptr;
    const double* Close = nullptr;
    std::size_t Size = 0;
};

// The data of the four arrays; std::invalid_argument (ValueError) when they are not 1-D of one
// length. The arrays must outlive the result.
PriceColumns ColumnsOf(const PriceArray& open, const PriceArray& high, const PriceArray& low,
                       const PriceArray& close);

// Appends the bars the columns hold; needs no Python, so it runs with the GIL released.
void AppendBars(const PriceColumns& columns, std::vector<BarRecord>& bars);

// Raised for anything Execute throws, as asi.PluginError.
class PluginFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One Execute call from firstBar to the last bar, the toolkit's ComputeFrom (bars evaluated before are
// rewound out of the series and plots first); whatever it throws becomes a PluginFailure naming the
// plug-in (memory exhaustion stays std::bad_alloc, MemoryError in Python).
void ExecuteFrom(const CPluginModule& plugin, CQWBaseData& record, std::int32_t firstBar);

// The name of the plot that holds the indicator's values.
inline constexpr const char* ValuePlot = "ASI";

// The plot's values of bars first .. bars-1 (NaN where nothing was plotted), moved out of the record
// when first is 0. A record without the plot is a PluginFailure naming the plots there are.
std::vector<double> TakeValues(const CPluginModule& plugin, CQWBaseData& record, std::size_t first,
                               bool move);

// A float64 numpy array that owns the vector, without copying it.
pybind11::array_t<double> ToArray(std::vector<double>&& values);
