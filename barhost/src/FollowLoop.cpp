#include "FollowLoop.h"

#include "BatchJob.h"
#include "ChartOutput.h"
#include "ExitCodes.h"
#include "FileIo.h"
#include "Record.h"
#include "Stopwatch.h"
#include "ValueTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Say(const std::string& text) {
    const std::string line = "barhost: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() {
        if (fd_ > STDERR_FILENO) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// SIGINT and SIGTERM, while it lives, arrive as readable data on a descriptor instead of ending the
// process, so that a followed file can be stopped cleanly (and the chart still drawn).
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
        fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    int Fd() const { return fd_; }
    // The signal that arrived, or 0.
    int Take() const {
        signalfd_siginfo info{};
        if (fd_ >= 0 && ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo);
        }
        return 0;
    }

private:
    sigset_t set_{};
    sigset_t previous_{};
    int fd_ = -1;
};

// Waits until fd is readable or a stop signal comes; timeoutMs < 0 waits without end. Returns the
// signal, or 0.
int Wait(int fd, const StopSignals& signals, int timeoutMs) {
    pollfd fds[2] = {{signals.Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    while (::poll(fds, count, timeoutMs) < 0 && errno == EINTR) {
    }
    return (fds[0].revents & POLLIN) != 0 ? signals.Take() : 0;
}

class FollowRun {
public:
    FollowRun(const FollowJob& job, const CPluginModule& plugin)
        : job_(job), plugin_(plugin), stream_(job.Csv), record_(MakeRecord({}, job.Name)) {}

    int Run();

private:
    int Consume(std::vector<BarRecord>& fresh);
    int AfterRead(bool readOk, std::vector<BarRecord>& fresh);
    void ReportSkipped();
    int Finish(int exit);

    const FollowJob& job_;
    const CPluginModule& plugin_;
    CsvBarStream stream_;
    std::unique_ptr<CQWBaseData> record_;
    int out_ = STDOUT_FILENO;
    bool headerWritten_ = false;
    ValueColumns columns_;
    bool warnedNewPlot_ = false;
    std::string row_;
    std::size_t reportedLast_ = 0;    // last skipped line reported
    StageTimes times_;
};

// Computes and writes the bars that arrived; the exit status of a failure, or ExitOk.
int FollowRun::Consume(std::vector<BarRecord>& fresh) {
    std::vector<BarRecord>& bars = PrimaryBars(*record_);
    for (const BarRecord& bar : fresh) {
        Stopwatch watch;
        bars.push_back(bar);
        const auto index = bars.size() - 1;
        try {
            ComputeFrom(plugin_.Entry(), *record_, static_cast<std::int32_t>(index));
        } catch (const std::exception& error) {
            Say("plug-in " + plugin_.Path() + " failed on " + job_.Name + ": " + error.what());
            return ExitPlugin;
        }
        times_.Compute += watch.Lap();
        row_.clear();
        if (!headerWritten_) {
            columns_ = ColumnsOf(record_->Plots);
            AppendValueHeader(row_, stream_.Layout(), columns_);
            headerWritten_ = true;
        } else if (record_->Plots.size() != columns_.Series.size() && !warnedNewPlot_) {
            Say(job_.Name + ": the plug-in plotted a new name after the first bar; it has no column");
            warnedNewPlot_ = true;
        }
        AppendValueRow(row_, stream_.Layout(), stream_.Times(), columns_, index, bar.Time);
        try {
            WriteAll(out_, row_);
        } catch (const std::system_error& error) {
            Say("cannot write the values: " + error.code().message());
            return ExitOutput;
        }
        times_.Write += watch.Lap();
    }
    fresh.clear();
    return ExitOk;
}

// Says which lines were skipped since the last report.
void FollowRun::ReportSkipped() {
    const std::vector<CsvLineRange>& skipped = stream_.SkippedLines();
    std::size_t i = skipped.size();
    while (i > 0 && skipped[i - 1].Last > reportedLast_) {
        --i;
    }
    std::vector<CsvLineRange> fresh;
    for (; i < skipped.size(); ++i) {
        fresh.push_back({std::max(skipped[i].First, reportedLast_ + 1), skipped[i].Last});
    }
    if (fresh.empty()) {
        return;
    }
    Say(job_.Name + ": skipped line" + (CountLines(fresh) == 1 ? " " : "s ") + FormatLineRanges(fresh) +
        ": missing prices");
    reportedLast_ = fresh.back().Last;
}

int FollowRun::Finish(int exit) {
    const std::vector<BarRecord>& bars = PrimaryBars(*record_);
    if (exit == ExitOk && job_.ChartPath && !bars.empty()) {
        try {
            Stopwatch watch;
            WriteOutput(*job_.ChartPath, RenderChart(ChartTitle(plugin_, job_.Name), bars, stream_.Layout().HasTime,
                                                     record_->Plots));
            times_.Chart = watch.Lap();
            times_.HasChart = true;
            if (!job_.Quiet) {
                Say("wrote the chart to " + *job_.ChartPath);
            }
        } catch (const std::exception& error) {
            Say(error.what());
            exit = ExitOutput;
        }
    }
    if (exit == ExitOk && !job_.Quiet && job_.ValuesPath && *job_.ValuesPath != "-") {
        Say("wrote the values of " + std::to_string(bars.size()) + " bars to " + *job_.ValuesPath);
    }
    if (job_.Timings) {
        std::fputs(FormatTimings(job_.Name, bars.size(), times_).c_str(), stderr);
    }
    return exit;
}

int FollowRun::Run() {
    OwnedFd input(job_.Input == "-" ? STDIN_FILENO : ::open(job_.Input.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.Get() < 0) {
        Say("cannot open " + job_.Input + ": " + std::strerror(errno));
        return ExitBadInput;
    }
    struct stat info {};
    const bool named = job_.Input != "-" && ::fstat(input.Get(), &info) == 0;
    if (named && S_ISDIR(info.st_mode)) {
        Say("cannot read " + job_.Input + ": it is a folder");
        return ExitBadInput;
    }
    // A named regular file is followed as it grows, like tail -f; anything else is read to its end.
    const bool growing = named && S_ISREG(info.st_mode);
    OwnedFd output(job_.ValuesPath && *job_.ValuesPath != "-"
                       ? ::open(job_.ValuesPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                       : STDOUT_FILENO);
    if (output.Get() < 0) {
        Say("cannot create " + *job_.ValuesPath + ": " + std::strerror(errno));
        return ExitOutput;
    }
    out_ = output.Get();
    const StopSignals signals;

    std::vector<char> buffer(std::size_t{1} << 16);
    std::vector<BarRecord> fresh;
    Stopwatch watch;
    while (true) {
        if (!growing) {
            if (const int signal = Wait(input.Get(), signals, -1); signal != 0) {
                Say("stopped by " + std::string(strsignal(signal)) + " after " +
                    std::to_string(stream_.BarCount()) + " bars");
                return Finish(ExitOk);
            }
        }
        const ssize_t got = ::read(input.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            Say("cannot read " + job_.Name + ": " + std::strerror(errno));
            return Finish(ExitBadInput);
        }
        if (got == 0) {
            if (!growing) {
                break;
            }
            if (const int signal = Wait(-1, signals, 200); signal != 0) {
                Say("stopped by " + std::string(strsignal(signal)) + " after " +
                    std::to_string(stream_.BarCount()) + " bars");
                return Finish(ExitOk);
            }
            continue;
        }
        watch.Lap();
        const bool fed = stream_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), fresh);
        times_.Read += watch.Lap();
        if (const int exit = AfterRead(fed, fresh); exit != ExitOk) {
            return Finish(exit);
        }
    }
    const bool finished = stream_.Finish(fresh);
    return Finish(AfterRead(finished, fresh));
}

// After a piece of input was read: reports skipped rows, computes and writes the bars that arrived
// (those before a reader error included), then reports the error, if any.
int FollowRun::AfterRead(bool readOk, std::vector<BarRecord>& fresh) {
    ReportSkipped();
    if (const int exit = Consume(fresh); exit != ExitOk) {
        return exit;
    }
    if (!readOk) {
        Say(FormatCsvError(job_.Input == "-" ? "stdin" : job_.Input, *stream_.Error()));
        return ExitBadInput;
    }
    return ExitOk;
}

}  // namespace

int RunFollow(const FollowJob& job, const CPluginModule& plugin) {
    FollowRun run(job, plugin);
    return run.Run();
}
