// The CSV tokenizer: the one place where the framing rules of CSV text live. It splits text that
// arrives in pieces of any size into records and fields, each field with its line and column.
//
// Rules: a field is quoted when its first byte is a quote; inside, a doubled quote stands for one,
// and separators and line ends are text. Blanks may follow the closing quote; anything else there,
// and a quote inside an unquoted field, is an error. A record ends at LF, CRLF or a lone CR. A UTF-8
// byte order mark at the start is skipped. A NUL byte anywhere is an error: such input is no text.
//
// The tokenizer allocates nothing per field: fields are views into a buffer reused from record to
// record, which holds one record at most (never more than MaxRecordBytes).
//
// For a reader that splits a large text at line ends and tokenizes the pieces in parallel, a
// tokenizer may start at any line (FirstLine) and tells whether it ended between records
// (AtRecordStart): a piece that was cut inside a quoted field shows as a tokenizer that ends
// inside a field, or as an error, where the sequential reading does not.
#pragma once

#include "reader/CsvReason.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CsvTokenizerOptions {
    // The field separator; 0 to pick it from the first record, among comma, tab, semicolon and
    // pipe (the one found most often outside quotes; a comma when none is).
    char Delimiter = ',';
    // Lines that start with this text (one character, in UTF-8 one to four bytes) are skipped;
    // empty for none.
    std::string Comment;
    // Lines skipped as they are, before anything else is read (text above a header).
    std::size_t SkipLines = 0;
    // Longest record accepted, in bytes, its line end included.
    std::size_t MaxRecordBytes = std::size_t{1} << 20;
    // Line number of the first byte, for a tokenizer that starts inside a text.
    std::size_t FirstLine = 1;
    // The text starts at its beginning: a byte order mark may lead.
    bool AtTextStart = true;
};

struct CsvTokenField {
    std::string_view Text;   // without its quotes, doubled quotes undone
    std::size_t Line = 0;    // where the field starts (its opening quote, if quoted)
    std::size_t Column = 0;  // 1-based byte column
    bool Quoted = false;
};

struct CsvTokenError {
    std::size_t Line = 0;
    std::size_t Column = 0;
    CsvReasonCode Code = CsvReasonCode::NotText;
    std::string Reason;  // names no option
};

class CsvTokenizer {
public:
    explicit CsvTokenizer(const CsvTokenizerOptions& options = {});

    // The next piece of input. It must stay valid until Next returns NeedInput (or End or Error).
    void Push(std::string_view piece);
    // No input follows what was pushed.
    void Finish();

    enum class Status : std::uint8_t { Record, NeedInput, End, Error };
    // Reads on to the end of the next record. After Record, Fields() holds it until the next call.
    Status Next();

    std::span<const CsvTokenField> Fields() const { return fields_; }
    // Line of the record's first byte.
    std::size_t RecordLine() const { return recordLine_; }
    // The record ended with a line end (false only for a last record at the end of the input).
    bool RecordHasLineEnd() const { return recordHasLineEnd_; }
    const CsvTokenError& Error() const { return error_; }

    char Delimiter() const { return delimiter_; }
    // The separator was picked from the first record (Delimiter was 0).
    bool DelimiterDetected() const { return detected_; }
    // Line on which the next record would start.
    std::size_t Line() const { return line_; }
    // Lines of SkipLines still to skip.
    std::size_t SkipLinesLeft() const { return skipLeft_; }
    // Between records: everything pushed so far ended with a complete record (or skipped line).
    bool AtRecordStart() const;
    // Between records, the text that follows was read apart by another tokenizer (as a piece of
    // the text, from its line 1): lines lines of bytes bytes, ending with a line end. Reading goes on
    // after it, its lines and columns counted as if it had been pushed here.
    void SkipReadApart(std::size_t lines, std::uint64_t bytes);

private:
    enum class State : std::uint8_t {
        ByteOrderMark,  // the first bytes of the text, which may be a byte order mark
        SkipLine,       // a line skipped by SkipLines or a comment
        RecordStart,
        CommentStart,  // the first bytes of a comment of several bytes, held until they all match
        Sniff,         // the first record, read ahead to pick the separator
        FieldStart,
        Unquoted,
        Quoted,
        QuotedAfterCr,  // a CR inside quotes: an LF right after it is the same line end
        QuoteInQuoted,  // a quote inside a quoted field: it closes the field, or a second one follows
        AfterQuoted,    // blanks after the closing quote
        AfterCr,        // a CR ended a line: an LF right after it is the same line end
        Failed,
    };

