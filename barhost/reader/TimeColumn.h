// The times of an input as it wrote them: the form of its time column, each bar's UTC offset, and
// the text of the rare bar written in another form, so that every time is written back exactly as
// the input had it.
#pragma once

#include "reader/TimeText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TimeColumn {
public:
    TimeColumn() = default;
    // A column whose form is already known, for a piece of an input: its times are judged
    // against that form from its first bar on, as they would be in the whole input.
    explicit TimeColumn(const TimeStyle& style) : style_(style), styleKnown_(true) {}

    // The next bar's time; text as written (for a Date + Time pair: the date, a comma, the time).
    void Add(const TimeParse& parse, std::string_view text) {
        // Most times are written as the one before: nothing to keep but the count.
        if (count_ > 0 && parse.Exact && parse.Offset == 0 && offsets_.empty() &&
            FitsAsIs(style_, parse.Style)) {
            ++count_;
            return;
        }
        AddOther(parse, text);
    }
    // Forgets the last bar's time (a new version of that bar follows).
    void RemoveLast();
    // The dates of the column, which read either way so far, are in this order.
    void SettleOrder(DateOrder order) {
        if (style_.Order == DateOrder::Unknown && style_.Form == TimeStyle::Kind::Date) {
            style_.Order = order;
        }
    }

    const TimeStyle& Style() const { return style_; }
    std::size_t Size() const { return count_; }
    // Some bar had a UTC offset other than zero.
    bool HasOffsets() const { return !offsets_.empty(); }
    // Every bar's time is written in Style() at offset zero: Write is FormatTime(Style(), instant, 0).
    bool AllInStyle() const { return offsets_.empty() && verbatim_.empty(); }
    // Seconds east of UTC of a bar's clock; past the last bar, that of the last.
    std::int32_t Offset(std::size_t index) const {
        if (index < offsets_.size()) {
            return offsets_[index];
        }
        return index >= count_ && !offsets_.empty() && offsets_.size() == count_ ? offsets_.back() : 0;
    }
    // "UTC-05:00", "UTC" for times written with Z or UTC and for epoch times, "" for naive times;
    // "UTC-05:00 to -04:00" when the offsets of the bars differ.
    std::string OffsetLabel() const;

    // The time of bar index, whose instant is instant, as the input wrote it.
    void Append(std::string& out, std::size_t index, std::int64_t instant) const;
    // The same written at out, which has room for LongestText() bytes; returns the end.
    char* Write(char* out, std::size_t index, std::int64_t instant) const;
    // The most bytes Write writes for any bar.
    std::size_t LongestText() const;
    std::string Text(std::size_t index, std::int64_t instant) const;

    // The times of bars [first, end) as a column of their own, whose bar 0 is bar first.
    TimeColumn Slice(std::size_t first, std::size_t end) const;

    // The bars in reverse order (an input read newest first).
    void Reverse();
    // The times of the bars that follow, read as a piece of the same input (of the same form).
    void Extend(const TimeColumn& next);

private:
    void AddOther(const TimeParse& parse, std::string_view text);
    // The text of bar index when it was written in another form; null otherwise.
    const std::string* Verbatim(std::size_t index) const;

    TimeStyle style_;
    bool styleKnown_ = false;
    std::size_t count_ = 0;
    std::vector<std::int32_t> offsets_;                          // empty while every offset is zero
    std::vector<std::pair<std::size_t, std::string>> verbatim_;  // bars in another form, by index
};
