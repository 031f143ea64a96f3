/*
 * Cuts CSV bytes that arrive in pieces into records, one per call of Next, with a state machine
 * that can stop between two bytes and go on in the next piece. Next first tries to read a plain
 * line straight from the piece; failing that, Run takes steps until a record is ready, an error is
 * met or held bytes must be read again. Bytes held to learn what they are go back through a replay
 * buffer, which is read before the piece. Throughout, at_, line_ and lineStart_ follow the input,
 * so that fields and errors carry their place.
 */
#include "reader/CsvTokenizer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Bits of table_, which has an entry per byte value: the byte stops the scan of an unquoted field,
// or that of a quoted one. One lookup then replaces several comparisons in the inner loops.
constexpr std::uint8_t EndsUnquoted = 1;
constexpr std::uint8_t EndsQuoted = 2;

const char* const NulReason = "NUL byte: this is not a text file (binary data, or UTF-16 text)";

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

CsvTokenizer::CsvTokenizer(const CsvTokenizerOptions& options) : options_(options) {
    // A limit below a few bytes would refuse every line; it is a guard, not a format rule.
    options_.MaxRecordBytes = std::max<std::size_t>(options_.MaxRecordBytes, 2);
    delimiter_ = options_.Delimiter;
    line_ = options_.FirstLine;
    skipLeft_ = options_.SkipLines;
    commentLead_ = options_.Comment.empty() ? 0 : options_.Comment[0];
    state_ = options_.AtTextStart ? State::ByteOrderMark : State::RecordStart;
    BuildTable();
}

void CsvTokenizer::BuildTable() {
    std::fill(std::begin(table_), std::end(table_), std::uint8_t{0});
    // Line ends stop the quoted scan too, though they are content there, because lines must be
    // counted. The delimiter stops the unquoted scan alone: inside quotes it is plain text.
    for (const char c : {'"', '\r', '\n', '\0'}) {
        table_[static_cast<unsigned char>(c)] = EndsUnquoted | EndsQuoted;
    }
    if (delimiter_ != 0) {
        table_[static_cast<unsigned char>(delimiter_)] |= EndsUnquoted;
    }
}

// Whatever was left of the piece before is dropped, so a new one may be pushed only once Next has
// returned NeedInput.
void CsvTokenizer::Push(std::string_view piece) {
    piece_ = piece;
    pieceAt_ = 0;
}

void CsvTokenizer::Finish() { finished_ = true; }

// The states in which recordStart_ belongs to the record being read, so that Run can measure its
// length. In the others no record is open and recordStart_ is that of an earlier one.
bool CsvTokenizer::InRecord() const {
    switch (state_) {
    case State::FieldStart:
    case State::Unquoted:
    case State::Quoted:
    case State::QuotedAfterCr:
    case State::QuoteInQuoted:
    case State::AfterQuoted: return true;
    default: return false;
    }
}

// AfterCr counts as a start: the record is closed, and at most the line feed of its line end is
// still to come. Bytes waiting to be replayed do not count as read.
bool CsvTokenizer::AtRecordStart() const {
    return (state_ == State::RecordStart || state_ == State::AfterCr) && replayAt_ >= replay_.size();
}

// Moves the position over text read elsewhere. That text must end with a line end, because the
// next byte is taken as column 1 of its line.
void CsvTokenizer::SkipReadApart(std::size_t lines, std::uint64_t bytes) {
    at_ += bytes;
    line_ += lines;
    lineStart_ = at_;
}

bool CsvTokenizer::FailAt(std::size_t line, std::size_t column, CsvReasonCode code, std::string reason) {
    error_ = CsvTokenError{line, column, code, std::move(reason)};
    state_ = State::Failed;
    return false;
}

// Columns are 1-based and count bytes, not characters: an offset equal to lineStart_ is column 1.
bool CsvTokenizer::Fail(std::uint64_t offset, CsvReasonCode code, std::string reason) {
    return FailAt(line_, static_cast<std::size_t>(offset - lineStart_ + 1), code, std::move(reason));
}

