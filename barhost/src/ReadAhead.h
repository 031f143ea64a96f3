// For --follow on a pipe: the input read on a thread of its own and parsed ahead of the bars
// computed, so that the next bars are parsed while the last ones are computed and written. The caller
// takes every bar parsed so far at once; catching up on a long history, it takes them in large
// batches, and live, bar by bar.
//
// Threads: the reading thread reads the input and cuts what it read after a line end into blocks of
// text, which it hands to the parsing thread (texts_); that one parses each, a long one in pieces on
// the readers at once (ForEachIndex), and hands their bars on (blocks_) to the caller, who takes them
// (Take). A short text that came alone (a live bar) the reading thread parses itself, once the parsing
// thread has parsed all before it and waits (texts_ drained): one of the two parses at a time, so the
// stream is fed in order, holding streamMutex. Bars' vectors and texts' buffers go back to be used
// again (spare_, spareTexts_). Stop drops both queues and joins both threads.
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
    // Where the bars taken go (the record's bars, with the room the caller made), for the parsing
    // thread to back with memory ahead of them.
    void ShowRoom(const std::vector<BarRecord>& bars) { room_.Show(bars); }
    // Ends the threads, also one waiting for input; the stream is then the caller's alone.
    void Stop();
    // Seconds spent parsing, once stopped.
    double FeedSeconds() const { return feedSeconds_; }

private:
    // Text read, cut after a line end (or where reading ended), and whether more input was waiting
    // after it.
    struct Text {
        std::vector<char> Bytes;
        std::size_t Size = 0;
        bool Idle = false;
    };
    // The bars of one block of text, and whether more input was waiting after it.
    struct Block {
        std::vector<std::vector<BarRecord>> Bars;
        bool Idle = false;
    };
    // The reading thread's.
    void Read();
    bool ReadSome();
    bool HandOver(bool idle);
    bool EndWith(const std::function<void(Taken&)>& why);
    bool ParseHere(std::string_view text);
    // The parsing thread's.
    void ParseTexts();
    // Of the thread that parses (one at a time).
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
    HandOverQueue<Text> texts_;    // closed by the reading thread; dropped by the parsing one when it fails
    HandOverQueue<Block> blocks_;  // closed when the reading ends (End); dropped by Stop
    HandOverQueue<std::vector<BarRecord>> spare_;  // bars' vectors taken, back from the caller
    HandOverQueue<std::vector<char>> spareTexts_;  // texts parsed, back from the parsing thread
    RoomForBars room_;
    // The reading thread's: the text read and not yet handed over, and the texts handed over.
    std::vector<char> text_;
    std::size_t held_ = 0;
    std::size_t textsHanded_ = 0;
    // Of the thread that parses: the bars handed on and the time spent parsing (read by the caller
    // once both threads are joined), and why the reading ended (written before blocks_ is closed).
    std::size_t handed_ = 0;
    double feedSeconds_ = 0.0;
    Taken end_;
    // Last: they start once the rest is made.
    std::thread parser_;
    std::thread reader_;
};
