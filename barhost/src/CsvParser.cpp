/*
 * Turns CSV text that arrives in pieces of any size into price bars, or into one error with its
 * position. Feed finds the line feed that ends each record and hands the record to ParseRecord,
 * which takes the first non-blank one as the header and passes later ones to ParseBar. An
 * unfinished record waits in pending_ together with the quote state of the scan, so the next call
 * resumes inside it. Finish belongs after the last Feed: it reads a final record without a line
 * ending and rejects input that gave no bar. Once error_ is set, both calls return false.
 */
#include "CsvParser.h"

#include "CsvText.h"
#include "IsoTime.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

const char* const PriceNames[] = {"Open", "High", "Low", "Close"};

// A price, or why the field holds none.
struct PriceParse {
    double Value = 0.0;
    // Null when Value holds the price; otherwise the phrase that ParseBar builds into its message,
    // as in "Open: 'abc' is not a number".
    const char* Problem = nullptr;
};

PriceParse ParsePrice(std::string_view text) {
    if (text.empty()) {
        return {0.0, "missing value"};
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no plus sign; a leading one is harmless.
    if (*begin == '+' && text.size() > 1 && begin[1] != '-' && begin[1] != '+') {
        // "+5" is read as 5, while "+-5" and a lone "+" keep their plus and are rejected below as
        // not a number.
        ++begin;
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        return {0.0, "out of the range of a double"};
    }
    // The whole field must be consumed: "12.5x" stops at the x and is rejected, although a number
    // was read before it.
    if (error != std::errc() || stop != end) {
        return {0.0, "not a number"};
    }
    // from_chars accepts "inf" and "nan". A NaN let through would make every comparison in the
    // high/low check of ParseBar false, so the bar would not be listed as suspicious.
    if (!std::isfinite(value)) {
        return {0.0, "not a finite number"};
    }
    return {value, nullptr};
}

// Offset of the quote that opened the field still open at the end of an unfinished record.
std::size_t OpeningQuote(std::string_view record) {
    // Walks the record again by the quoting rules of FindRecordEnd, which keeps only a flag and
    // not the place of the quote; the two must stay in step. In a,"b""c the quote at offset 2
    // opens the field, the pair at 4 and 5 is stepped over, and 2 is returned.
    std::size_t open = 0;
    bool inQuotes = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i] != '"') {
            continue;
        }
        if (inQuotes) {
            if (i + 1 < record.size() && record[i + 1] == '"') {
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (i == 0 || record[i - 1] == ',' || (i == 3 && record.substr(0, 3) == "\xEF\xBB\xBF")) {
            inQuotes = true;
            open = i;
        }
    }
    return open;
}

std::string TimeText(std::int64_t seconds, bool withTimeOfDay) {
    // The time of day is shown whenever it is not midnight, even if the caller did not ask for it.
    // Otherwise a bare 2024-03-01 after 2024-03-01T09:30 would be reported as earlier than the
    // very same date.
    return FormatIsoTime(seconds, withTimeOfDay || seconds % 86400 != 0);
}

}  // namespace

CsvParser::CsvParser(const CsvReadOptions& options, bool allowFalling)
    : options_(options), allowFalling_(allowFalling) {
    // A limit below a few bytes would reject every line; it is a guard, not a format rule.
    if (options_.MaxRecordBytes < 2) {
        options_.MaxRecordBytes = 2;
    }
    // A header given apart is read as a line 0 before the text, whose first line stays line 1.
    if (options_.Header) {
        line_ = 0;
        std::vector<BarRecord> none;
        // The added line feed completes the header, so it is parsed here instead of waiting in
        // pending_. The result needs no check: a bad header leaves error_ set, and the next Feed
        // or Finish returns false.
        Feed(*options_.Header + "\n", none);
    }
}

// Returns false in every case, so that a caller can record the error and leave with a single
// return statement.
bool CsvParser::Fail(std::size_t line, std::size_t column, std::string reason) {
    error_ = CsvError{line, column, std::move(reason)};
    return false;
}

namespace {

void NoteLine(std::vector<CsvLineRange>& lines, std::size_t line) {
    // Lines come in rising order, so only the last range can grow: 5, 6 and 9 become 5-6 and 9.
    if (!lines.empty() && lines.back().Last + 1 == line) {
        lines.back().Last = line;
    } else {
        lines.push_back({line, line});
    }
}

}  // namespace

void CsvParser::NoteSkipped(std::size_t line) { NoteLine(skipped_, line); }

