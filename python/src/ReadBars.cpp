// asi._asi.read_bars: a file read by barhost's own reader, with barhost's own options, into arrays
// for a DataFrame.
#include "BarArrays.h"
#include "Binding.h"

#include "src/Job.h"
#include "src/Options.h"
#include "src/Reporter.h"
#include "src/WholeInput.h"

#include <pybind11/stl.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace py = pybind11;

namespace {

// What is wrong with the file's contents: a message naming it, its line and column.
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be opened or read.
class InputUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one job barhost would make of these options and this input.
Job JobOf(const std::vector<std::string>& options, const std::string& path, const CPluginModule& plugin) {
    std::vector<std::string_view> args(options.begin(), options.end());
    args.push_back("--");
    args.push_back(path);
    const OptionsParse parse = ParseOptions(args);
    if (parse.Error) {
        throw std::invalid_argument(*parse.Error);
    }
    Reporter silent(true);
    std::optional<std::vector<Job>> jobs = MakeJobs(parse.Parsed, plugin, silent);
    if (!jobs || jobs->size() != 1) {
        throw std::invalid_argument(silent.Take());
    }
    return std::move(jobs->front());
}

py::dict ReadBars(const std::string& path, const std::vector<std::string>& options,
                  const CPluginModule& plugin) {
    const Job job = JobOf(options, path, plugin);
    CsvReadResult read;
    {
        py::gil_scoped_release released;
        try {
            read = ReadWholeInput(job);
        } catch (const std::runtime_error& error) {
            throw InputUnreadable(error.what());
        }
    }
    if (read.Error) {
        throw ReadFailure(FormatCsvError(job.Name, *read.Error));
    }
    const CsvBars& input = read.Data;
    Reporter messages(true);
    messages.ReadWhole(job.Name, input);

    const std::size_t count = input.Bars.size();
    std::vector<double> open(count), high(count), low(count), close(count);
    std::vector<std::int64_t> time(input.Layout.HasTime ? count : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const BarRecord& bar = input.Bars[i];
        open[i] = bar.Open;
        high[i] = bar.High;
        low[i] = bar.Low;
        close[i] = bar.Close;
        if (input.Layout.HasTime) {
            time[i] = bar.Time;
        }
    }
    py::dict result;
    result["open"] = ToArray(std::move(open));
    result["high"] = ToArray(std::move(high));
    result["low"] = ToArray(std::move(low));
    result["close"] = ToArray(std::move(close));
    if (input.Layout.HasTime) {
        result["time"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(count), time.data());
        result["time_header"] = input.Layout.TimeOfDayHeader.empty()
                                    ? input.Layout.TimeHeader
                                    : input.Layout.TimeHeader + " " + input.Layout.TimeOfDayHeader;
        // Times written with an offset, Z or UTC, or as epoch seconds, are instants; others are
        // the clock the file was written on.
        result["utc"] = input.Times.Style().HasOffset() || input.Times.HasOffsets() ||
                        input.Times.Style().Form != TimeStyle::Kind::Date;
    } else {
        result["time"] = py::none();
    }
    result["messages"] = messages.Take();
    return result;
}

}  // namespace

void RegisterReadBars(py::module_& module) {
    py::register_exception<ReadFailure>(module, "ReadError", PyExc_ValueError);
    py::register_exception<InputUnreadable>(module, "InputError", PyExc_OSError);
    module.def("read_bars", &ReadBars, py::arg("path"), py::arg("options"), py::arg("plugin"),
               "The bars of a file as barhost reads them with these command-line options.");
}
