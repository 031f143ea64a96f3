// For --follow on a pipe: the input read and parsed on a thread of its own, so that the next bars
// are parsed while the last ones are computed and written. The caller takes every bar parsed so far
// at once; catching up on a long history, it takes them in large batches, and live, bar by bar.
#pragma once

#include "platform/Signals.h"
#include "src/FollowedInput.h"
#include "src/RoomForBars.h"
#include <concurrency/HandOverQueue.h>
#include <reader/CsvReader.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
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
    // back once blocksAhead blocks of bars wait to be taken. Stop signals are waited for with the
    // input. A long history's text is parsed in pieces on up to readers threads at once.
    ReadAhead(FollowedInput& input, CsvBarStream& stream, std::shared_mutex& streamMutex,
              const StopSignals& signals, std::size_t blocksAhead, unsigned readers);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits for bars or the end of reading, moves every bar parsed so far to the end of bars and
    // calls report while the stream has parsed those bars and no more.
    Taken Take(std::vector<BarRecord>& bars, const std::function<void()>& report);
    // Where the bars taken go (the record's bars, with the room the caller made), for the reading
    // thread to back with memory ahead of them.
    void ShowRoom(const std::vector<BarRecord>& bars) { room_.Show(bars); }
    // Ends the thread, also one waiting for input; the stream is then the caller's alone.
    void Stop();
    // Seconds spent parsing, once stopped.
    double FeedSeconds() const { return feedSeconds_; }

private:
    // The bars of one block of text, and whether more input was waiting after it.
    struct Block {
        std::vector<std::vector<BarRecord>> Bars;
        bool Idle = false;
    };
    void Read();
    bool ReadSome();
    bool StopOn(int signal);
    bool Parse(bool all, bool idle);
    bool ParseText(std::string_view text, bool idle);
    bool HandOn(std::string_view text, std::span<CsvStreamPiece> pieces,
                std::span<const std::string_view> texts, bool idle);
    std::vector<CsvStreamPiece> ReadApart(std::string_view text, std::vector<std::string_view>& texts);
    std::vector<BarRecord> Spare();
    void End(const std::function<void(Taken&)>& why);

    FollowedInput& input_;
    CsvBarStream& stream_;
    std::shared_mutex& streamMutex_;
    const StopSignals& signals_;
    const unsigned readers_;
    HandOverQueue<Block> blocks_;  // closed by the thread when the reading ends; dropped by Stop
    // Bars' vectors taken, back from the caller, so that the bars of later text go to memory that is
    // backed already (the caller frees none, the thread backs none anew).
    HandOverQueue<std::vector<BarRecord>> spare_;
    RoomForBars room_;
    // The thread's: the text read and not yet parsed, from the start of text_, and the bars handed on.
    std::vector<char> text_;
    std::size_t held_ = 0;
    std::size_t handed_ = 0;
    Taken end_;                 // why the reading ended: the thread's until it closes blocks_
    double feedSeconds_ = 0.0;  // the thread's until it is joined
    std::thread thread_;        // last: starts once the rest is made
};
