// For --follow on a pipe: the input read and parsed on a thread of its own, so that the next bars
// are parsed while the last ones are computed and written. The caller takes every bar parsed so far
// at once; catching up on a long history, it takes them in large batches, and live, bar by bar.
#pragma once

#include "platform/Signals.h"
#include "src/FollowedInput.h"
#include <reader/CsvReader.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class ReadAhead {
public:
    // What came after the bars taken. Any of Signal, Ended, FeedFailed and ReadError ends the reading.
    struct Taken {
        int Signal = 0;                        // a stop signal came
        bool Ended = false;                    // the input ended
        bool FeedFailed = false;               // the stream's Error() tells why
        std::optional<std::string> ReadError;  // reading the input failed: why
        bool Idle = false;                     // no more input was waiting after the last piece
        bool Over() const { return Signal != 0 || Ended || FeedFailed || ReadError.has_value(); }
    };

    // Feeds stream with what input brings, holding streamMutex (exclusively) while it feeds; holds
    // back once maxPending bars wait to be taken. Stop signals are waited for with the input.
    ReadAhead(FollowedInput& input, CsvBarStream& stream, std::shared_mutex& streamMutex,
              const StopSignals& signals, std::size_t maxPending);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits for bars or the end of reading, moves every bar parsed so far to the end of bars and
    // calls report while the stream has parsed those bars and no more.
    Taken Take(std::vector<BarRecord>& bars, const std::function<void()>& report);
    // Ends the thread, also one waiting for input; the stream is then the caller's alone.
    void Stop();
    // Seconds spent parsing, so far.
    double FeedSeconds() const;

private:
    void Read();
    bool ReadPiece(std::vector<char>& buffer, std::vector<BarRecord>& parsed);
    void End(const std::function<void(Taken&)>& why);

    FollowedInput& input_;
    CsvBarStream& stream_;
    std::shared_mutex& streamMutex_;
    const StopSignals& signals_;
    const std::size_t maxPending_;
    mutable std::mutex mutex_;        // guards what follows
    std::condition_variable parsed_;  // the caller waits on it for bars
    std::condition_variable taken_;   // the thread waits on it for room
    std::vector<BarRecord> pending_;
    Taken state_;
    bool stop_ = false;
    double feedSeconds_ = 0.0;
    std::thread thread_;  // last: starts once the rest is made
};
