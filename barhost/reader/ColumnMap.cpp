#include "ColumnMap.h"

#include "FieldText.h"

#include <text/Ascii.h>

#include <array>
#include <string_view>
#include <vector>

namespace {

// The name as it is compared: lower case, without blanks, <...> or trailing asterisks.
std::string NormalName(std::string_view name) {
    name = TrimBlanks(name);
    while (!name.empty() && name.back() == '*') {
        name.remove_suffix(1);
    }
    if (name.size() >= 2 && name.front() == '<' && name.back() == '>') {
        name = TrimBlanks(name.substr(1, name.size() - 2));
    }
    return text::AsciiLower(name);
}

ColumnMapping Fault(std::size_t line, std::size_t column, std::string reason) {
    ColumnMapping mapping;
    mapping.Error = CsvError{line, column, std::move(reason)};
    return mapping;
}

}  // namespace

std::optional<std::string> ParseColumnNames(std::string_view text, ColumnNames& names) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        const std::string key = equals == std::string_view::npos ? "" : NormalName(item.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? "" : TrimBlanks(item.substr(equals + 1));
        std::string* target = key == "time"    ? &names.Time
                              : key == "open"  ? &names.Open
                              : key == "high"  ? &names.High
                              : key == "low"   ? &names.Low
                              : key == "close" ? &names.Close
                                               : nullptr;
        if (target == nullptr || value.empty()) {
            return "--columns wants time=NAME,open=NAME,high=NAME,low=NAME,close=NAME (any of them), not '" +
                   std::string(item) + "'";
        }
        *target = std::string(value);
    }
    return std::nullopt;
}

ColumnMapping MapColumns(std::span<const CsvTokenField> header, std::size_t line, const ColumnNames& given) {
    std::vector<std::string> names;
    std::vector<std::string> written;
    for (const CsvTokenField& field : header) {
        written.emplace_back(TrimBlanks(field.Text));
        names.push_back(NormalName(field.Text));
    }
    std::optional<CsvError> twice;
    // The column of the first of names found; an error when that name is there twice.
    const auto find = [&](std::initializer_list<std::string_view> wanted) -> std::optional<std::size_t> {
        for (const std::string_view name : wanted) {
            std::optional<std::size_t> found;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] != name) {
                    continue;
                }
                if (found && !twice) {
                    twice = CsvError{header[i].Line, header[i].Column,
                                     "column " + Quoted(written[i]) + " appears twice (fields " +
                                         std::to_string(*found + 1) + " and " + std::to_string(i + 1) + ")"};
                }
                found = found ? found : i;
            }
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    };
    const auto findGiven = [&](const std::string& name, std::initializer_list<std::string_view> usual) {
        if (name.empty()) {
            return find(usual);
        }
        const std::string normal = NormalName(name);
        return find({normal});
    };

    CsvColumns columns;
    columns.FieldCount = header.size();
    const std::optional<std::size_t> open = findGiven(given.Open, {"open"});
    const std::optional<std::size_t> high = findGiven(given.High, {"high"});
    const std::optional<std::size_t> low = findGiven(given.Low, {"low"});
    std::optional<std::size_t> close = findGiven(given.Close, {"close", "last", "settle", "close/last", "settlement"});
    if (!close && given.Close.empty()) {
        close = find({"price"});
    }
    std::optional<std::size_t> time;
    std::optional<std::size_t> timeOfDay;
    if (!given.Time.empty()) {
        time = findGiven(given.Time, {});
    } else if ((time = find({"datetime", "date time", "date/time", "timestamp", "gmt time", "utc time", "local time",
                             "time (utc)", "datetime (utc)", "timestamp (utc)"}))) {
    } else {
        const auto date = find({"date"});
        const auto clock = find({"time"});
        time = date ? date : clock;
        timeOfDay = date && clock ? clock : std::nullopt;
    }
    if (twice) {
        return Fault(twice->Line, twice->Column, twice->Reason);
    }

    // The names found, the first few of them, so that a wrong separator or a missing header shows.
    std::string has;
    for (std::size_t i = 0; i < written.size() && i < 8; ++i) {
        has += (i == 0 ? "" : ", ") + (written[i].empty() ? std::string("(empty)") : Quoted(written[i]));
    }
    if (written.size() > 8) {
        has += ", ...";
    }
    const std::array<std::pair<const char*, const std::optional<std::size_t>*>, 4> prices = {
        {{"Open", &open}, {"High", &high}, {"Low", &low}, {"Close", &close}}};
    std::string missing;
    std::size_t missingCount = 0;
    for (const auto& [title, column] : prices) {
        if (!*column) {
            missing += (missing.empty() ? "" : ", ") + std::string(title);
            ++missingCount;
        }
    }
    if (!missing.empty() || (!given.Time.empty() && !time)) {
        if (!given.Time.empty() && !time) {
            missing += (missing.empty() ? "" : ", ") + Quoted(given.Time) + " (--columns time=)";
            ++missingCount;
        }
        std::string hint = "; the first line must name the columns, or --columns names them";
        if (!close && find({"adj close", "adjusted close"})) {
            hint = "; 'Adj Close' is not taken for the close (it is adjusted): name the close with --columns "
                   "close=NAME";
        }
        return Fault(line, 1, "missing column" + std::string(missingCount > 1 ? "s " : " ") + missing +
                                  " in the header (it has: " + has + ")" + hint);
    }
    columns.Open = *open;
    columns.High = *high;
    columns.Low = *low;
    columns.Close = *close;
    columns.Time = time;
    columns.TimeOfDay = timeOfDay;
    ColumnMapping mapping;
    if (time) {
        columns.TimeHeader = written[*time];
        if (timeOfDay) {
            columns.TimeOfDayHeader = written[*timeOfDay];
        }
    } else {
        mapping.Warning = "no time column among " + has +
                          " (Date, Time, Datetime, Timestamp and the like; --columns time=NAME names one): the "
                          "bars are taken in file order and no order check ran";
    }
    mapping.Columns = std::move(columns);
    return mapping;
}
