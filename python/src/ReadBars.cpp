// asi._asi.read_bars: a file read by barhost's reader into arrays for a DataFrame. The reader's
// settings are built from read_bars' keywords through the reader's own table of reading options,
// each value checked as a Python argument; the file is the one Python's open() opened.
#include "BarArrays.h"
#include "Binding.h"
#include "KeywordText.h"

#include <reader/CsvReader.h>
#include <reader/ReadingOptions.h>

#include <pybind11/stl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace py = pybind11;

namespace {

// A file whose contents the reader refused: asi.ReadError, a ValueError, with the reason's code,
// line, column and keywords as attributes.
class ReadFailure : public std::exception {};

// "read_bars: decimal_comma= wants True or False, not 1"
[[noreturn]] void Refuse(PyObject* type, const std::string& text) {
    // The Python error has to be set first: error_already_set picks up the pending one when it is
    // constructed.
    PyErr_SetString(type, ("read_bars: " + text).c_str());
    throw py::error_already_set();
}

// The value and its type, as in "1 (int)" or "'1' (str)", so that values that look alike can be
// told apart in a message.
std::string Shown(const py::handle& value) {
    return py::repr(value).cast<std::string>() + " (" +
           py::str(value.get_type().attr("__name__")).cast<std::string>() + ")";
}

// numpy's bool_ is no subclass of Python's bool, so it needs a test of its own.
bool IsBool(const py::handle& value) {
    return py::isinstance<py::bool_>(value) ||
           py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

// columns={"close": "Settle"}, or the text --columns takes.
void SetColumns(CsvReadOptions& options, const py::handle& value) {
    if (py::isinstance<py::str>(value)) {
        if (auto problem = SetReadingOption(options, ReadingOption::Columns, value.cast<std::string>())) {
            Refuse(PyExc_ValueError, KeywordText(*problem));
        }
        return;
    }
    // Other mappings than dict pass too; the cast below builds a dict from them.
    if (!py::isinstance(value, py::module_::import("collections.abc").attr("Mapping"))) {
        Refuse(PyExc_TypeError, "columns= wants a dict such as {'close': 'Settle'}, not " + Shown(value));
    }
    for (const auto& [key, name] : value.cast<py::dict>()) {
        if (!py::isinstance<py::str>(key) || !py::isinstance<py::str>(name)) {
            Refuse(PyExc_TypeError, "columns= wants names as strings, such as {'close': 'Settle'}, not " +
                                        Shown(key) + ": " + Shown(name));
        }
        // Each entry is added to the names already in options.Columns. A refusal part way leaves
        // earlier entries set, which does no harm because SettingsOf's options are lost with the
        // exception.
        if (auto problem =
                SetColumnName(options.Columns, key.cast<std::string>(), name.cast<std::string>())) {
            Refuse(PyExc_ValueError, KeywordText(*problem));
        }
    }
}

void SetKeyword(CsvReadOptions& options, const ReadingOptionRule& rule, const py::handle& value) {
    const std::string keyword(rule.Keyword);
    switch (rule.Kind) {
    case OptionKind::Flag:
        // Python's truthiness is not applied: 1, 0 or "yes" is a TypeError.
        if (!IsBool(value)) {
            Refuse(PyExc_TypeError, keyword + "= wants True or False, not " + Shown(value));
        }
        SetReadingFlag(options, rule.Option, value.cast<bool>());
        return;
    case OptionKind::Count: {
        // bool is a subclass of int and would pass PyIndex_Check, so True is turned away first.
        // numpy integers pass, while a float fails even when whole, such as 4.0.
        if (IsBool(value) || PyIndex_Check(value.ptr()) == 0) {
            Refuse(PyExc_TypeError, keyword + "= wants a whole number, not " + Shown(value));
        }
        // The number goes on as decimal text, so the reader's own parser judges its range, and a
        // Python int too large for a C++ integer gets the reader's reason rather than a failed
        // cast.
        const std::string digits = py::str(py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr())));
        if (auto problem = SetReadingOption(options, rule.Option, digits)) {
            Refuse(PyExc_ValueError, KeywordText(*problem));
        }
        return;
    }
    case OptionKind::Text:
        // Columns is of kind Text but also takes a mapping, so it must branch off before the test
        // for a string.
        if (rule.Option == ReadingOption::Columns) {
            SetColumns(options, value);
            return;
        }
        if (!py::isinstance<py::str>(value)) {
            Refuse(PyExc_TypeError, keyword + "= wants a string, not " + Shown(value));
        }
        if (auto problem = SetReadingOption(options, rule.Option, value.cast<std::string>())) {
            Refuse(PyExc_ValueError, KeywordText(*problem));
        }
        return;
    }
}

