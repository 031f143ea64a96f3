#include "BatchJob.h"

#include "ChartOutput.h"
#include "ExitCodes.h"
#include "FileIo.h"
#include "Record.h"
#include "Stopwatch.h"
#include "ValueTable.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace {

std::string Line(const std::string& text) { return "barhost: " + text + "\n"; }

}  // namespace

std::string ReaderNotes(const std::string& name, const CsvBars& input) {
    std::string notes;
    for (const std::string& note : input.Notes) {
        notes += Line(name + ": " + note);
    }
    const std::vector<CsvLineRange>& skipped = input.SkippedLines;
    if (input.WasNewestFirst) {
        notes += Line(name + ": the rows run newest first; read them oldest first");
    }
    if (!skipped.empty()) {
        const std::size_t count = CountLines(skipped);
        notes += Line(name + ": skipped " + std::to_string(count) + (count == 1 ? " row" : " rows") +
                      " with missing prices: line" + (count == 1 ? " " : "s ") +
                      FormatLineRanges(skipped));
    }
    return notes;
}

std::string ChartTitle(const CPluginModule& plugin, const std::string& name) {
    return plugin.Name() + " \u2014 " + name;
}

BatchResult RunBatchJob(const BatchJob& job, const CPluginModule& plugin) {
    BatchResult result;
    StageTimes times;
    Stopwatch watch;
    CsvBars input;
    try {
        InputFile file(job.Input);
        CsvReadResult read = ReadCsvBars([&file](std::span<char> buffer) { return file.Read(buffer); },
                                         file.SizeHint(), job.Csv);
        if (read.Error) {
            // The path as the user gave it, so that the message names the very file.
            result.Messages += Line(FormatCsvError(job.Input == "-" ? "stdin" : job.Input, *read.Error));
            result.Exit = ExitBadInput;
            return result;
        }
        input = std::move(read.Data);
    } catch (const std::exception& error) {
        result.Messages += Line(error.what());
        result.Exit = ExitBadInput;
        return result;
    }
    result.Messages += ReaderNotes(job.Name, input);
    times.Read = watch.Lap();

    const std::size_t barCount = input.Bars.size();
    std::unique_ptr<CQWBaseData> record;
    try {
        record = MakeRecord(std::move(input.Bars), job.Name);
        ComputeFrom(plugin.Entry(), *record, 0);
    } catch (const std::exception& error) {
        result.Messages += Line("plug-in " + plugin.Path() + " failed on " + job.Name + ": " + error.what());
        result.Exit = ExitPlugin;
        return result;
    }
    times.Compute = watch.Lap();

    const std::vector<BarRecord>& bars = PrimaryBars(*record);
    try {
        std::string chart;
        double chartSeconds = 0.0;
        if (job.ChartPath) {
            // Drawn before anything is written, so that a chart that fails leaves no values behind.
            Stopwatch chartWatch;
            chart = RenderChart(ChartTitle(plugin, job.Name), bars, input.Layout.HasTime, record->Plots);
            chartSeconds = chartWatch.Lap();
        }
        OutputFile values(job.ValuesPath);
        FormatValueTable(input.Layout, input.Times, bars, record->Plots, [&values](std::string_view piece) { values.Write(piece); });
        values.Commit();
        times.Write = watch.Lap() - chartSeconds;
        if (job.ValuesPath != "-" && !job.Quiet) {
            result.Messages += Line("wrote the values of " + std::to_string(bars.size()) + " bars to " + job.ValuesPath);
        }
        if (job.ChartPath) {
            WriteOutput(*job.ChartPath, chart);
            times.Chart = chartSeconds + watch.Lap();
            times.HasChart = true;
            if (!job.Quiet) {
                result.Messages += Line("wrote the chart to " + *job.ChartPath);
            }
        }
    } catch (const std::bad_alloc&) {
        result.Messages += Line(job.Name + ": out of memory while writing the results");
        result.Exit = ExitOutput;
        return result;
    } catch (const std::exception& error) {
        result.Messages += Line(error.what());
        result.Exit = ExitOutput;
        return result;
    }
    if (job.Timings) {
        result.Messages += FormatTimings(job.Name, barCount, times);
    }
    return result;
}