void CsvTokenizer::LineEnd(std::uint64_t next) {
    ++line_;
    lineStart_ = next;
}

void CsvTokenizer::BeginRecord() {
    textSize_ = 0;
    marks_.clear();
    recordStart_ = at_;
    recordLine_ = line_;
}

// Call it with at_ on the field's first byte, the opening quote included, for the column to be
// right. A mark holds offsets into text_, not pointers, so it stays good if text_ moves while the
// record grows.
void CsvTokenizer::BeginField(bool quoted) {
    marks_.push_back(
        Mark{textSize_, line_, static_cast<std::size_t>(at_ - lineStart_ + 1), textSize_, quoted});
}

void CsvTokenizer::EndField() { marks_.back().End = textSize_; }

const char* CsvTokenizer::CloseField(const char* separator) {
    EndField();
    ++at_;
    state_ = State::FieldStart;
    return separator + 1;
}

// A carriage return closes the record at once, without waiting to see whether a line feed follows,
// which may be in a piece that has not arrived. AfterCrStep then passes over the line feed.
const char* CsvTokenizer::CloseRecord(const char* lineEnd) {
    EndField();
    EndRecord(true);
    ++at_;
    LineEnd(at_);
    state_ = *lineEnd == '\r' ? State::AfterCr : State::RecordStart;
    return lineEnd + 1;
}

void CsvTokenizer::EndRecord(bool hasLineEnd) {
    fields_.resize(marks_.size());
    const char* const text = text_.data();
    CsvTokenField* field = fields_.data();
    for (const Mark& mark : marks_) {
        *field++ = CsvTokenField{std::string_view(text + mark.Begin, mark.End - mark.Begin), mark.Line,
                                 mark.Column, mark.Quoted};
    }
    recordHasLineEnd_ = hasLineEnd;
    recordReady_ = true;
}

// Counts each candidate outside quotes; a doubled quote flips the flag twice and changes nothing.
// The header "a,b";c;d has no comma and two semicolons, so the semicolon wins. In a tie the
// earlier candidate is taken, and without any candidate the comma.
void CsvTokenizer::PickDelimiter() {
    static constexpr std::array<char, 4> candidates = {',', '\t', ';', '|'};
    std::array<std::size_t, 4> counts{};
    bool quoted = false;
    for (const char c : held_) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                counts[i] += c == candidates[i] ? 1 : 0;
            }
        }
    }
    const auto most =
        static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    delimiter_ = counts[most] > 0 ? candidates[most] : ',';
    detected_ = true;
    BuildTable();
}

// The bytes wait in toReplay_ instead of going into replay_ at once, because Run may be reading
// replay_ itself at this moment. Held bytes have not moved at_, so reading them again counts them
// once.
void CsvTokenizer::Replay(std::string bytes) { toReplay_ = std::move(bytes); }

void CsvTokenizer::StartReplay() {
    // Held bytes go before whatever of an earlier replay is left.
    toReplay_.append(replay_, std::min(replayAt_, replay_.size()));
    replay_ = std::exchange(toReplay_, {});
    replayAt_ = 0;
}

