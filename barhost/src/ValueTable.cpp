#include "ValueTable.h"

#include "IsoTime.h"

#include <charconv>
#include <cmath>

namespace {

// A header name as one CSV field, quoted when it must be.
void AppendCsvField(std::string& out, std::string_view text) {
    const bool plain = text.find_first_of(",\"\r\n") == std::string_view::npos &&
                       (text.empty() || (text.front() != ' ' && text.back() != ' '));
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

}  // namespace

ValueColumns ColumnsOf(const CPlotStore& plots) {
    ValueColumns columns;
    for (const auto& [name, series] : plots) {
        columns.Names.emplace_back(name);
        columns.Series.push_back(&series);
    }
    return columns;
}

void AppendShortestDouble(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";   // whatever its sign bit
        return;
    }
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendValueHeader(std::string& out, const CsvLayout& layout, const ValueColumns& columns) {
    bool first = true;
    if (layout.HasTime) {
        AppendCsvField(out, layout.TimeHeader.empty() ? "Time" : layout.TimeHeader);
        first = false;
    }
    for (const std::string_view name : columns.Names) {
        if (!first) {
            out += ',';
        }
        AppendCsvField(out, name);
        first = false;
    }
    out += '\n';
}

void AppendValueRow(std::string& out, const CsvLayout& layout, const ValueColumns& columns, std::size_t index,
                    std::int64_t time) {
    bool first = true;
    if (layout.HasTime) {
        // Dates stay dates; a time that is not midnight never loses its time of day.
        AppendIsoTime(out, time, layout.HasTimeOfDay || time % 86400 != 0);
        first = false;
    }
    for (const CPlotSeries* series : columns.Series) {
        if (!first) {
            out += ',';
        }
        first = false;
        if (index < series->Plotted.size() && index < series->Values.size() && series->Plotted[index] != 0) {
            AppendShortestDouble(out, series->Values[index]);
        }
    }
    out += '\n';
}

std::string FormatValueTable(const CsvLayout& layout, std::span<const BarRecord> bars, const CPlotStore& plots) {
    const ValueColumns columns = ColumnsOf(plots);
    std::string out;
    // A date and a value take some 30 bytes a row.
    out.reserve(64 + bars.size() * (12 + 24 * columns.Series.size()));
    AppendValueHeader(out, layout, columns);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        AppendValueRow(out, layout, columns, i, bars[i].Time);
    }
    return out;
}
