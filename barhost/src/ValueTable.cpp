#include "src/ValueTable.h"

#include <algorithm>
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

bool NeedsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

// A time's text is one field, or for a Date + Time pair two joined by a comma (a time of day never
// holds one): the pair splits at the last comma.
std::size_t PairSplit(std::string_view text, bool pair) {
    const std::size_t comma = pair ? text.rfind(',') : std::string_view::npos;
    return comma == std::string_view::npos ? text.size() : comma;
}

// Whether a time as the input wrote it ("Sep 27, 2000") must be quoted to stay its field(s).
bool TimeNeedsQuotes(std::string_view text, bool pair) {
    const std::size_t split = PairSplit(text, pair);
    return NeedsQuotes(text.substr(0, split)) || (split < text.size() && NeedsQuotes(text.substr(split + 1)));
}

// Room beyond a time's text that quoting it can take: its quotes doubled, two per field.
std::size_t QuotingRoom(std::size_t longestTime) { return longestTime + 4; }

char* WriteCsvField(char* out, std::string_view text) {
    if (!NeedsQuotes(text)) {
        return std::copy(text.begin(), text.end(), out);
    }
    *out++ = '"';
    for (const char c : text) {
        *out++ = c;
        if (c == '"') {
            *out++ = '"';
        }
    }
    *out++ = '"';
    return out;
}

// The time written at [start, end) quoted where it must be, with QuotingRoom beyond end; returns
// its new end.
char* QuoteTime(char* start, char* end, bool pair) {
    const std::string_view written(start, static_cast<std::size_t>(end - start));
    if (!TimeNeedsQuotes(written, pair)) {
        return end;
    }
    const std::string text(written);
    const std::size_t split = PairSplit(text, pair);
    char* out = WriteCsvField(start, std::string_view(text).substr(0, split));
    if (split < text.size()) {
        *out++ = ',';
        out = WriteCsvField(out, std::string_view(text).substr(split + 1));
    }
    return out;
}

bool IsPair(const CsvLayout& layout) { return !layout.TimeOfDayHeader.empty(); }

}  // namespace

ValueColumns ColumnsOf(const CPlotStore& plots) {
    ValueColumns columns;
    for (const auto& [name, series] : plots) {
        columns.Names.emplace_back(name);
        columns.Series.push_back(&series);
    }
    return columns;
}

namespace {

// Longest shortest-form double: "-1.7976931348623157e+308".
constexpr std::size_t DoubleMaxLength = 24;

char* WriteShortestDouble(char* out, double value) {
    if (std::isnan(value)) {
        // Whatever its sign bit.
        out[0] = 'n';
        out[1] = 'a';
        out[2] = 'n';
        return out + 3;
    }
    return std::to_chars(out, out + DoubleMaxLength, value).ptr;
}

// The most text one row of so many plots can take, line end included.
std::size_t RowMaxBytes(std::size_t plots) {
    return TimeTextMaxLength + 1 + (DoubleMaxLength + 1) * (plots + 1);
}

}  // namespace

std::size_t ValueRowMaxBytes(const ValueColumns& columns) { return RowMaxBytes(columns.Series.size()); }

std::vector<PlotView> ViewsOf(const ValueColumns& columns) {
    std::vector<PlotView> views;
    views.reserve(columns.Series.size());
    for (const CPlotSeries* series : columns.Series) {
        views.push_back({series->Values.data(), series->Plotted.data(),
                         std::min(series->Values.size(), series->Plotted.size())});
    }
    return views;
}

