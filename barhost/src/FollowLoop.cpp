/*
 * Runs one follow from opening its input and output to the exit status. The feed drives it: its
 * Run calls back into the consumer as bars arrive, each batch is computed into the record, and the
 * rows from the first changed bar on are written or handed to the row writer before the callback
 * returns a status. Once the feed ends, the row output is committed first, and only ExitOk then
 * leads on to the final table and the chart, which read the finished record.
 */
#include "src/FollowLoop.h"

#include "platform/Signals.h"
#include "src/ChartOutput.h"
#include "src/ExitCodes.h"
#include "src/FileIo.h"
#include "src/FollowCompute.h"
#include "src/FollowFeed.h"
#include "src/FollowRows.h"
#include "src/Stopwatch.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// The three sides of a follow together: what the feed brings is computed, and its rows written.
class FollowRun : public FollowFeed::Consumer {
public:
    FollowRun(const Job& job, const CPluginModule& plugin, Reporter& reporter)
        : job_(job), plugin_(plugin), reporter_(reporter), feed_(job, reporter),
          compute_(job, plugin, feed_, reporter), rows_(job, plugin, feed_, reporter) {}

    int Run();

    int Bars(std::vector<BarRecord>& fresh) override;
    // The bars taken may be the tail of the very vector passed second; HoldLastTime tells by
    // address which bars were there before them.
    void Taken(std::span<const BarRecord> taken) override { rows_.HoldLastTime(taken, compute_.Bars()); }
    std::vector<BarRecord>* TakeInto() override { return compute_.TakeInto(); }
    int Appended(std::size_t before) override;
    void CaughtUp() override { compute_.CaughtUp(); }
    void Restarted() override { compute_.Restarted(); }
    int Settle() override { return rows_.AllWritten(); }

private:
    int Finish(int exit);
    int Computed(const FollowCompute::Step& step, Stopwatch& watch);

    const Job& job_;
    const CPluginModule& plugin_;
    Reporter& reporter_;
    // Built before compute_ and rows_, which are constructed with it, and destroyed after them, so
    // the order of these members matters.
    FollowFeed feed_;
    FollowCompute compute_;
    FollowRows rows_;
    StageTimes times_;
};

int FollowRun::Run() {
    try {
        feed_.Open();
    } catch (const std::exception& error) {
        reporter_.Say(error.what());
        return ExitBadInput;
    }
    // Opened after the input, so that an input that cannot be opened ends the run before the
    // values output is touched.
    try {
        rows_.Open();
    } catch (const std::exception& error) {
        reporter_.Say(error.what());
        return ExitOutput;
    }
    const StopSignals signals;
    const FollowFeed::End end = feed_.Run(signals, *this);
    if (end.Signal != 0) {
        reporter_.Say("stopped by " + SignalName(end.Signal) + " after " +
                      std::to_string(compute_.Bars().size()) + " bars");
    }
    // Reached after a failure too: the writer is waited for and the output committed whatever
    // end.Exit says.
    return Finish(end.Exit);
}

// Computes and writes the bars that one read brought.
int FollowRun::Bars(std::vector<BarRecord>& fresh) {
    Stopwatch watch;
    return Computed(compute_.Add(fresh), watch);
}

int FollowRun::Appended(std::size_t before) {
    Stopwatch watch;
    return Computed(compute_.Appended(before), watch);
}

// Writes the rows of what a step computed.
int FollowRun::Computed(const FollowCompute::Step& step, Stopwatch& watch) {
    if (step.Failed) {
        return ExitPlugin;
    }
    // Comes before the test of First, so that a restart with no rows yet still makes the next
    // Write begin with the header and bar 0.
    if (step.Afresh) {
        rows_.Afresh();
    }
    if (!step.First) {
        return ExitOk;
    }
    // The watch was started before the compute call, so this lap is the computing; a step with no
    // rows adds nothing to either time.
    times_.Compute += watch.Lap();
    // Catching up on a pipe's history, the rows are written while the next bars are computed.
    const int exit = rows_.Write(compute_.Record(), *step.First, feed_.Piped());
    // For rows handed to the writer this covers copying them and any wait for room in its queue,
    // not their formatting.
    times_.Write += watch.Lap();
    return exit;
}

int FollowRun::Finish(int exit) {
    exit = rows_.Commit(exit);
    times_.Read = feed_.ReadSeconds();
    const std::vector<BarRecord>& bars = compute_.Bars();
    if (exit == ExitOk) {
        try {
            Stopwatch watch;
            // A file that got rows again becomes the table of the bars as they ended, each once; it and
            // the chart are published together, or neither is.
            std::unique_ptr<OutputFile> table = rows_.FinalTable(compute_.Record());
            std::unique_ptr<OutputFile> chartFile;
            if (job_.ChartPath && !bars.empty()) {
                std::string chart;
                std::string note;
                {
                    // Held only while the stream's layout and times are read; the note is reported
                    // and the file written after the release.
                    const auto lock = feed_.Hold();
                    const CsvBarStream& stream = feed_.Stream();
                    chart = RenderChart(ChartTitle(plugin_, job_), bars, stream.Layout().HasTime,
                                        compute_.Record().Plots, ClockOf(stream.Times(), bars).View(),
                                        job_.ChartKind, job_.Threads, ValuesLinkOf(job_), &note);
                }
                if (!note.empty()) {
                    reporter_.Say(job_.Name + ": " + note);
                }
                chartFile = std::make_unique<OutputFile>(*job_.ChartPath);
                chartFile->Write(chart);
            }
            std::vector<OutputFile*> outputs;
            for (OutputFile* output : {table.get(), chartFile.get()}) {
                if (output != nullptr) {
                    outputs.push_back(output);
                }
            }
            CommitTogether(outputs);
            // Covers building and publishing the final table as well as the chart.
            times_.Chart = watch.Lap();
            times_.HasChart = chartFile != nullptr;
            if (!job_.Quiet && chartFile) {
                reporter_.Say("wrote the chart to " + chartFile->Path());
            }
        } catch (const std::exception& error) {
            reporter_.Say(error.what());
            exit = ExitOutput;
        }
    }
    if (exit == ExitOk && !job_.Quiet && !rows_.IsStream()) {
        reporter_.WroteValues(bars.size(), rows_.Path());
    }
    if (job_.Timings) {
        reporter_.Write(FormatTimings(job_.Name, bars.size(), times_));
    }
    return exit;
}

}  // namespace

int RunFollow(const Job& job, const CPluginModule& plugin, Reporter& reporter) {
    FollowRun run(job, plugin, reporter);
    return run.Run();
}
