#include "src/ReadAhead.h"

#include "src/Stopwatch.h"

#include <exception>
#include <string_view>

namespace {

// How often a thread waiting for input looks whether it is to stop.
constexpr int StopPollMs = 50;
// As large as a pipe hands over at once, when widened.
constexpr std::size_t PieceBytes = std::size_t{1} << 20;

}  // namespace

ReadAhead::ReadAhead(FollowedInput& input, CsvBarStream& stream, std::shared_mutex& streamMutex,
                     const StopSignals& signals, std::size_t maxPending)
    : input_(input), stream_(stream), streamMutex_(streamMutex), signals_(signals), maxPending_(maxPending),
      thread_([this] { Read(); }) {}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    taken_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

double ReadAhead::FeedSeconds() const {
    const std::lock_guard lock(mutex_);
    return feedSeconds_;
}

void ReadAhead::End(const std::function<void(Taken&)>& why) {
    {
        const std::lock_guard lock(mutex_);
        why(state_);
    }
    parsed_.notify_all();
}

void ReadAhead::Read() {
    try {
        std::vector<char> buffer(PieceBytes);
        std::vector<BarRecord> parsed;
        while (ReadPiece(buffer, parsed)) {
        }
    } catch (const std::exception& error) {
        End([&](Taken& state) { state.ReadError = error.what(); });
    }
}

// Reads and parses one piece of input; false once reading is over.
bool ReadAhead::ReadPiece(std::vector<char>& buffer, std::vector<BarRecord>& parsed) {
    {
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [&] { return stop_ || pending_.size() < maxPending_; });
        if (stop_) {
            return false;
        }
    }
    if (const int signal = signals_.Wait(input_.Native(), StopPollMs); signal != 0) {
        End([&](Taken& state) { state.Signal = signal; });
        return false;
    }
    if (!InputWaiting(input_.Native())) {
        return true;  // looked again after a look whether to stop
    }
    const std::size_t got = input_.ReadSome(buffer);
    if (got == 0) {
        End([](Taken& state) { state.Ended = true; });
        return false;
    }
    const bool idle = !InputWaiting(input_.Native());
    // The bars go to the caller with the stream still as it was after them, so that what the stream
    // says about its lines is said before the bars of later pieces are computed.
    const std::unique_lock streamLock(streamMutex_);
    Stopwatch watch;
    const bool fed = stream_.Feed(std::string_view(buffer.data(), got), parsed);
    const double seconds = watch.Lap();
    {
        const std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), parsed.begin(), parsed.end());
        state_.Idle = idle;
        state_.FeedFailed = !fed;
        feedSeconds_ += seconds;
    }
    parsed.clear();
    parsed_.notify_all();
    return fed;
}

ReadAhead::Taken ReadAhead::Take(std::vector<BarRecord>& bars, const std::function<void()>& report) {
    {
        std::unique_lock lock(mutex_);
        parsed_.wait(lock, [&] { return !pending_.empty() || state_.Over(); });
    }
    // The thread only adds bars, and only while it holds the stream.
    const std::shared_lock streamLock(streamMutex_);
    Taken taken;
    {
        const std::lock_guard lock(mutex_);
        if (bars.empty()) {
            bars.swap(pending_);
        } else {
            bars.insert(bars.end(), pending_.begin(), pending_.end());
        }
        pending_.clear();
        taken = state_;
    }
    taken_.notify_all();
    report();
    return taken;
}
