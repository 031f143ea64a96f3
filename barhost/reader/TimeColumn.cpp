#include "TimeColumn.h"

#include <algorithm>

void TimeColumn::Add(const TimeParse& parse, std::string_view text) {
    if (count_ == 0) {
        style_ = parse.Style;
    }
    if (!parse.Exact || !FitStyle(style_, parse.Style)) {
        verbatim_.emplace_back(count_, std::string(text));
    }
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
    if (!verbatim_.empty() && verbatim_.back().first == count_) {
        verbatim_.pop_back();
    }
    if (offsets_.size() > count_) {
        offsets_.resize(count_);
    }
}

std::string TimeColumn::OffsetLabel() const {
    if (!style_.HasOffset()) {
        return "";
    }
    const std::int32_t offset = count_ == 0 ? 0 : Offset(count_ - 1);
    if (offset == 0) {
        return "UTC";
    }
    const std::int32_t size = offset < 0 ? -offset : offset;
    std::string label = offset < 0 ? "UTC-" : "UTC+";
    label += static_cast<char>('0' + size / 36000);
    label += static_cast<char>('0' + size / 3600 % 10);
    label += ':';
    label += static_cast<char>('0' + size / 600 % 6);
    label += static_cast<char>('0' + size / 60 % 10);
    return label;
}

void TimeColumn::Append(std::string& out, std::size_t index, std::int64_t instant) const {
    if (!verbatim_.empty()) {
        const auto found = std::lower_bound(verbatim_.begin(), verbatim_.end(), index,
                                            [](const auto& entry, std::size_t i) { return entry.first < i; });
        if (found != verbatim_.end() && found->first == index) {
            out += found->second;
            return;
        }
    }
    const std::int32_t offset = Offset(index);
    const std::size_t start = out.size();
    out.resize(start + TimeTextMaxLength);
    char* const end = FormatTime(out.data() + start, style_, instant + offset, offset);
    out.resize(static_cast<std::size_t>(end - out.data()));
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
        entry.first = count_ - 1 - entry.first;
    }
    std::reverse(verbatim_.begin(), verbatim_.end());
}
