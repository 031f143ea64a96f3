// The input side of --follow: the followed input and the reader's stream over it.
#pragma once

#include "platform/Signals.h"
#include "src/FollowedInput.h"
#include "src/Job.h"
#include "src/Reporter.h"
#include <reader/CsvReader.h>

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

// Reads the input as it arrives: "-" or a pipe to its end, parsed on a thread of its own, or a
// regular file as it grows (like tail -F: a file truncated or replaced by a new one is noticed, and
// read again from its start). Hands each batch of bars to its consumer, and says on the reporter
// which lines were skipped and what the reader noticed, as they come.
class FollowFeed {
public:
    // What the feed hands its bars to.
    class Consumer {
    public:
        virtual ~Consumer() = default;
        // The bars that arrived since the last call (one read's, or while catching up, many
        // reads'), to be taken out of fresh; returns an exit status, ExitOk to go on.
        virtual int Bars(std::vector<BarRecord>& fresh) = 0;
        // Called with the stream held, as bars are taken from a pipe's reader, before Bars.
        virtual void Taken(std::span<const BarRecord> taken) = 0;
        // No more input is waiting: the history is in.
        virtual void CaughtUp() = 0;
        // The followed file is read again from its start: the bars that come may be those seen.
        virtual void Restarted() = 0;
        // Before the stream is the loop's alone (a pipe's reader has stopped): whatever still reads
        // it is done. Returns an exit status.
        virtual int Settle() = 0;
        // Where a pipe's bars may be taken to straight away (the record's bars, with room for them),
        // or null for Bars. Bars taken there are handed on by Appended, with the count there before.
        virtual std::vector<BarRecord>* TakeInto() { return nullptr; }
        virtual int Appended(std::size_t before) {
            (void)before;
            return 0;
        }
    };

    struct End {
        int Exit = 0;
        int Signal = 0;  // the stop signal that ended it, or 0
    };

    FollowFeed(const Job& job, Reporter& reporter);

    // Throws std::runtime_error naming the input.
    void Open();
    // Until the input ends, fails, the consumer fails, or a stop signal comes.
    End Run(const StopSignals& signals, Consumer& consumer);

    // Held while the stream's layout and times are read, as a pipe's reader may be feeding it.
    [[nodiscard]] std::shared_lock<std::shared_mutex> Hold() const {
        return std::shared_lock<std::shared_mutex>(streamMutex_);
    }
    // Read while Hold lives.
    const CsvBarStream& Stream() const { return stream_; }
    bool HasTime() const;
    // An instant as the input's time column writes its times.
    std::string TimeText(std::int64_t instant) const;
    // A pipe or standard input, parsed by a reader of its own.
    bool Piped() const { return input_ && !input_->Growing(); }
    // Seconds spent reading and parsing.
    double ReadSeconds() const { return readSeconds_; }

private:
    End FollowFile(const StopSignals& signals, Consumer& consumer);
    End ReadPipe(const StopSignals& signals, Consumer& consumer);
    int Hand(std::vector<BarRecord>& fresh, Consumer& consumer);
    int AfterRead(bool readOk, std::vector<BarRecord>& fresh, Consumer& consumer);
    int EndOfText(Consumer& consumer);
    void ReportLines();
    void Restart(const std::string& why, Consumer& consumer);
    int CheckReplaced(bool& restarted, Consumer& consumer);

    const Job& job_;
    Reporter& reporter_;
    CsvBarStream stream_;
    std::optional<FollowedInput> input_;
    // Held by a pipe's reader thread while it feeds the stream, and by the loop while it reads it.
    mutable std::shared_mutex streamMutex_;
    std::size_t reportedSkipped_ = 0;  // skipped and suspicious lines reported so far
    std::size_t reportedSuspicious_ = 0;
    std::size_t reportedNotes_ = 0;
    bool saidGone_ = false;
    bool sawBars_ = false;
    double readSeconds_ = 0.0;
};