// The reader's settings from the keywords given (None: not given).
CsvReadOptions SettingsOf(const py::dict& keywords) {
    CsvReadOptions options;
    for (const auto& [key, value] : keywords) {
        // The name is looked up before the value is tested for None, so an unknown keyword is
        // refused even when its value is None.
        const ReadingOptionRule* rule = FindKeyword(key.cast<std::string>());
        if (rule == nullptr) {
            Refuse(PyExc_TypeError, "no keyword " + key.cast<std::string>());
        }
        if (!value.is_none()) {
            SetKeyword(options, *rule, value);
        }
    }
    // Settings are checked against each other only once all are in, so the result does not depend
    // on the order of the keywords.
    if (auto problem = CheckReadingOptions(options)) {
        Refuse(PyExc_ValueError, KeywordText(*problem));
    }
    return options;
}

// The file Python opened, read at any offset (a regular file, from several threads at once) or from
// start to end. A failure throws the system's error.
class OpenFile {
public:
    // The descriptor is borrowed: nothing here closes it, and it must stay open for as long as the
    // object is used.
    explicit OpenFile(int fd) : fd_(fd) {
        struct stat status {};
        if (fstat(fd, &status) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        regular_ = S_ISREG(status.st_mode);
        // A pipe or other stream has no size known beforehand and reports 0; Regular() tells that
        // apart from an empty file.
        size_ = regular_ ? static_cast<std::uint64_t>(status.st_size) : 0;
    }
    bool Regular() const { return regular_; }
    std::uint64_t Size() const { return size_; }

    // pread takes its own offset and leaves the descriptor's position alone, which is what lets
    // threads share it. After a short read the next one continues further on: with offset 1000 and
    // 1500 bytes got, it starts at 2500.
    std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) const {
        return Fill(buffer, [&](char* at, std::size_t size, std::size_t used) {
            return pread(fd_, at, size, static_cast<off_t>(offset + used));
        });
    }

    // Moves the descriptor's shared position, so calls have to follow one another; the count of
    // bytes used is not needed.
    std::size_t Read(std::span<char> buffer) const {
        return Fill(buffer, [&](char* at, std::size_t size, std::size_t) { return read(fd_, at, size); });
    }

private:
    // The buffer filled by reads (of so many bytes at so far into the buffer) until the end.
    template <typename ReadOnce>
    static std::size_t Fill(std::span<char> buffer, ReadOnce readOnce) {
        std::size_t used = 0;
        // One read may return less than asked, as pipes often do, so reading goes on until the
        // buffer is full. A result shorter than the buffer therefore means the end of the file.
        while (used < buffer.size()) {
            const ssize_t got = readOnce(buffer.data() + used, buffer.size() - used, used);
            // A signal interrupted the read before any data came; the same read is tried again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw std::system_error(errno, std::generic_category());
            }
            if (got == 0) {
                break;
            }
            used += static_cast<std::size_t>(got);
        }
        return used;
    }

    int fd_;
    bool regular_ = false;
    std::uint64_t size_ = 0;
};

// Builds the exception object itself instead of throwing a C++ type, because the attributes must
// be set on the instance. The message starts like "prices.csv:12:5: ". Needs the GIL, and the
// ReadError class that RegisterReadBars puts in the module.
[[noreturn]] void RaiseReadError(const std::string& name, const CsvError& error) {
    const py::object type = py::module_::import("asi._asi").attr("ReadError");
    py::object raised = type(name + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) +
                             ": " + KeywordText(error.Reason));
    raised.attr("code") = std::string(CodeName(error.Reason.Code()));
    raised.attr("line") = error.Line;
    raised.attr("column") = error.Column;
    py::list keywords;
    for (const ReadingOption option : error.Reason.Options()) {
        keywords.append(std::string(RuleOf(option).Keyword));
    }
    raised.attr("keywords") = py::tuple(keywords);
    PyErr_SetObject(type.ptr(), raised.ptr());
    throw py::error_already_set();
}