const char* CsvTokenizer::ReadPlainRecord(const char* const begin, const char* const end) {
    // A record of unquoted fields whose line ends within [begin, end), read straight from the input
    // in one pass over its bytes. Anything else (a quote, a NUL, a long line, the end of the piece)
    // is left to the state machine, which starts over at begin.
    constexpr std::size_t window = 512;
    // The window bounds what is read twice when a long line falls back to the state machine.
    const auto size = std::min({options_.MaxRecordBytes - 1, window, static_cast<std::size_t>(end - begin)});
    const std::size_t column = static_cast<std::size_t>(at_ - lineStart_ + 1);
    const auto add = [&](const char* field, const char* fieldEnd) {
        fields_.push_back(CsvTokenField{std::string_view(field, static_cast<std::size_t>(fieldEnd - field)),
                                        line_, column + static_cast<std::size_t>(field - begin), false});
    };
    fields_.clear();
    const char* field = begin;
    for (const char* p = begin; p < begin + size; ++p) {
        if ((table_[static_cast<unsigned char>(*p)] & EndsUnquoted) == 0) {
            continue;
        }
        // The delimiter must be settled before this is called: while it is 0, a NUL byte would
        // pass for a separator here.
        if (*p == delimiter_) {
            add(field, p);
            field = p + 1;
            continue;
        }
        if (*p != '\n' && *p != '\r') {
            return nullptr;  // a quote or a NUL
        }
        add(field, p);
        // Position and state change only now that the line end is found, so a return of nullptr
        // leaves the tokenizer at begin. Fields added by a failed try are replaced by the next try
        // or by EndRecord.
        const char* const after = p + 1;
        at_ += static_cast<std::uint64_t>(after - begin);
        LineEnd(at_);
        state_ = *p == '\r' ? State::AfterCr : State::RecordStart;
        recordHasLineEnd_ = true;
        recordReady_ = true;
        return after;
    }
    return nullptr;
}

const char* CsvTokenizer::Run(const char* p, const char* const end) {
    const std::size_t max = options_.MaxRecordBytes;
    // A step stops at the end of a record, at an error, or where held bytes are to be read again.
    while (p < end && !recordReady_ && state_ != State::Failed && toReplay_.empty()) {
        // Content of a record stops one byte short of the limit: the last byte is its line end.
        std::size_t room = 0;
        // With a limit of 10 and a record starting at offset 0, last is 9: nine bytes of content
        // fit, and at offset 9 only a line end is accepted. Within quotes a line end is content,
        // so there it is refused as well. The steps that read a single byte need no room of their
        // own, since this check runs before each of them.
        if (InRecord()) {
            const std::uint64_t last = recordStart_ + max - 1;
            room = at_ < last ? static_cast<std::size_t>(last - at_) : 0;
            const bool quoted = state_ == State::Quoted || state_ == State::QuotedAfterCr;
            if (room == 0 && !(IsLineEnd(*p) && !quoted)) {
                std::string reason =
                    "line longer than " + std::to_string(max) + " bytes: no row of prices is that long";
                if (quoted) {
                    reason += " (a quoted field is never closed?)";
                }
                // Reported where the record starts, not where the limit was met: a quoted field
                // left open may have run on over many lines by then.
                FailAt(recordLine_, 1, CsvReasonCode::LineTooLong, std::move(reason));
                return p;
            }
        }
        switch (state_) {
        case State::ByteOrderMark: p = ByteOrderMarkStep(p); break;
        case State::RecordStart: p = RecordStartStep(p, end); break;
        case State::CommentStart: p = CommentStartStep(p); break;
        case State::SkipLine: p = SkipLineStep(p, end); break;
        case State::Sniff: p = SniffStep(p); break;
        case State::FieldStart: p = FieldStartStep(p); break;
        case State::Unquoted: p = UnquotedStep(p, end, room); break;
        case State::Quoted: p = QuotedStep(p, end, room); break;
        case State::QuotedAfterCr: p = QuotedAfterCrStep(p); break;
        case State::QuoteInQuoted:
        case State::AfterQuoted: p = AfterQuoteStep(p); break;
        case State::AfterCr: p = AfterCrStep(p); break;
        case State::Failed: return p;
        }
    }
    return p;
}

// Compares byte by byte, with held_ as the part matched so far, since a piece may end inside the
// mark. A full mark moves at_ by three bytes and lineStart_ with it, so the first field is still
// at column 1. A partial one is replayed as text.
const char* CsvTokenizer::ByteOrderMarkStep(const char* p) {
    static constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (*p == mark[held_.size()]) {
        held_ += *p;
        if (held_.size() == mark.size()) {
            held_.clear();
            at_ += mark.size();
            lineStart_ = at_;
            state_ = State::RecordStart;
        }
        return p + 1;
    }
    state_ = State::RecordStart;
    if (!held_.empty()) {
        Replay(std::exchange(held_, {}));
    }
    return p;
}

