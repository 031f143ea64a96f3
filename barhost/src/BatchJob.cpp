/*
 * Takes one job from its input to written values and an optional chart, and turns the failures it
 * handles into an exit status. Input that OverlappedInput accepts goes to RunOverlappedJob; the
 * rest is read whole here, moved into a record and handed to the plug-in. The plots left in the
 * record then feed both the chart and the value table. The order matters: outputs are opened after
 * the plug-in has succeeded, and CommitTogether runs once both texts are complete.
 */
#include "src/BatchJob.h"

#include "src/ChartOutput.h"
#include "src/ExitCodes.h"
#include "src/FileIo.h"
#include "src/OverlappedJob.h"
#include "src/PluginCall.h"
#include "src/Stopwatch.h"
#include "src/ValueTable.h"
#include "src/WholeInput.h"
#include "src/WritingFailed.h"

#include "HostRecord.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Reads the whole input; reports and gives nothing on failure.
std::optional<CsvBars> ReadInput(const Job& job, Reporter& reporter) {
    try {
        CsvReadResult read = ReadWholeInput(job);
        if (read.Error) {
            // The path as the user gave it, so that the message names the very file.
            reporter.Say(FormatCsvError(job.Name, *read.Error));
            return std::nullopt;
        }
        // A member of a local is not moved implicitly on return, so without std::move the whole
        // bar list would be copied.
        return std::move(read.Data);
    } catch (const std::exception& error) {
        reporter.Say(error.what());
        return std::nullopt;
    }
}

}  // namespace

int RunBatchJob(const Job& job, const CPluginModule& plugin, Reporter& reporter) {
    if (const std::unique_ptr<InputFile> input = OverlappedInput(job)) {
        return RunOverlappedJob(job, *input, plugin, reporter);
    }
    StageTimes times;
    Stopwatch watch;
    std::optional<CsvBars> input = ReadInput(job, reporter);
    if (!input) {
        return ExitBadInput;
    }
    reporter.ReadWhole(job.Name, *input);
    times.Read = watch.Lap();

    // Counted now because the bars are moved into the record below; Layout and Times stay behind
    // in input and are still needed for the output.
    const std::size_t barCount = input->Bars.size();
    std::unique_ptr<CQWBaseData> record;
    try {
        record = MakeRecord(std::move(input->Bars), job.Name);
    } catch (const std::bad_alloc&) {
        reporter.Say(job.Name + ": out of memory for the record");
        return ExitPlugin;
    }
    if (!CallPlugin(plugin, *record, 0, job.Name, "; nothing was written", reporter)) {
        return ExitPlugin;
    }
    WarnIfNothingPlotted(plugin, *record, job.Name, reporter);
    DropSeries(*record);
    times.Compute = watch.Lap();

    const std::vector<BarRecord>& bars = PrimaryBars(*record);
    try {
        // Everything is drawn and every output opened before any is written, so that a chart or a
        // folder that fails leaves no values behind; both are published together at the end.
        std::string chart;
        std::unique_ptr<OutputFile> chartFile;
        if (job.ChartPath) {
            std::string note;
            // The InputClock is a temporary whose View() points into it. It lives until this full
            // expression ends, which covers the RenderChart call; a view stored in a variable
            // would dangle.
            chart = RenderChart(ChartTitle(plugin, job), bars, input->Layout.HasTime, record->Plots,
                                ClockOf(input->Times, bars).View(), job.ChartKind, job.Threads,
                                ValuesLinkOf(job), &note);
            if (!note.empty()) {
                reporter.Say(job.Name + ": " + note);
            }
            chartFile = std::make_unique<OutputFile>(*job.ChartPath);
        }
        OutputFile values(job.ValuesPath.value_or("-"));
        // chartFile.get() is null when the job has no chart, hence the test in the loop.
        for (const OutputFile* output : {&values, chartFile.get()}) {
            if (output != nullptr && !output->Note().empty()) {
                reporter.Say(output->Note());
            }
        }
        times.Chart = watch.Lap();
        FormatValueTable(input->Layout, input->Times, bars, record->Plots, RowSplit{.Threads = job.Threads},
                         [&values](std::string_view piece) { values.Write(piece); });
        if (chartFile) {
            chartFile->Write(chart);
        }
        // Values come first, so if the chart cannot be committed, CommitTogether calls Undo on the
        // values.
        std::vector<OutputFile*> outputs{&values};
        if (chartFile) {
            outputs.push_back(chartFile.get());
        }
        // The success messages follow this call, so a failed commit is not announced as written.
        CommitTogether(outputs);
        times.Write = watch.Lap();
        times.HasChart = chartFile != nullptr;
        if (!job.Quiet && !values.IsStream()) {
            reporter.WroteValues(bars.size(), values.Path());
        }
        if (!job.Quiet && chartFile) {
            reporter.Say("wrote the chart to " + chartFile->Path());
        }
    } catch (...) {
        // The exception is not passed on, but it is still the current one while this handler runs.
        return WritingFailed(job, reporter);
    }
    if (job.Timings) {
        reporter.Write(FormatTimings(job.Name, barCount, times));
    }
    return ExitOk;
}