    // Consumes bytes of [p, end), which start at absolute offset at_; returns where it stopped.
    // Sets recordReady_ when a record is complete.
    const char* Run(const char* p, const char* end);
    // One step of each state, from p: each returns where it stopped. room: the bytes a record may
    // still take.
    const char* ByteOrderMarkStep(const char* p);
    const char* RecordStartStep(const char* p, const char* end);
    const char* CommentStartStep(const char* p);
    void EndCommentStart();
    const char* SkipLineStep(const char* p, const char* end);
    const char* SniffStep(const char* p);
    const char* FieldStartStep(const char* p);
    const char* UnquotedStep(const char* p, const char* end, std::size_t room);
    const char* QuotedStep(const char* p, const char* end, std::size_t room);
    const char* QuotedAfterCrStep(const char* p);
    const char* AfterQuoteStep(const char* p);
    const char* AfterCrStep(const char* p);
    const char* ReadPlainRecord(const char* begin, const char* end);
    void BuildTable();
    void BeginRecord();
    void BeginField(bool quoted);
    void EndField();
    void EndRecord(bool hasLineEnd);
    // The field ends at the separator, or field and record at the line end, at the byte given;
    // returns the byte after it.
    const char* CloseField(const char* separator);
    const char* CloseRecord(const char* lineEnd);
    void LineEnd(std::uint64_t next);  // a line ends; the next line starts at absolute offset next
    bool Fail(std::uint64_t offset, CsvReasonCode code, std::string reason);
    bool FailAt(std::size_t line, std::size_t column, CsvReasonCode code, std::string reason);
    void PickDelimiter();
    void Replay(std::string bytes);  // after Run returns: held bytes are read again
    void StartReplay();
    // Next's steps: a plain record read straight from the piece (false when there is none to read
    // so), the machine run over text from at, and the end of the input, which ends whatever was
    // still open.
    bool NextPlainRecord();
    void RunOver(std::string_view text, std::size_t& at);
    void EndStep();
    bool InRecord() const;

    struct Mark {
        std::size_t Begin = 0;
        std::size_t Line = 0;
        std::size_t Column = 0;
        std::size_t End = 0;
        bool Quoted = false;
    };

    CsvTokenizerOptions options_;
    char delimiter_ = ',';
    bool detected_ = false;
    // Per byte: bit 0 ends a run of unquoted text, bit 1 a run of quoted text.
    std::uint8_t table_[256] = {};

    State state_ = State::RecordStart;
    std::uint64_t at_ = 0;  // absolute offset of the next byte to consume
    std::size_t line_ = 1;
    std::uint64_t lineStart_ = 0;  // absolute offset of the current line's first byte
    std::size_t skipLeft_ = 0;
    char commentLead_ = 0;     // the comment's first byte; 0 for none
    bool notComment_ = false;  // the line that starts here began as the comment but is none

    std::uint64_t recordStart_ = 0;
    std::size_t recordLine_ = 0;
    bool recordHasLineEnd_ = true;
    bool recordReady_ = false;
    void Append(const char* from, std::size_t size) {
        if (textSize_ + size > text_.size()) {
            text_.resize(std::max(text_.size() * 2, textSize_ + size));
        }
        std::copy(from, from + size, text_.begin() + static_cast<std::ptrdiff_t>(textSize_));
        textSize_ += size;
    }

    std::vector<char> text_;  // the fields of the record being read, textSize_ bytes of it
    std::size_t textSize_ = 0;
    std::vector<Mark> marks_;
    std::vector<CsvTokenField> fields_;

    std::string held_;  // bytes read ahead (byte order mark, first record), to replay
    bool sniffQuoted_ = false;
    std::string toReplay_;
    std::string replay_;
    std::size_t replayAt_ = 0;

    std::string_view piece_;
    std::size_t pieceAt_ = 0;
    bool finished_ = false;
    bool ended_ = false;
    CsvTokenError error_;
};