const char* CsvTokenizer::RecordStartStep(const char* p, const char* end) {
    // notComment_ holds for one line start: it is set when a line turned out to begin like the
    // comment without being one. Without it, the replayed first byte would lead back to
    // CommentStart again and again.
    const bool comment = commentLead_ != 0 && *p == commentLead_ && !notComment_;
    notComment_ = false;
    // Lines to skip come before everything else, so a comment line among them uses up one of the
    // count. Both kinds are passed over as raw lines, in which quotes mean nothing.
    if (skipLeft_ > 0 || (comment && options_.Comment.size() == 1)) {
        state_ = State::SkipLine;
        return p;
    }
    if (comment) {
        held_.clear();
        state_ = State::CommentStart;
        return p;
    }
    // The first line that is neither skipped nor a comment decides the delimiter. It is held, then
    // read again from its start as a record.
    if (delimiter_ == 0) {
        held_.clear();
        sniffQuoted_ = false;
        state_ = State::Sniff;
        return p;
    }
    BeginRecord();
    if (const char* const after = ReadPlainRecord(p, end)) {
        return after;
    }
    state_ = State::FieldStart;
    return p;
}

const char* CsvTokenizer::CommentStartStep(const char* p) {
    // The bytes of a comment of several bytes (a character outside ASCII), held until they all match.
    const std::string& comment = options_.Comment;
    if (*p == comment[held_.size()]) {
        held_ += *p;
        if (held_.size() == comment.size()) {
            held_.clear();
            at_ += comment.size();
            state_ = State::SkipLine;
        }
        return p + 1;
    }
    EndCommentStart();
    return p;
}

void CsvTokenizer::EndCommentStart() {
    // Not the comment after all: the line is read as it is, from its first byte.
    state_ = State::RecordStart;
    notComment_ = true;
    Replay(std::exchange(held_, {}));
}

const char* CsvTokenizer::SkipLineStep(const char* p, const char* end) {
    const char* q = p;
    while (q < end && !IsLineEnd(*q)) {
        ++q;
    }
    at_ += static_cast<std::uint64_t>(q - p);
    if (q == end) {
        return q;
    }
    ++at_;
    LineEnd(at_);
    // A comment line met after the lines to skip finds the count at 0, which must not wrap round.
    skipLeft_ -= skipLeft_ > 0 ? 1 : 0;
    state_ = *q == '\r' ? State::AfterCr : State::RecordStart;
    return q + 1;
}

const char* CsvTokenizer::SniffStep(const char* p) {
    const char c = *p;
    // A line end inside quotes belongs to a header name, so the line goes on. The closing line end
    // is not held but left in the input, to be read after the replayed bytes.
    const bool lineEnd = !sniffQuoted_ && IsLineEnd(c);
    if (!lineEnd) {
        sniffQuoted_ = sniffQuoted_ != (c == '"');
        held_ += c;
        ++p;
    }
    // At the length limit the choice is made from what is held, which bounds the memory used.
    if (lineEnd || held_.size() >= options_.MaxRecordBytes) {
        PickDelimiter();
        state_ = State::RecordStart;
        Replay(std::exchange(held_, {}));
    }
    return p;
}

const char* CsvTokenizer::FieldStartStep(const char* p) {
    const char c = *p;
    // The field is opened before its first byte is judged, so empty fields count: a,,b has three,
    // a line ending in a separator has an empty last one, and a blank line is a record with one
    // empty field.
    BeginField(c == '"');
    if (c == '"') {
        ++at_;
        state_ = State::Quoted;
        return p + 1;
    }
    if (c == delimiter_) {
        return CloseField(p);
    }
    if (IsLineEnd(c)) {
        return CloseRecord(p);
    }
    state_ = State::Unquoted;
    return p;
}