// Splits the bars into one array per field. Prices are handed over by ToArray without a copy; the
// GIL must be held, since Python objects are made.
py::dict Arrays(const std::string& name, const CsvBars& input) {
    const std::size_t count = input.Bars.size();
    std::vector<double> open(count), high(count), low(count), close(count);
    // Stays empty without times, so the loop writes to it only under the same HasTime test.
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
        // Given no owner, array_t copies the data, so the array outlives the local vector.
        result["time"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(count), time.data());
        // Date and time of day in two columns give both headers joined by a space, such as "Date
        // Time".
        result["time_header"] = input.Layout.TimeOfDayHeader.empty()
                                    ? input.Layout.TimeHeader
                                    : input.Layout.TimeHeader + " " + input.Layout.TimeOfDayHeader;
        // Times written with an offset, Z or UTC, or as epoch seconds, are instants; others are
        // the clock the file was written on.
        result["utc"] = input.Times.Style().HasOffset() || input.Times.HasOffsets() ||
                        input.Times.Style().Form != TimeStyle::Kind::Date;
    } else {
        // Only "time" is set here: "time_header" and "utc" are absent, so a caller has to look at
        // "time" first.
        result["time"] = py::none();
    }
    py::list notes;
    for (const CsvReason& note : ReadingNotes(input)) {
        notes.append(name + ": " + KeywordText(note));
    }
    result["notes"] = notes;
    return result;
}

// Works in three steps: settings are built from Python objects with the GIL held, the file is read
// without it, and errors or arrays are made once it is held again. The descriptor remains the
// caller's.
py::dict ReadBars(int fd, const std::string& name, const py::dict& keywords, unsigned threads,
                  std::pair<std::int64_t, std::int64_t> times, const std::string& timesHolder) {
    CsvReadOptions options = SettingsOf(keywords);
    options.Threads = threads;
    options.Times.Limits = TimeLimits{times.first, times.second, timesHolder};
    CsvReadResult read;
    // Carries a system error out of the block below, since a Python exception may be set only with
    // the GIL held.
    std::optional<std::system_error> failure;
    {
        py::gil_scoped_release released;
        try {
            const OpenFile file(fd);
            // A regular file is read by offset from its very start, wherever Python's file
            // position stands; anything else is read in sequence from where it is.
            read =
                file.Regular()
                    ? ReadCsvBarsAt([&file](std::uint64_t offset,
                                            std::span<char> buffer) { return file.ReadAt(offset, buffer); },
                                    file.Size(), options)
                    : ReadCsvBars([&file](std::span<char> buffer) { return file.Read(buffer); }, 0, options);
        } catch (const std::system_error& error) {
            failure = error;
        }
    }
    // Comes before read.Error: after a system failure, read was never assigned and says nothing
    // about the file.
    if (failure) {
        // FileNotFoundError, PermissionError, IsADirectoryError ...: Python picks the subclass of the errno.
        errno = failure->code().value();
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, name.c_str());
        throw py::error_already_set();
    }
    if (read.Error) {
        RaiseReadError(name, *read.Error);
    }
    return Arrays(name, read.Data);
}

}  // namespace

void RegisterReadBars(py::module_& module) {
    // RaiseReadError fetches this class by the name "ReadError", so the two must stay the same.
    py::register_exception<ReadFailure>(module, "ReadError", PyExc_ValueError);
    module.def(
        "reading_keywords",
        [] {
            // Listed from the reader's table, so the Python side can learn the keywords without a
            // list of its own.
            py::list keywords;
            for (const ReadingOptionRule& rule : ReadingOptionRules()) {
                keywords.append(std::string(rule.Keyword));
            }
            return py::tuple(keywords);
        },
        "The keywords of the reader's table of reading options, which read_bars takes.");
    module.def("read_bars", &ReadBars, py::arg("fd"), py::arg("name"), py::arg("keywords"),
               py::arg("threads"), py::arg("times"), py::arg("times_holder"),
               "The bars of the open file fd (named name in messages), read with the settings of read_bars' "
               "keywords "
               "on so many threads, its times within times (first and last second, those of times_holder).");
}
