/*
 * Turns computed bars and plots into chart text, and derives the format, clock and link that the
 * chart needs. RenderChart gathers everything in one ChartData and hands it to the HTML or the SVG
 * writer. ClockOf pairs offsets with bars by index, so both must be in the same order.
 */
#include "src/ChartOutput.h"

#include "chart/HtmlChart.h"
#include "chart/LoneExtremes.h"
#include "chart/SvgChart.h"
#include "chart/ValuesLink.h"
#include "src/Job.h"

#include <text/Ascii.h>

#include <sstream>
#include <stdexcept>

std::optional<ChartFormat> ChartFormatNamed(std::string_view path) {
    const std::string lower = text::AsciiLower(path);
    if (lower.ends_with(".html") || lower.ends_with(".htm")) {
        return ChartFormat::Html;
    }
    if (lower.ends_with(".svg")) {
        return ChartFormat::Svg;
    }
    return std::nullopt;
}

std::string_view ChartExtension(ChartFormat format) { return format == ChartFormat::Html ? ".html" : ".svg"; }

InputClock ClockOf(const TimeColumn& times, std::span<const BarRecord> bars) {
    InputClock clock;
    clock.Name = times.OffsetLabel();
    if (times.HasOffsets()) {
        // With an offset of -18000 seconds, a bar at 36000 (10:00 UTC) is stored as 18000 and
        // shows as 05:00. Without offsets Times stays empty and the bars' own times are shown.
        clock.Times.reserve(bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            clock.Times.push_back(bars[i].Time + times.Offset(i));
        }
    }
    return clock;
}

std::string RenderChart(const std::string& title, std::span<const BarRecord> bars, bool hasTime,
                        const CPlotStore& plots, const ChartClock& clock, ChartFormat format,
                        unsigned threads, const std::string& valuesLink, std::string* note) {
    ChartData data;
    data.Title = title;
    data.Bars = bars;
    data.HasTime = hasTime;
    data.ClockTimes = clock.Times;
    data.ClockName = clock.Name;
    data.ValuesLink = valuesLink;
    // Taken before the series are added, so the note can rest on the bars but not on plotted
    // values.
    if (note != nullptr) {
        *note = chart::LoneExtremesNote(data);
    }
    for (const auto& [name, series] : plots) {
        data.Series.push_back(ChartSeries{name, series.Values, series.Plotted});
    }
    if (format == ChartFormat::Html) {
        // Tens of megabytes at a million bars: built in place, not copied out of a stream.
        return HtmlChartText(data, threads);
    }
    std::ostringstream out;
    WriteSvgChart(out, data);
    // A stream records failure in its state instead of throwing by default, so it is checked
    // before its text is used.
    if (!out) {
        throw std::runtime_error("the chart could not be drawn");
    }
    return std::move(out).str();
}

std::string ValuesLinkOf(const Job& job) {
    return job.ChartPath && job.ChartKind == ChartFormat::Html
               ? chart::ValuesLink(job.ValuesPath.value_or("-"), *job.ChartPath)
               : std::string();
}