std::size_t CsvParser::FindRecordEnd(std::string_view text, std::size_t recordStart, std::size_t from,
                                     std::size_t limit) {
    // The same quoting rules as the field splitter: a quote opens a quoted field only as the first
    // byte of a field; inside, a doubled quote stands for one and the next single quote closes it; a
    // line feed outside quotes ends the record. Every search starts where the last one stopped, so the
    // scan is linear, and its state carries over from one piece to the next.
    const char* const base = text.data();
    // NotFound means that the bytes up to limit are already accounted for in inQuotes_ and
    // afterQuote_: the caller has to keep them in pending_ or fail, and must not scan them again.
    // When an offset is returned, both flags are false, ready for the next record.
    const char* p = base + from;
    const char* const end = base + limit;
    const char* newline = nullptr;
    // Whether a quote at q starts a field: first byte of the record (after a byte order mark), or
    // right after a comma.
    const auto startsField = [&](const char* q) {
        // Counted from the start of the record, pending_ included. A quote that is the first byte
        // of a piece is therefore judged by the last byte of the piece before.
        const std::size_t offset = pending_.size() + static_cast<std::size_t>(q - (base + recordStart));
        if (offset == 0) {
            return true;
        }
        const auto before = static_cast<unsigned char>(q > base + recordStart ? q[-1] : pending_.back());
        return before == ',' || (first_ && offset == 3 && before == 0xBF);
    };
    while (p < end) {
        if (inQuotes_) {
            const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
            if (quote == nullptr) {
                return NotFound;
            }
            p = quote + 1;
            // The field counts as closed for now. Whether this quote is the first of a doubled
            // pair depends on the next byte, which may arrive only with the next piece, so the
            // question is kept in a member.
            inQuotes_ = false;
            afterQuote_ = true;
            continue;
        }
        if (afterQuote_) {
            // A quote right after the one that seemed to close the field is an escaped quote.
            afterQuote_ = false;
            if (*p == '"') {
                inQuotes_ = true;
                ++p;
                continue;
            }
        }
        // A line feed found earlier stays valid while it lies ahead of p. One that was passed over
        // inside a quoted field lies behind p and must be looked up anew.
        if (newline == nullptr || newline < p) {
            newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        }
        // Quotes beyond the line feed belong to the next record and must not change the state of
        // this one.
        const char* const stop = newline != nullptr ? newline : end;
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(stop - p)));
        if (quote != nullptr) {
            // A quote inside an unquoted field is left to the splitter to report.
            inQuotes_ = startsField(quote);
            p = quote + 1;
            continue;
        }
        return newline != nullptr ? static_cast<std::size_t>(newline - base) : NotFound;
    }
    return NotFound;
}

bool CsvParser::TooLong(std::string_view start) {
    // A file that is not text at all usually has no line ending for a long way: say what it is.
    if (const auto fault = FindTextFault(start)) {
        const TextPosition at = PositionOf(start, line_, fault->Offset);
        return Fail(at.Line, at.Column, fault->Reason);
    }
    std::string reason = "line longer than " + std::to_string(options_.MaxRecordBytes) +
                         " bytes: no row of prices is that long";
    // An unclosed quote takes in the line feeds after it as field content, so the record grows
    // until it meets the limit.
    if (inQuotes_) {
        reason += " (a quoted field is never closed?)";
    }
    return Fail(line_, 1, std::move(reason));
}

