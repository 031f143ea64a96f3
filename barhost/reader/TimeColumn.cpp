/*
 * Stores the written form of times in one shared style plus two side tables: offsets, left empty
 * until one is nonzero, and verbatim texts keyed by bar index. Writing looks for a verbatim text
 * first and otherwise formats the instant that the caller passes, since no instants are kept here.
 * Verbatim entries stay in ascending index order, which the binary searches rely on, so reversing,
 * slicing and joining renumber them.
 */
#include "reader/TimeColumn.h"

#include <algorithm>

void TimeColumn::AddOther(const TimeParse& parse, std::string_view text) {
    // A first time sets the style even when it is not exact; it is then kept verbatim as well.
    if (count_ == 0 && !styleKnown_) {
        style_ = parse.Style;
    }
    // An inexact time skips FitStyle, so it teaches the column nothing.
    if (!parse.Exact || !FitStyle(style_, parse.Style)) {
        verbatim_.emplace_back(count_, std::string(text));
    }
    // The first nonzero offset fills in zeros for the bars before it: after three bars, -18000
    // gives {0, 0, 0, -18000}.
    if (parse.Offset != 0 || !offsets_.empty()) {
        offsets_.resize(count_, 0);
        offsets_.push_back(parse.Offset);
    }
    ++count_;
}

void TimeColumn::RemoveLast() {
    if (count_ == 0) {
        return;
    }
    --count_;
    // After the decrement count_ is the removed bar's index, and in ascending order only the last
    // entry can have it.
    if (!verbatim_.empty() && verbatim_.back().first == count_) {
        verbatim_.pop_back();
    }
    if (offsets_.size() > count_) {
        offsets_.resize(count_);
    }
}

namespace {

// Sign, hours and minutes of an offset in seconds: 19800 gives +05:30, from 0, 5, 33 % 6 = 3 and
// 330 % 10 = 0.
std::string OffsetText(std::int32_t offset) {
    const std::int32_t size = offset < 0 ? -offset : offset;
    std::string text = offset < 0 ? "-" : "+";
    text += static_cast<char>('0' + size / 36000);
    text += static_cast<char>('0' + size / 3600 % 10);
    text += ':';
    text += static_cast<char>('0' + size / 600 % 6);
    text += static_cast<char>('0' + size / 60 % 10);
    return text;
}

}  // namespace

std::string TimeColumn::OffsetLabel() const {
    if (style_.Form != TimeStyle::Kind::Date) {
        return "UTC";  // epoch times count UTC seconds
    }
    if (!style_.HasOffset()) {
        return "";
    }
    if (offsets_.empty()) {
        return "UTC";
    }
    std::int32_t low = Offset(0);
    std::int32_t high = low;
    for (std::size_t i = 0; i < count_; ++i) {
        low = std::min(low, Offset(i));
        high = std::max(high, Offset(i));
    }
    if (low == high) {
        return low == 0 ? "UTC" : "UTC" + OffsetText(low);
    }
    return "UTC" + OffsetText(low) + " to " + OffsetText(high);
}

const std::string* TimeColumn::Verbatim(std::size_t index) const {
    if (verbatim_.empty()) {
        return nullptr;
    }
    // The search may stop at a later bar: with entries 2 and 7, index 5 finds 7, hence the
    // equality test.
    const auto found = std::lower_bound(verbatim_.begin(), verbatim_.end(), index,
                                        [](const auto& entry, std::size_t i) { return entry.first < i; });
    return found != verbatim_.end() && found->first == index ? &found->second : nullptr;
}

void TimeColumn::Append(std::string& out, std::size_t index, std::int64_t instant) const {
    if (const std::string* text = Verbatim(index)) {
        out += *text;
        return;
    }
    // Verbatim text is appended above because it may be longer than the room made here; the
    // surplus is trimmed after writing.
    const std::size_t start = out.size();
    out.resize(start + TimeTextMaxLength);
    char* const end = Write(out.data() + start, index, instant);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

char* TimeColumn::Write(char* out, std::size_t index, std::int64_t instant) const {
    if (const std::string* text = Verbatim(index)) {
        return std::copy(text->begin(), text->end(), out);
    }
    const std::int32_t offset = Offset(index);
    return FormatTime(out, style_, instant + offset, offset);
}

std::size_t TimeColumn::LongestText() const {
    std::size_t longest = TimeTextMaxLength;
    for (const auto& entry : verbatim_) {
        longest = std::max(longest, entry.second.size());
    }
    return longest;
}

std::string TimeColumn::Text(std::size_t index, std::int64_t instant) const {
    std::string text;
    Append(text, index, instant);
    return text;
}

void TimeColumn::Reverse() {
    if (!offsets_.empty()) {
        offsets_.resize(count_, 0);
        std::reverse(offsets_.begin(), offsets_.end());
    }
    for (auto& entry : verbatim_) {
        // Mirrored indexes come out descending (of 10 bars, 2 and 5 become 7 and 4), so the list
        // is reversed too.
        entry.first = count_ - 1 - entry.first;
    }
    std::reverse(verbatim_.begin(), verbatim_.end());
}

TimeColumn TimeColumn::Slice(std::size_t first, std::size_t end) const {
    TimeColumn slice(style_);
    // Needs first <= end, as the unsigned difference would wrap.
    slice.count_ = end - first;
    if (!offsets_.empty()) {
        slice.offsets_.resize(slice.count_, 0);
        const std::size_t to = std::min(end, offsets_.size());
        if (first < to) {
            std::copy(offsets_.begin() + static_cast<std::ptrdiff_t>(first),
                      offsets_.begin() + static_cast<std::ptrdiff_t>(to), slice.offsets_.begin());
        }
    }
    const auto from = std::lower_bound(verbatim_.begin(), verbatim_.end(), first,
                                       [](const auto& entry, std::size_t i) { return entry.first < i; });
    for (auto entry = from; entry != verbatim_.end() && entry->first < end; ++entry) {
        slice.verbatim_.emplace_back(entry->first - first, entry->second);
    }
    return slice;
}

void TimeColumn::Extend(const TimeColumn& next) {
    // If either side has offsets, the other's bars get zeros, so that positions still match bars.
    if (!offsets_.empty() || !next.offsets_.empty()) {
        offsets_.resize(count_, 0);
        offsets_.insert(offsets_.end(), next.offsets_.begin(), next.offsets_.end());
        offsets_.resize(count_ + next.count_, 0);
    }
    for (const auto& [index, text] : next.verbatim_) {
        // Uses the count before joining, which is why count_ grows last.
        verbatim_.emplace_back(count_ + index, text);
    }
    count_ += next.count_;
}