const char* CsvTokenizer::UnquotedStep(const char* p, const char* end, std::size_t room) {
    const char* const limit = p + std::min(room, static_cast<std::size_t>(end - p));
    const char* q = p;
    // Field after unquoted field in one loop: the common row of plain numbers.
    while (true) {
        while (q < limit && (table_[static_cast<unsigned char>(*q)] & EndsUnquoted) == 0) {
            ++q;
        }
        // The loop goes on only when the next field's first byte is at hand and plain. In 1,2,,3
        // it runs through 1 and 2 and stops at the separator after 2; an empty or quoted field, or
        // one starting in the next piece, needs FieldStartStep.
        if (q == limit || *q != delimiter_ || q + 1 == limit ||
            (table_[static_cast<unsigned char>(q[1])] & EndsUnquoted) != 0) {
            break;
        }
        Append(p, static_cast<std::size_t>(q - p));
        EndField();
        ++q;
        // at_ must be past the separator before BeginField, which takes the new field's column
        // from it.
        at_ += static_cast<std::uint64_t>(q - p);
        p = q;
        BeginField(false);
    }
    Append(p, static_cast<std::size_t>(q - p));
    at_ += static_cast<std::uint64_t>(q - p);
    p = q;
    if (p == end || (p == limit && !IsLineEnd(*p))) {
        return p;  // more input, or the length check in Run
    }
    const char s = *p;
    if (s == delimiter_) {
        return CloseField(p);
    }
    if (IsLineEnd(s)) {
        return CloseRecord(p);
    }
    if (s == '"') {
        Fail(at_, CsvReasonCode::QuoteMisplaced,
             "quote inside an unquoted field (quote the whole field and double the quote)");
    } else {
        Fail(at_, CsvReasonCode::NotText, NulReason);
    }
    return p;
}

const char* CsvTokenizer::QuotedStep(const char* p, const char* end, std::size_t room) {
    const char* const limit = p + std::min(room, static_cast<std::size_t>(end - p));
    const char* q = p;
    while (q < limit && (table_[static_cast<unsigned char>(*q)] & EndsQuoted) == 0) {
        ++q;
    }
    Append(p, static_cast<std::size_t>(q - p));
    at_ += static_cast<std::uint64_t>(q - p);
    if (q == limit) {
        return q;
    }
    const char s = *q;
    if (s == '\0') {
        Fail(at_, CsvReasonCode::NotText, NulReason);
        return q;
    }
    if (s == '"') {
        state_ = State::QuoteInQuoted;
    } else {
        // The line end stays in the field's text as written, yet counts as a line of the input.
        // at_ still points at it, so the next line starts at at_ + 1.
        Append(&s, 1);
        LineEnd(at_ + 1);
        state_ = s == '\r' ? State::QuotedAfterCr : State::Quoted;
    }
    ++at_;
    return q + 1;
}

const char* CsvTokenizer::QuotedAfterCrStep(const char* p) {
    state_ = State::Quoted;
    if (*p != '\n') {
        return p;
    }
    // The second half of a CR LF pair inside quotes: kept as content, but the line was counted at
    // the carriage return, so just its start moves.
    Append(p, 1);
    ++at_;
    lineStart_ = at_;
    return p + 1;
}

const char* CsvTokenizer::AfterQuoteStep(const char* p) {
    const char c = *p;
    // The first quote of a pair was not stored, so storing the second gives one: "a""b" reads as
    // a"b. After a blank the state is AfterQuoted, and a quote there is an error instead.
    if (c == '"' && state_ == State::QuoteInQuoted) {
        Append(&c, 1);
        ++at_;
        state_ = State::Quoted;
        return p + 1;
    }
    // Tested before the blanks, because a tab may be the delimiter: then it ends the field and is
    // not passed over as padding.
    if (c == delimiter_) {
        return CloseField(p);
    }
    if (c == ' ' || c == '\t') {
        ++at_;
        state_ = State::AfterQuoted;
        return p + 1;
    }
    if (IsLineEnd(c)) {
        return CloseRecord(p);
    }
    if (c == '\0') {
        Fail(at_, CsvReasonCode::NotText, NulReason);
    } else {
        Fail(at_, CsvReasonCode::QuoteMisplaced,
             "unexpected text after the closing quote of the field opened at column " +
                 std::to_string(marks_.back().Column) + " (a quote inside a quoted field is written twice)");
    }
    return p;
}