void AppendValueHeader(std::string& out, const CsvLayout& layout, const ValueColumns& columns) {
    bool first = true;
    if (layout.HasTime) {
        AppendCsvField(out, layout.TimeHeader.empty() ? "Time" : layout.TimeHeader);
        if (!layout.TimeOfDayHeader.empty()) {
            out += ',';
            AppendCsvField(out, layout.TimeOfDayHeader);
        }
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

namespace {

// The values of a row at out, after its time; returns the end.
char* WriteValues(char* out, bool first, std::span<const PlotView> plots, std::size_t index) {
    for (const PlotView& plot : plots) {
        if (!first) {
            *out++ = ',';
        }
        first = false;
        if (index < plot.Size && plot.Plotted[index] != 0) {
            out = WriteShortestDouble(out, plot.Values[index]);
        }
    }
    *out++ = '\n';
    return out;
}

}  // namespace

void AppendTimeField(std::string& out, const CsvLayout& layout, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size() + QuotingRoom(text.size()));
    char* const begin = out.data() + start;
    char* const end = QuoteTime(begin, std::copy(text.begin(), text.end(), begin), IsPair(layout));
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendValueRow(std::string& out, const CsvLayout& layout, const TimeColumn& times,
                    std::span<const PlotView> plots, std::size_t index, std::int64_t time) {
    const std::size_t start = out.size();
    if (layout.HasTime) {
        const std::size_t longest = times.LongestText();
        out.resize(start + longest + QuotingRoom(longest));
        char* const begin = out.data() + start;
        char* const end = QuoteTime(begin, times.Write(begin, index, time), IsPair(layout));
        out.resize(static_cast<std::size_t>(end - out.data()));
    }
    const std::size_t valuesStart = out.size();
    out.resize(valuesStart + 1 + (DoubleMaxLength + 1) * plots.size());
    char* const end = WriteValues(out.data() + valuesStart, !layout.HasTime, plots, index);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendValueRow(std::string& out, const CsvLayout& layout, std::string_view timeText,
                    std::span<const PlotView> plots, std::size_t index) {
    if (layout.HasTime) {
        AppendTimeField(out, layout, timeText);
    }
    // The values are written in place: room for their longest form first, cut to their length after.
    const std::size_t start = out.size();
    out.resize(start + 1 + (DoubleMaxLength + 1) * plots.size());
    char* const end = WriteValues(out.data() + start, !layout.HasTime, plots, index);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

// The rows of FormatValueRows, the instant of bar i being instantOf(i).
template <typename InstantOf>
void FormatRows(const CsvLayout& layout, const TimeColumn& times, std::size_t timesFirst, InstantOf instantOf,
                std::span<const PlotView> plots, std::size_t first, std::size_t end, const RowSplit& split,
                const std::function<void(std::string_view)>& sink) {
    // The most one row can take with these times, whose rare bars written in another form may be longer.
    const std::size_t rowMax = RowMaxBytes(plots.size()) + (times.LongestText() - TimeTextMaxLength) +
                               QuotingRoom(times.LongestText());
    const bool pair = IsPair(layout);
    // A style whose every time needs quotes ("Sep 27, 2000") takes the path that quotes them.
    const bool plainStyle = layout.HasTime && !TimeNeedsQuotes(FormatTimeText(times.Style(), 0, 0), pair);
    WriteRowsInOrder(
        end - first, rowMax, split,
        [&](char* out, std::size_t from, std::size_t to) {
            from += first;
            to += first;
            if (layout.HasTime && plainStyle && times.AllInStyle() && plots.size() == 1 &&
                plots[0].Size >= to) {
                // The usual table, tested once for the range: every time in its column's style (no
                // bar's own form or offset to look up) and one plot that holds every row.
                const TimeStyle& style = times.Style();
                const double* values = plots[0].Values;
                const std::uint8_t* plotted = plots[0].Plotted;
                for (std::size_t i = from; i < to; ++i) {
                    out = FormatTime(out, style, instantOf(i), 0);
                    *out++ = ',';
                    if (plotted[i] != 0) {
                        out = WriteShortestDouble(out, values[i]);
                    }
                    *out++ = '\n';
                }
                return out;
            }
            for (std::size_t i = from; i < to; ++i) {
                if (layout.HasTime) {
                    char* const start = out;
                    out = QuoteTime(start, times.Write(start, i - timesFirst, instantOf(i)), pair);
                }
                out = WriteValues(out, !layout.HasTime, plots, i);
            }
            return out;
        },
        sink);
}

}  // namespace

void FormatValueRows(const CsvLayout& layout, const TimeColumn& times, std::size_t timesFirst,
                     const BarRecord* bars, std::span<const PlotView> plots, std::size_t first,
                     std::size_t end, const RowSplit& split,
                     const std::function<void(std::string_view)>& sink) {
    FormatRows(
        layout, times, timesFirst, [bars](std::size_t i) { return bars[i].Time; }, plots, first, end, split,
        sink);
}

void FormatValueRows(const CsvLayout& layout, const TimeColumn& times, std::size_t timesFirst,
                     const std::int64_t* instants, std::span<const PlotView> plots, std::size_t first,
                     std::size_t end, const RowSplit& split,
                     const std::function<void(std::string_view)>& sink) {
    FormatRows(
        layout, times, timesFirst, [instants](std::size_t i) { return instants[i]; }, plots, first, end,
        split, sink);
}

void FormatValueTable(const CsvLayout& layout, const TimeColumn& times, std::span<const BarRecord> bars,
                      const CPlotStore& plots, const RowSplit& split,
                      const std::function<void(std::string_view)>& sink) {
    const ValueColumns columns = ColumnsOf(plots);
    std::string header;
    AppendValueHeader(header, layout, columns);
    sink(header);
    const std::vector<PlotView> views = ViewsOf(columns);
    FormatValueRows(layout, times, 0, bars.data(), views, 0, bars.size(), split, sink);
}