bool CsvParser::Feed(std::string_view piece, std::vector<BarRecord>& bars) {
    if (error_) {
        return false;
    }
    const std::size_t max = options_.MaxRecordBytes;
    std::size_t at = 0;
    if (!pending_.empty()) {
        // Finish the record begun in an earlier piece; only its own bytes are copied.
        const std::size_t room = max - pending_.size();   // pending_ is always shorter than max
        // The limit counts the line feed too: with a maximum of 10 bytes and 7 pending, it must be
        // among the next 3.
        const std::size_t end = FindRecordEnd(piece, 0, 0, std::min(piece.size(), room));
        if (end == NotFound) {
            if (pending_.size() + piece.size() >= max) {
                pending_.append(piece.substr(0, room));
                return TooLong(pending_);
            }
            pending_.append(piece);
            return true;
        }
        pending_.append(piece.substr(0, end));
        // pending_ has to be empty before the loop below runs, because FindRecordEnd counts its
        // bytes as part of the current record. The local string keeps the text alive for
        // ParseRecord.
        const std::string record = std::move(pending_);
        pending_.clear();
        if (!ParseRecord(record, false, bars)) {
            return false;
        }
        at = end + 1;
    }
    while (at < piece.size()) {
        const std::size_t limit = std::min(piece.size(), at + max);
        const std::size_t end = FindRecordEnd(piece, at, at, limit);
        if (end == NotFound) {
            // With a maximum of 10, a rest of 9 bytes is kept, since its line feed may still come,
            // and a rest of 10 fails. This also keeps pending_ shorter than max, so room above is
            // at least 1.
            if (piece.size() - at >= max) {
                return TooLong(piece.substr(at, max));
            }
            pending_.assign(piece.substr(at));
            return true;
        }
        if (!ParseRecord(piece.substr(at, end - at), false, bars)) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

bool CsvParser::Finish(std::vector<BarRecord>& bars) {
    if (error_) {
        return false;
    }
    if (!pending_.empty()) {
        // Only inQuotes_ matters here. If afterQuote_ is set, the last byte of the input was a
        // closing quote and the record is complete.
        if (inQuotes_) {
            if (const auto fault = FindTextFault(pending_)) {
                const TextPosition at = PositionOf(pending_, line_, fault->Offset);
                return Fail(at.Line, at.Column, fault->Reason);
            }
            const TextPosition at = PositionOf(pending_, line_, OpeningQuote(pending_));
            return Fail(at.Line, at.Column, "the input ends inside a quoted field: its closing quote is missing");
        }
        const std::string record = std::move(pending_);
        pending_.clear();
        if (!ParseRecord(record, true, bars)) {
            return false;
        }
    }
    // One bar is enough for success, even if other rows were skipped; the tests below only choose
    // the message for an input without bars.
    if (barCount_ > 0) {
        return true;
    }
    if (!columns_) {
        return Fail(1, 1, "empty input: expected a header row naming the columns, such as "
                          "Date,Open,High,Low,Close, and a row per bar");
    }
    if (!skipped_.empty()) {
        return Fail(line_, 1, std::string("no bars: every row was skipped for invalid prices (line") +
                                  (CountLines(skipped_) == 1 ? " " : "s ") + FormatLineRanges(skipped_) + ")");
    }
    return Fail(line_, 1, "no bars: the input has a header but no rows");
}

bool CsvParser::ParseRecord(std::string_view record, bool lastWithoutLineEnd, std::vector<BarRecord>& bars) {
    if (first_) {
        // Cleared by the first record even if it is blank, so the byte order marks are looked for
        // only at the very start.
        first_ = false;
        if (record.size() >= 2 && (record.substr(0, 2) == "\xFF\xFE" || record.substr(0, 2) == "\xFE\xFF")) {
            return Fail(1, 1, "the text is UTF-16: save it as UTF-8");
        }
        if (record.substr(0, 3) == "\xEF\xBB\xBF") {
            record.remove_prefix(3);
        }
    }
    if (!record.empty() && record.back() == '\r') {
        record.remove_suffix(1);
    }
    // line_ moves on before the fields are interpreted, while messages and the line lists need the
    // line on which this record starts.
    const std::size_t line = line_;
    if (TrimBlanks(record).empty()) {
        ++line_;
        return true;
    }
    const CsvSplit split = SplitCsvRecord(record, line, fields_);
    if (split.Error) {
        error_ = split.Error;
        return false;
    }
    line_ += 1 + split.LineBreaks;
    if (!columns_) {
        CsvHeaderParse header = ParseCsvHeader(fields_, line);
        if (header.Error) {
            error_ = std::move(header.Error);
            return false;
        }
        columns_ = std::move(header.Columns);
        layout_.HasTime = columns_->Time.has_value();
        layout_.TimeHeader = columns_->TimeHeader;
        return true;
    }
    return ParseBar(record, line, lastWithoutLineEnd, bars);
}

bool CsvParser::ParseBar(std::string_view record, std::size_t line, bool lastWithoutLineEnd,
                         std::vector<BarRecord>& bars) {
    const CsvColumns& columns = *columns_;
    if (fields_.size() != columns.FieldCount) {
        const std::string counts = "expected " + std::to_string(columns.FieldCount) +
                                   " fields as in the header, found " + std::to_string(fields_.size());
        if (lastWithoutLineEnd && fields_.size() < columns.FieldCount) {
            const TextPosition end = PositionOf(record, line, record.size());
            return Fail(end.Line, end.Column, "the input ends in the middle of a line (" + counts + ")");
        }
        if (fields_.size() > columns.FieldCount) {
            // Fields are indexed from 0, so the index FieldCount is the first surplus field, and
            // the error points there.
            const CsvField& extra = fields_[columns.FieldCount];
            return Fail(extra.Line, extra.Column, counts + " (a separator too many, or an unquoted comma?)");
        }
        const TextPosition end = PositionOf(record, line, record.size());
        return Fail(end.Line, end.Column, counts);
    }
    BarRecord bar;
    bool timeOfDay = false;
    if (columns.Time) {
        const CsvField& field = fields_[*columns.Time];
        const std::string_view text = TrimBlanks(FieldValue(field, scratch_));
        const char* const name = columns.TimeOfDay ? "date" : "time";
        if (text.empty()) {
            return Fail(field.Line, field.Column,
                        std::string("missing ") + name + " in column " + Quoted(layout_.TimeHeader));
        }
        const IsoTimeParse parse = ParseIsoTime(text);
        if (!parse.Time) {
            return Fail(field.Line, field.Column,
                        Quoted(text) + " is not a " + std::string(name) + ": " + std::string(parse.Problem));
        }
        bar.Time = parse.Time->Seconds;
        timeOfDay = parse.Time->HasTimeOfDay;
        if (columns.TimeOfDay) {
            if (timeOfDay) {
                return Fail(field.Line, field.Column,
                            Quoted(text) + " is not a bare date, but a Time column gives the time of day");
            }
            const CsvField& clockField = fields_[*columns.TimeOfDay];
            // This call gets the same scratch_ as the one for the date, so the date's text must
            // not be used after it.
            const std::string_view clockText = TrimBlanks(FieldValue(clockField, scratch_));
            const IsoTimeParse clock = ParseTimeOfDay(clockText);
            if (!clock.Time) {
                return Fail(clockField.Line, clockField.Column,
                            Quoted(clockText) + " is not a time of day: " + std::string(clock.Problem));
            }
            // The date gives midnight and the clock is added to it: 2024-03-01 with 09:30 is
            // 1709251200 + 34200 = 1709285400.
            bar.Time += clock.Time->Seconds;
            timeOfDay = true;
        }
    }

    // Same order as PriceNames and prices: one index selects the column, the target and the name
    // in the message.
    const std::size_t priceColumns[] = {columns.Open, columns.High, columns.Low, columns.Close};
    double* const prices[] = {&bar.Open, &bar.High, &bar.Low, &bar.Close};
    for (std::size_t i = 0; i < 4; ++i) {
        const CsvField& field = fields_[priceColumns[i]];
        const std::string_view text = TrimBlanks(FieldValue(field, scratch_));
        const PriceParse price = ParsePrice(text);
        if (price.Problem != nullptr) {
            // The row is dropped before its time is compared or stored, so it has no part in the
            // order check. Its time has already been parsed, though, and a bad time fails even
            // under SkipInvalid.
            if (options_.SkipInvalid) {
                NoteSkipped(line);
                return true;
            }
            std::string reason = std::string(PriceNames[i]) + ": ";
            reason += text.empty() ? std::string(price.Problem) : Quoted(text) + " is " + price.Problem;
            reason += " (--skip-invalid drops such rows)";
            return Fail(field.Line, field.Column, std::move(reason));
        }
        *prices[i] = price.Value;
    }

    if (columns.Time) {
        if (lastTime_) {
            const std::int64_t last = *lastTime_;
            // The second bar settles the direction for the whole input. With falling allowed,
            // times 100, 90, 80 pass, while 100, 90, 95 fail at the third bar.
            if (barCount_ == 1 && allowFalling_ && bar.Time < last) {
                falling_ = true;
            }
            // An equal time passes only in rising order and with RepeatUpdatesLast. Such a bar is
            // appended and counted like any other; replacing the earlier version is left to the
            // caller.
            const bool inOrder = falling_ ? bar.Time < last
                                          : bar.Time > last || (options_.RepeatUpdatesLast && bar.Time == last);
            if (!inOrder) {
                const CsvField& field = fields_[*columns.Time];
                const std::string now = TimeText(bar.Time, timeOfDay);
                const std::string before = TimeText(last, timeOfDay);
                std::string reason;
                if (bar.Time == last) {
                    reason = "time " + now + " repeats the time of line " + std::to_string(lastTimeLine_) +
                             ": every bar needs a time of its own";
                } else if (falling_) {
                    reason = "time out of order: " + now + " is later than " + before + " on line " +
                             std::to_string(lastTimeLine_) +
                             ", but the rows before run newest first; rows must be in one time order";
                } else {
                    reason = "time out of order: " + now + " is earlier than " + before + " on line " +
                             std::to_string(lastTimeLine_) + "; times must rise from row to row";
                }
                return Fail(field.Line, field.Column, std::move(reason));
            }
        } else {
            // The first bar decides how times are written back.
            layout_.HasTimeOfDay = timeOfDay;
        }
        lastTime_ = bar.Time;
        lastTimeLine_ = line;
    }
    // Tested before the append, so 2147483647 bars are accepted and the next one fails.
    if (barCount_ >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return Fail(line, 1, "too many bars: the host counts bars in 32 bits");
    }
    // A bar with low 9, high 10 and close 11 is listed here but still appended.
    if (bar.High < bar.Low || bar.Open < bar.Low || bar.Open > bar.High || bar.Close < bar.Low ||
        bar.Close > bar.High) {
        NoteLine(suspicious_, line);
    }
    bars.push_back(bar);
    ++barCount_;
    return true;
}