const char* CsvTokenizer::AfterCrStep(const char* p) {
    state_ = State::RecordStart;
    if (*p != '\n') {
        return p;
    }
    // The line was counted at the carriage return; counting again here would number CR LF lines
    // twice.
    ++at_;
    lineStart_ = at_;
    return p + 1;
}

bool CsvTokenizer::NextPlainRecord() {
    // The common case: a plain record at the start of what is left of the piece.
    if (state_ != State::RecordStart || skipLeft_ != 0 || delimiter_ == 0 || replayAt_ < replay_.size() ||
        pieceAt_ >= piece_.size() || (commentLead_ != 0 && piece_[pieceAt_] == commentLead_)) {
        return false;
    }
    const char* const begin = piece_.data() + pieceAt_;
    BeginRecord();
    const char* const after = ReadPlainRecord(begin, piece_.data() + piece_.size());
    if (after == nullptr) {
        return false;
    }
    pieceAt_ += static_cast<std::size_t>(after - begin);
    return true;
}

void CsvTokenizer::RunOver(std::string_view text, std::size_t& at) {
    const char* const begin = text.data() + at;
    // at must be brought up to date before StartReplay: when text is replay_, at is replayAt_,
    // which tells what part of it is still unread.
    at += static_cast<std::size_t>(Run(begin, text.data() + text.size()) - begin);
    if (!toReplay_.empty()) {
        StartReplay();
    }
}

// Settles what the end of the input means for the present state. Where held bytes are given back,
// it returns without setting ended_, so that Next reads them and comes here again: a last line
// without a line end still becomes a record.
void CsvTokenizer::EndStep() {
    switch (state_) {
    case State::ByteOrderMark:
    case State::Sniff:
        // Bytes held to decide what they are: read as they are.
        if (state_ == State::Sniff) {
            PickDelimiter();
        }
        state_ = State::RecordStart;
        Replay(std::exchange(held_, {}));
        StartReplay();
        return;
    case State::CommentStart:
        EndCommentStart();
        StartReplay();
        return;
    case State::Quoted:
    case State::QuotedAfterCr:
        // Points at the opening quote of the field, the last one marked, rather than at the end of
        // the input.
        FailAt(marks_.back().Line, marks_.back().Column, CsvReasonCode::QuoteUnclosed,
               "the input ends inside a quoted field: its closing quote is missing");
        return;
    case State::FieldStart:
        // A separator was the last byte: an empty field ends the record.
        BeginField(false);
        EndField();
        EndRecord(false);
        break;
    case State::Unquoted:
    case State::QuoteInQuoted:
    case State::AfterQuoted:
        EndField();
        EndRecord(false);
        break;
    default: break;
    }
    // state_ may still stand inside the last record, so it is ended_ that keeps Next from giving
    // that record twice.
    ended_ = true;
}

// Starts by giving up the record before, whose fields are overwritten from here on. An error is
// final, as no step leaves Failed. NeedInput is returned only when both the replayed bytes and the
// piece are used up, and End once EndStep has nothing more to give.
CsvTokenizer::Status CsvTokenizer::Next() {
    recordReady_ = false;
    if (NextPlainRecord()) {
        return Status::Record;
    }
    while (true) {
        if (state_ == State::Failed) {
            return Status::Error;
        }
        if (recordReady_) {
            return Status::Record;
        }
        // Replayed bytes precede the rest of the piece in the input, so they must be used up
        // first.
        if (replayAt_ < replay_.size()) {
            RunOver(replay_, replayAt_);
        } else if (pieceAt_ < piece_.size()) {
            RunOver(piece_, pieceAt_);
        } else if (!finished_) {
            return Status::NeedInput;
        } else if (ended_) {
            return Status::End;
        } else {
            EndStep();
        }
    }
}
