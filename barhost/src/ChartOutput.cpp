#include "ChartOutput.h"

#include <stdexcept>

#ifdef BARHOST_HAVE_CHART
#include "SvgChart.h"

#include <sstream>

bool ChartsAvailable() { return true; }

std::string RenderChart(const std::string& title, std::span<const BarRecord> bars, bool hasTime,
                        const CPlotStore& plots, const ChartClock& clock) {
    ChartData data;
    data.Title = title;
    data.Bars = bars;
    data.HasTime = hasTime;
    data.ClockTimes = clock.Times;
    data.ClockName = clock.Name;
    for (const auto& [name, series] : plots) {
        data.Series.push_back(ChartSeries{name, series.Values, series.Plotted});
    }
    std::ostringstream out;
    WriteSvgChart(out, data);
    if (!out) {
        throw std::runtime_error("the chart could not be drawn");
    }
    return std::move(out).str();
}

#else

bool ChartsAvailable() { return false; }

std::string RenderChart(const std::string&, std::span<const BarRecord>, bool, const CPlotStore&,
                        const ChartClock&) {
    throw std::runtime_error("this barhost was built without the chart library (barhost/chart)");
}

#endif
