/*
 * Turns CSV text, plain or gzip and cut into pieces at any byte, into price bars appended to the
 * caller's vector. Feed passes bytes through decompression and a check of the text to the
 * tokenizer, whose records Decode reads as header, bar, footer or blank. Finish must follow the
 * last piece, since it releases held bytes, settles waiting dates and reports missing input. The
 * first error is kept and stops the reading. Bars whose day and month are still unclear are
 * delivered at once and corrected in place later. Parts of a plain text can be decoded by separate
 * decoders and joined in order.
 */
#include "reader/BarDecoder.h"

#include "reader/FieldText.h"
#include "reader/HeaderHints.h"
#include "reader/SuspiciousBars.h"

#include <text/Calendar.h>

#include <algorithm>
#include <limits>

namespace {

// Starting point for the tokenizers made here. A header given apart and a piece from the middle of
// the text set SkipLines back to 0, or their own lines would be skipped.
CsvTokenizerOptions TokenizerOptions(const CsvReadOptions& options) {
    CsvTokenizerOptions tokenizer;
    tokenizer.Delimiter = options.Delimiter;
    tokenizer.Comment = options.Comment;
    tokenizer.SkipLines = options.SkipLines;
    tokenizer.MaxRecordBytes = options.MaxRecordBytes;
    return tokenizer;
}

const char* const PriceNames[] = {"Open", "High", "Low", "Close"};

// A separator as --delimiter takes it.
// Two times, one of a two-digit year, in two centuries: out of order, they show the rule for such years.
bool AcrossTheCentury(std::int64_t a, const TimeStyle& aStyle, std::int64_t b, const TimeStyle& bStyle) {
    const auto year = [](std::int64_t local) {
        return text::CivilFromDays(text::SplitDays(local).Days).Year;
    };
    // True for a 70 read as 1970 next to a 01 read as 2001, as the two lie on either side of 2000.
    // CheckOrder then adds the rule for short years to its message.
    return (aStyle.ShortYear || bStyle.ShortYear) && aStyle.Form == TimeStyle::Kind::Date &&
           bStyle.Form == TimeStyle::Kind::Date && (year(a) < 2000) != (year(b) < 2000);
}

std::string DelimiterValue(char c) { return c == '\t' ? std::string("tab") : std::string(1, c); }

// Bytes from 0x80 up count as letters, so a title that starts with an accented letter in UTF-8 is
// not taken for a line with a comment mark. The cast is needed because char may be signed.
bool IsAlphaNumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A record of bare separators such as ",,," is blank, but a quoted field makes it a row even when
// the quotes are empty. Decode passes blank records over before it looks for a header or counts
// fields.
bool IsBlank(std::span<const CsvTokenField> fields) {
    for (const CsvTokenField& field : fields) {
        if (field.Quoted || !TrimBlanks(field.Text).empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

BarDecoder::BarDecoder(const CsvReadOptions& options, bool allowFalling)
    : options_(options), allowFalling_(allowFalling), timeRules_(options.Times),
      tokenizer_(TokenizerOptions(options)) {
    prices_.Decimal = options.DecimalComma ? ',' : '.';
    prices_.Thousands = options.Thousands;
    // A header given by option is read during construction. If it is unusable, error_ is already
    // set and the first Feed returns false.
    if (options.Header) {
        ReadGivenHeader(*options.Header);
    }
}

// Returns false so that a caller can record the error and give up in one statement. Functions that
// return a Row ignore that value and return Row::Failed themselves.
bool BarDecoder::Fail(std::size_t line, std::size_t column, CsvReason reason) {
    error_ = CsvError{line, column, std::move(reason)};
    return false;
}

// An error about a used field: at the byte that is not UTF-8 when there is one, else at the field.
bool BarDecoder::FailField(const CsvTokenField& field, CsvReason reason) {
    if (const auto fault = FindUtf8Fault(field.Text)) {
        CsvReason notUtf8 = CsvReason(CsvReasonCode::NotUtf8).Say(fault->Reason);
        const std::string_view before = field.Text.substr(0, fault->Offset);
        // With a line break before the bad byte, the field's column plus the offset would not be a
        // column of any one line, so the error goes to the start of the field instead.
        if (before.find_first_of("\r\n") == std::string_view::npos) {
            // The opening quote is not part of Text, hence the extra 1: a quoted field at column 5
            // with the bad byte at offset 3 is reported at column 9.
            return Fail(field.Line, field.Column + (field.Quoted ? 1 : 0) + fault->Offset,
                        std::move(notUtf8));
        }
        return Fail(field.Line, field.Column, std::move(notUtf8));
    }
    return Fail(field.Line, field.Column, std::move(reason));
}

namespace {

// Expects lines in rising order and joins neighbours: 4, 5, 5 and 7 become 4-5 and 7. A line at or
// before the end of the last range is taken as noted already.
void NoteLine(std::vector<CsvLineRange>& lines, std::size_t line) {
    if (!lines.empty() && lines.back().Last >= line) {
        return;
    }
    if (!lines.empty() && lines.back().Last + 1 == line) {
        lines.back().Last = line;
    } else {
        lines.push_back({line, line});
    }
}

}  // namespace

void BarDecoder::ReadGivenHeader(const std::string& header) {
    // A header given apart is read as a line 0 before the text, whose first line stays line 1; its
    // separator is that of the text.
    CsvTokenizerOptions options = TokenizerOptions(options_);
    options.SkipLines = 0;
    options.Comment.clear();
    options.FirstLine = 0;
    CsvTokenizer tokenizer(options);
    tokenizer.Push(header);
    tokenizer.Finish();
    if (tokenizer.Next() != CsvTokenizer::Status::Record) {
        const CsvTokenError& error = tokenizer.Error();
        CsvReason reason(CsvReasonCode::HeaderGivenUnread);
        // No record and no reason either means that the header held nothing to read.
        if (error.Reason.empty()) {
            reason.Say("the header given (").Name(ReadingOption::Header).Say(") is empty");
        } else {
            reason.Say("in the header given (").Name(ReadingOption::Header).Say("): " + error.Reason);
        }
        Fail(0, error.Column == 0 ? 1 : error.Column, std::move(reason));
        return;
    }
    // The text gets a fresh tokenizer with the header's separator fixed, so that none is picked
    // from its first row of prices. This must happen before any text is pushed, as the old
    // tokenizer is thrown away. SkipLines and Comment still apply to the text.
    CsvTokenizerOptions text = TokenizerOptions(options_);
    text.Delimiter = tokenizer.Delimiter();
    tokenizer_ = CsvTokenizer(text);
    // Passing the header's own tokenizer lets the layout record whether the separator was detected
    // in the header, which the text's tokenizer can no longer tell.
    ReadHeader(tokenizer.Fields(), 0, tokenizer);
}

bool BarDecoder::Feed(std::string_view piece, std::vector<BarRecord>& vector) {
    BarSink bars(vector);
    // After an error nothing more is read, so the position and reason reported stay those of the
    // first failure.
    if (error_) {
        return false;
    }
    if (kind_ == InputKind::Undecided) {
        // The first bytes are held only while they cannot tell yet; a piece that tells goes on as it is.
        const bool held = !head_.empty();
        if (held) {
            head_.append(piece);
        }
        // Looks at all bytes received so far, because the marks of a gzip file can be split
        // between pieces.
        kind_ = SniffCompression(held ? std::string_view(head_) : piece, false).Kind;
        if (kind_ == InputKind::Undecided) {
            head_.assign(held ? std::string_view(head_) : piece);
            return true;
        }
        if (kind_ == InputKind::Gzip) {
            gzip_ = std::make_unique<GzipInflater>();
        }
        if (!held) {
            return Route(piece, bars);
        }
        const std::string head = std::move(head_);
        head_.clear();
        return Route(head, bars);
    }
    return Route(piece, bars);
}

// Plain bytes go straight on; compressed ones are inflated, and the text is decoded as it comes
// out. TextIn's result goes back to the inflater as the callback's own.
bool BarDecoder::Route(std::string_view bytes, BarSink& bars) {
    if (!gzip_) {
        return TextIn(bytes, false, bars);
    }
    // A false result has two causes. When the callback refused the text, error_ already says why
    // and must stay; otherwise the compressed data are damaged, and the error is placed at the
    // line the tokenizer had reached.
    if (!gzip_->Inflate(bytes, [&](std::string_view text) { return TextIn(text, false, bars); })) {
        // The text before the damage has been read, however the input was cut: the line it reached.
        return error_ ? false
                      : Fail(tokenizer_.Line(), 1, CsvReason(CsvReasonCode::GzipDamaged).Say(gzip_->Error()));
    }
    return true;
}

// Decides once whether the text, after any decompression, can be read at all. Until SniffText can
// tell, the text is held in textHead_ and joined with what follows; complete says that nothing
// follows, as when Finish calls with an empty text.
bool BarDecoder::TextIn(std::string_view text, bool complete, BarSink& bars) {
    if (textKind_ != InputKind::Undecided) {
        return PushText(text, bars);
    }
    const bool held = !textHead_.empty();
    if (held) {
        textHead_.append(text);
    }
    const InputSniff sniff = SniffText(held ? std::string_view(textHead_) : text, complete);
    textKind_ = sniff.Kind;
    if (textKind_ == InputKind::Undecided) {
        textHead_.assign(held ? std::string_view(textHead_) : text);
        return true;
    }
    if (textKind_ == InputKind::Refused) {
        return Fail(1, 1, CsvReason(CsvReasonCode::NotText).Say(sniff.Refusal));
    }
    if (!held) {
        return PushText(text, bars);
    }
    const std::string head = std::move(textHead_);
    textHead_.clear();
    return PushText(head, bars);
}

bool BarDecoder::PushText(std::string_view text, BarSink& bars) {
    tokenizer_.Push(text);
    return Drain(bars);
}

// Decodes whole records until the tokenizer runs out. A record cut by the end of a piece stays in
// the tokenizer and is decoded after a later push, so NeedInput counts as success.
bool BarDecoder::Drain(BarSink& bars) {
    while (true) {
        switch (tokenizer_.Next()) {
        case CsvTokenizer::Status::Record:
            if (!Decode(tokenizer_.Fields(), bars)) {
                return false;
            }
            break;
        case CsvTokenizer::Status::Error: {
            const CsvTokenError& error = tokenizer_.Error();
            return Fail(error.Line, error.Column, CsvReason(error.Code).Say(error.Reason));
        }
        case CsvTokenizer::Status::NeedInput:
        case CsvTokenizer::Status::End: return true;
        }
    }
}

// The steps follow the path of the bytes: held input first, then the end of the compressed data,
// held text, the tokenizer's last record, and at last the waiting dates. Each can add rows that
// the next one needs.
bool BarDecoder::Finish(std::vector<BarRecord>& vector) {
    BarSink bars(vector);
    if (error_) {
        return false;
    }
    if (kind_ == InputKind::Undecided) {
        kind_ = InputKind::Text;  // too short to be gzip
        const std::string head = std::move(head_);
        head_.clear();
        if (!Route(head, bars)) {
            return false;
        }
    }
    if (gzip_ && !gzip_->Finish()) {
        return Fail(tokenizer_.Line(), 1, CsvReason(CsvReasonCode::GzipCut).Say(gzip_->Error()));
    }
    if (!TextIn({}, true, bars)) {
        return false;
    }
    // Lets a last line without a line end come out as a record, which Drain then decodes.
    tokenizer_.Finish();
    // Dates are settled after the last row is in, since each waiting row helps to tell which order
    // of day and month fits.
    if (!Drain(bars) || !SettleDates(bars, false)) {
        return false;
    }
    // No header turned up below the first line that was none, so the error kept for that line is
    // reported after all.
    if (headerMiss_) {
        return Fail(headerMiss_->Line, headerMiss_->Column, headerMiss_->Reason);
    }
    // Asked before the empty input below, which would otherwise be blamed for a SkipLines larger
    // than the text.
    if (!columns_ && tokenizer_.SkipLinesLeft() > 0) {
        return Fail(1, 1,
                    CsvReason(CsvReasonCode::SkipLinesPastEnd)
                        .Give(ReadingOption::SkipLines, std::to_string(options_.SkipLines))
                        .Say(" skips more lines than the input has: no header is left"));
    }
    if (barCount_ > 0) {
        return true;
    }
    const std::size_t line = tokenizer_.Line();
    if (!columns_) {
        return Fail(1, 1,
                    CsvReason(CsvReasonCode::EmptyInput)
                        .Say("empty input: expected a header row naming the columns, such as "
                             "Date,Open,High,Low,Close, and a row per bar"));
    }
    // Tells a file whose rows were all dropped for missing prices from one without rows, and lists
    // the dropped lines.
    if (!skipped_.empty()) {
        return Fail(line, 1,
                    CsvReason(CsvReasonCode::NoBars)
                        .Say(std::string("no bars: every row was skipped for missing prices (line") +
                             (CountLines(skipped_) == 1 ? " " : "s ") + FormatLineRanges(skipped_) + ")"));
    }
    return Fail(line, 1, CsvReason(CsvReasonCode::NoBars).Say("no bars: the input has a header but no rows"));
}

// Sends a record to its reader by what has been seen so far: no columns yet, the first row under a
// given header, past a footer, or a plain row. Returns false only for an error; records that give
// no bar return true.
bool BarDecoder::Decode(std::span<const CsvTokenField> fields, BarSink& bars) {
    if (IsBlank(fields)) {
        return true;
    }
    if (!columns_) {
        return ReadHeader(fields, tokenizer_.RecordLine(), tokenizer_);
    }
    if (checkFirstRow_) {
        checkFirstRow_ = false;
        // After a header given by option, the text's own first row may be a header as well, with
        // the same names or with others that map to columns. Read as a bar it would give a
        // puzzling price or time error.
        if (IsHeaderAgain(fields, headerNames_) || !MapColumns(fields, 1, options_.Columns).Error) {
            return Fail(tokenizer_.RecordLine(), 1,
                        CsvReason(CsvReasonCode::HeaderTwice)
                            .Say("line ")
                            .Say(tokenizer_.RecordLine())
                            .Say(" is a header line, and ")
                            .Name(ReadingOption::Header)
                            .Say(" gives one too: leave out ")
                            .Name(ReadingOption::Header));
        }
    }
    if (footerLine_ != 0) {
        // Below a footer, further lines of notes are ignored. A row with as many fields as the
        // header that is no footer itself is taken for lost data and fails.
        if (fields.size() == columns_->FieldCount && !IsFooter(fields)) {
            return Fail(tokenizer_.RecordLine(), 1,
                        CsvReason(CsvReasonCode::RowAfterFooter)
                            .Say("a row after the footer on line ")
                            .Say(footerLine_)
                            .Say(", which ended the data: a footer belongs after the last bar"));
        }
        return true;
    }
    // Catches footers with fewer fields than the header. One filled up with separators, such as
    // "Total,,,,", has the full count and is recognised in ReadTime, once its first field fails as
    // a time.
    if (fields.size() != columns_->FieldCount && IsFooter(fields)) {
        return StartFooter(fields);
    }
    return ReadBar(fields, bars);
}

bool BarDecoder::StartFooter(std::span<const CsvTokenField> fields) {
    // From here on a footerLine_ other than 0 marks the data as ended. Decode tests it for each
    // later record, and TakePiece refuses a piece that has met a footer.
    footerLine_ = tokenizer_.RecordLine();
    notes_.push_back(
        CsvReason(CsvReasonCode::Footer)
            .Say("line ")
            .Say(footerLine_)
            .Say(" (" + Quoted(TrimBlanks(fields[0].Text)) + ") is no bar but a footer: the data end there"));
    return true;
}

bool BarDecoder::IsFooter(std::span<const CsvTokenField> fields) const {
    // Text in the first field, nothing in the others: "Downloaded from ...", "Total", a disclaimer.
    const std::string_view first = TrimBlanks(fields[0].Text);
    if (first.empty()) {
        return false;
    }
    // A footer has to begin with a letter, where bytes from 0x80 up count as letters. A row that
    // starts with a digit is thus reported as a faulty row and does not end the data silently.
    const auto lead = static_cast<unsigned char>(first[0]);
    const bool letter = (lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z') || lead >= 0x80;
    if (!letter || fields.size() > columns_->FieldCount) {
        return false;
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (!TrimBlanks(fields[i].Text).empty()) {
            return false;
        }
    }
    // Missing-price markers in a row of one field are no footer either.
    return fields.size() < columns_->FieldCount || !columns_->Time ||
           ParseTime(first, timeRules_).Problem != TimeProblem::None;
}

// Called for each record until columns_ is set. line is 0 for a header given by option, and from
// is the tokenizer that cut the fields. Returning true does not mean that a header was found: a
// separator line or a title leaves columns_ empty, and the next record comes here again.
bool BarDecoder::ReadHeader(std::span<const CsvTokenField> fields, std::size_t line,
                            const CsvTokenizer& from) {
    // A line such as "sep=;" is accepted once, in the text itself and before any line has failed
    // as a header.
    if (line > 0 && !headerMiss_ && !separatorNamed_) {
        if (const std::optional<char> named = SeparatorLine(fields, from.Delimiter())) {
            return ReadSeparatorLine(*named, line, from);
        }
    }
    if (headerMiss_) {
        return SeekHeader(fields, line, from);
    }
    ColumnMapping mapping = MapColumns(fields, line, options_.Columns);
    if (mapping.Error) {
        // A line of the text may be a title with the header below it, so MissHeader decides. A
        // header given by option has nothing below it and fails at once.
        return line > 0 ? MissHeader(fields, line, std::move(mapping))
                        : Fail(mapping.Error->Line, mapping.Error->Column, mapping.Error->Reason);
    }
    columns_ = std::move(mapping.Columns);
    headerNames_ = HeaderNames(fields);
    // True only for a header given apart; Decode then tests the text's first row for a second
    // header.
    checkFirstRow_ = line == 0;
    layout_.HasTime = columns_->Time.has_value();
    layout_.TimeHeader = columns_->TimeHeader;
    layout_.TimeOfDayHeader = columns_->TimeOfDayHeader;
    layout_.Delimiter = from.Delimiter();
    layout_.DelimiterDetected = from.DelimiterDetected();
    // A picked separator is worth a note when it is not the usual comma and no separator line has
    // announced it.
    if (layout_.DelimiterDetected && layout_.Delimiter != ',' && !separatorNamed_) {
        notes_.push_back(CsvReason(CsvReasonCode::SeparatorPicked)
                             .Say("fields separated by " + SeparatorName(layout_.Delimiter) +
                                  "s (picked from the header; ")
                             .Name(ReadingOption::Delimiter)
                             .Say(" sets it)"));
    }
    for (CsvReason& note : mapping.Notes) {
        notes_.push_back(std::move(note));
    }
    return true;
}

bool BarDecoder::ReadSeparatorLine(char named, std::size_t line, const CsvTokenizer& from) {
    const std::string said = "line " + std::to_string(line) + " ('sep=" + std::string(1, named) + "')";
    // The line has to agree with the separator in use. A mismatch is an error, not a switch, since
    // this record was already cut with the other one.
    if (named != from.Delimiter()) {
        return Fail(line, 1,
                    CsvReason(CsvReasonCode::SeparatorLineOther)
                        .Say(said + " names the " + SeparatorName(named) + " as the separator, but ")
                        .Name(ReadingOption::Delimiter)
                        .Say(" gives the " + SeparatorName(from.Delimiter()) + ": leave out ")
                        .Name(ReadingOption::Delimiter));
    }
    separatorNamed_ = true;
    notes_.push_back(CsvReason(CsvReasonCode::SeparatorLine)
                         .Say(said +
                              ", a spreadsheet's line that names the separator, is passed over: fields "
                              "separated by " +
                              SeparatorName(named) + "s"));
    return true;
}

// Sorts out why a line is no header, the likeliest causes first. Just one outcome lets the reading
// go on: a line that names no known column and does not look like prices. It may be a title, and
// SeekHeader looks at the lines after it.
bool BarDecoder::MissHeader(std::span<const CsvTokenField> fields, std::size_t line, ColumnMapping mapping) {
    if (options_.Delimiter != 0) {
        if (const std::optional<char> other = OtherSeparator(fields, options_.Delimiter)) {
            return Fail(line, 1,
                        CsvReason(CsvReasonCode::WrongDelimiter)
                            .Say("the header line has no " + SeparatorName(options_.Delimiter) + " (")
                            .Give(ReadingOption::Delimiter, DelimiterValue(options_.Delimiter))
                            .Say("): its fields look separated by " + SeparatorName(*other) + "s; leave out ")
                            .Name(ReadingOption::Delimiter)
                            .Say(", or give the one it has"));
        }
    }
    if (!mapping.MissingPrices) {
        return Fail(mapping.Error->Line, mapping.Error->Column, mapping.Error->Reason);
    }
    // Some column was recognised, so this is the real header with prices lacking. Searching
    // further down would only hide that.
    if (!mapping.NamesNothing) {
        return Fail(mapping.Error->Line, mapping.Error->Column, mapping.Error->Reason);
    }
    if (LooksLikeData(fields)) {
        return Fail(line, 1,
                    CsvReason(CsvReasonCode::NoHeader)
                        .Say("line ")
                        .Say(line)
                        .Say(" holds prices, not the names of the columns: give the header line of a file "
                             "without one with ")
                        .Name(ReadingOption::Header)
                        .Say(", such as ")
                        .Give(ReadingOption::Header, HeaderExample(fields)));
    }
    // Maybe a title or notes above the header: the next lines may tell.
    headerMiss_ = std::move(mapping.Error);
    // Kept for SeekHeader: the field count shows whether later prices belong to this line, and the
    // first byte may turn out to be a comment mark.
    missFields_ = fields.size();
    missLead_ = fields[0].Text.empty() ? 0 : fields[0].Text[0];
    return true;
}

// Reads the lines below a failed header to give better advice, not to recover: each find ends in
// an error that names the options to use. True means that the search goes on with the next record.
bool BarDecoder::SeekHeader(std::span<const CsvTokenField> fields, std::size_t line,
                            const CsvTokenizer& from) {
    // A header of another separator than the one picked from the line above it is cut apart here.
    std::vector<CsvTokenField> parts(fields.begin(), fields.end());
    // A title without separators can lead to the wrong pick. If the comma was picked,
    // "Date;Open;High;Low;Close" arrives as one field and is cut into five here. The first
    // separator in the list that occurs in the field is used.
    if (fields.size() == 1 && options_.Delimiter == 0) {
        for (const char c : {';', '\t', '|', ','}) {
            if (c != from.Delimiter() && fields[0].Text.find(c) != std::string_view::npos) {
                parts = SplitAt(fields[0], c);
                break;
            }
        }
    }
    if (!MapColumns(parts, line, options_.Columns).Error) {
        const CsvError miss = *headerMiss_;
        const std::size_t above = line - 1;
        // missLead_ is still set only if the lines sought through all began with the same byte. If
        // that byte is neither a letter, a digit nor a quote, the advice is to name it as a
        // comment mark, otherwise to skip lines.
        const bool commented = missLead_ != 0 && !IsAlphaNumeric(missLead_) && missLead_ != '"';
        CsvReason reason(CsvReasonCode::HeaderBelow);
        reason.Say("line ")
            .Say(miss.Line)
            .Say(" is no header, but line ")
            .Say(line)
            .Say(" names the columns: ");
        if (commented) {
            reason.Say("the lines above it start with " + std::string(1, missLead_) + ", give ")
                .Give(ReadingOption::Comment, std::string(1, missLead_));
        } else {
            reason.Say("give ").Give(ReadingOption::SkipLines, std::to_string(above)).Say(" to read from it");
        }
        return Fail(miss.Line, miss.Column, std::move(reason));
    }
    if (LooksLikeData(parts) && parts.size() == missFields_) {
        // Prices with as many fields as the first line: that is their header, of names not known.
        const CsvError miss = *headerMiss_;
        return Fail(miss.Line, miss.Column, miss.Reason);
    }
    if (LooksLikeData(parts)) {
        // Prices below a title, and no header between: both options.
        const CsvError miss = *headerMiss_;
        return Fail(miss.Line, miss.Column,
                    CsvReason(CsvReasonCode::NoHeader)
                        .Say("line ")
                        .Say(miss.Line)
                        .Say(" is no header, and line ")
                        .Say(line)
                        .Say(" holds prices: give ")
                        .Give(ReadingOption::SkipLines, std::to_string(line - 1))
                        .Say(" and the names with ")
                        .Name(ReadingOption::Header)
                        .Say(", such as ")
                        .Give(ReadingOption::Header, HeaderExample(parts)));
    }
    // One line with another first byte rules out a common comment mark for good, as 0 matches no
    // later line.
    if (fields[0].Text.empty() || fields[0].Text[0] != missLead_) {
        missLead_ = 0;
    }
    // Bounds the search, so that a long text that holds no bars fails early, with the error of its
    // first line.
    if (++sought_ >= 20) {
        const CsvError miss = *headerMiss_;
        return Fail(miss.Line, miss.Column, miss.Reason);
    }
    return true;
}

// Every row passes through the steps below (read its time, its prices, place the time, add the bar):
// they are inlined here, where a call each cost some 4% of the reading of a plain file.
bool BarDecoder::ReadBar(std::span<const CsvTokenField> fields, BarSink& bars) {
    // The time is parsed first, then the prices, and only then is the time placed among the
    // others. A row dropped for missing prices thus leaves no trace in the order of times. AddBar
    // comes last because the steps before it count on barCount_ not including this row.
    const CsvColumns& columns = *columns_;
    if (fields.size() != columns.FieldCount) {
        return FailFieldCount(fields);
    }
    BarRecord bar;
    TimeParse time;
    if (columns.Time) {
        const Row row = ReadTime(fields, time);
        if (row != Row::Bar) {
            // NoBar means that the row was dealt with and gives no bar, which is success here;
            // only Failed becomes false.
            return row == Row::NoBar;
        }
        bar.Time = time.Instant();
    }
    const Row row = ReadPrices(fields, bar);
    if (row != Row::Bar) {
        return row == Row::NoBar;
    }
    if (columns.Time) {
        const Row placed = PlaceTime(bar, time, fields[*columns.Time], bars);
        if (placed != Row::Bar) {
            return placed == Row::NoBar;
        }
    }
    return AddBar(bar, bars);
}

// Asked only after a time or a price has failed to parse, so good rows do not pay for the
// comparison. The line is remembered because CheckOrder can then explain times that start over
// below it.
bool BarDecoder::PassRepeatedHeader(std::span<const CsvTokenField> fields) {
    if (!IsHeaderAgain(fields, headerNames_)) {
        return false;
    }
    repeatedHeaderLine_ = tokenizer_.RecordLine();
    notes_.push_back(CsvReason(CsvReasonCode::HeaderRepeated)
                         .Say("line ")
                         .Say(repeatedHeaderLine_)
                         .Say(" repeats the header (two exports pasted together?) and is passed over"));
    return true;
}

bool BarDecoder::FailFieldCount(std::span<const CsvTokenField> fields) {
    const std::size_t expected = columns_->FieldCount;
    const std::string counts = "expected " + std::to_string(expected) + " fields as in the header, found " +
                               std::to_string(fields.size());
    CsvReason reason(CsvReasonCode::FieldCount);
    if (fields.size() > expected) {
        // With too many fields, the error points at the first one beyond the header's count.
        const CsvTokenField& extra = fields[expected];
        reason.Say(counts);
        if (options_.DecimalComma && layout_.Delimiter == ',') {
            reason.Say(" (with ")
                .Give(ReadingOption::DecimalComma)
                .Say(" in a file of commas, a price is quoted: \"1,5\")");
        } else {
            reason.Say(" (a separator too many, or an unquoted " +
                       (layout_.Delimiter == ',' ? std::string("comma") : SeparatorName(layout_.Delimiter)) +
                       "?)");
        }
        return Fail(extra.Line, extra.Column, std::move(reason));
    }
    const CsvTokenField& last = fields.back();
    // With too few, it points just past the last field, where the next was expected. Quotes are
    // not in Text and add 2: a quoted field of 3 bytes at column 20 ends at 25.
    const std::size_t end = last.Column + last.Text.size() + (last.Quoted ? 2 : 0);
    // A short last row without a line end suggests that the input was cut off, so the message says
    // that instead of blaming the row.
    if (!tokenizer_.RecordHasLineEnd()) {
        return Fail(last.Line, end, reason.Say("the input ends in the middle of a line (" + counts + ")"));
    }
    return Fail(last.Line, end, reason.Say(counts));
}

// Parses the time column and, where there is one, adds the separate time of day. When the time
// cannot be parsed, the row is tried as a repeated header and then as a footer before it counts as
// an error.
[[gnu::always_inline]] inline BarDecoder::Row BarDecoder::ReadTime(std::span<const CsvTokenField> fields,
                                                                   TimeParse& time) {
    const CsvColumns& columns = *columns_;
    const CsvTokenField& field = fields[*columns.Time];
    const std::string_view text = TrimBlanks(field.Text);
    const char* const name = columns.TimeOfDay ? "date" : "time";
    if (text.empty()) {
        Fail(field.Line, field.Column,
             CsvReason(CsvReasonCode::MissingTime)
                 .Say(std::string("missing ") + name + " in column " + Quoted(layout_.TimeHeader)));
        return Row::Failed;
    }
    time = ParseTime(text, timeRules_);
    if (time.Problem != TimeProblem::None && PassRepeatedHeader(fields)) {
        return Row::NoBar;
    }
    if (time.Problem != TimeProblem::None && IsFooter(fields)) {
        StartFooter(fields);
        return Row::NoBar;
    }
    if (time.Problem != TimeProblem::None) {
        CsvReason reason(CsvReasonCode::NotATime);
        reason.Say(Quoted(text) + " is not a " + name + ": ");
        SayTimeProblem(reason, time.Problem);
        FailField(field, std::move(reason.Say(NameOddCharacters(text))));
        return Row::Failed;
    }
    if (time.Ambiguous && piece_) {
        // A piece of a file read apart cannot wait for the rest of the column: read in one go.
        Fail(field.Line, field.Column,
             CsvReason(CsvReasonCode::PieceApart).Say("ambiguous date in a piece read apart"));
        return Row::Failed;
    }
    if (!columns.TimeOfDay) {
        return Row::Bar;
    }
    // A date that brings its own clock or offset would compete with the Time column, so the pair
    // is refused rather than added up.
    if (time.Style.HasTimeOfDay() || time.Style.HasOffset()) {
        Fail(field.Line, field.Column,
             CsvReason(CsvReasonCode::NotATime)
                 .Say(Quoted(text) + " is not a bare date, but a Time column gives the time of day"));
        return Row::Failed;
    }
    const CsvTokenField& clockField = fields[*columns.TimeOfDay];
    const std::string_view clockText = TrimBlanks(clockField.Text);
    const TimeParse clock = ParseTimeOfDay(clockText);
    if (clock.Problem != TimeProblem::None) {
        CsvReason reason(CsvReasonCode::NotATime);
        reason.Say(Quoted(clockText) + " is not a time of day: ");
        SayTimeProblem(reason, clock.Problem);
        FailField(clockField, std::move(reason.Say(NameOddCharacters(clockText))));
        return Row::Failed;
    }
    // The date alone stands for midnight, so adding the time of day gives the full local time. The
    // offset can come only from the clock field, as a date with one was refused above.
    time.Local += clock.Local;
    time.Offset = clock.Offset;
    time.Exact = time.Exact && clock.Exact;
    TakeClockStyle(time.Style, clock.Style);
    // Joins both fields as they were written, with a comma between. PlaceTime takes a view of this
    // member, so it must stay unchanged until the row is done.
    timeText_.assign(text);
    timeText_ += ',';
    timeText_ += clockText;
    return Row::Bar;
}

// Reads all four prices before it acts on a missing one. With SkipInvalid, a row with an empty
// High and "abc" as Low therefore fails on Low instead of being dropped: only missing prices may
// be skipped.
[[gnu::always_inline]] inline BarDecoder::Row BarDecoder::ReadPrices(std::span<const CsvTokenField> fields,
                                                                     BarRecord& bar) {
    const CsvColumns& columns = *columns_;
    const std::size_t priceColumns[] = {columns.Open, columns.High, columns.Low, columns.Close};
    double* const prices[] = {&bar.Open, &bar.High, &bar.Low, &bar.Close};
    // 4 stands for no missing price, as the valid indexes are 0 to 3. The first one found is kept
    // for the message.
    std::size_t missing = 4;  // the first missing price, if any
    for (std::size_t i = 0; i < 4; ++i) {
        const CsvTokenField& field = fields[priceColumns[i]];
        const std::string_view text = TrimBlanks(field.Text);
        const PriceParse price = ParsePrice(text, prices_);
        if (price.Fault == PriceFault::None) {
            *prices[i] = price.Value;
        } else if (price.Fault == PriceFault::Missing) {
            missing = missing < 4 ? missing : i;
        } else if (price.Fault == PriceFault::Malformed && PassRepeatedHeader(fields)) {
            return Row::NoBar;
        } else {
            FailPrice(field, PriceNames[i], price.Fault);
            return Row::Failed;
        }
    }
    if (missing == 4) {
        return Row::Bar;
    }
    if (options_.SkipInvalid) {
        NoteLine(skipped_, tokenizer_.RecordLine());
        return Row::NoBar;
    }
    const CsvTokenField& field = fields[priceColumns[missing]];
    const std::string_view text = TrimBlanks(field.Text);
    Fail(field.Line, field.Column,
         CsvReason(CsvReasonCode::MissingPrice)
             .Say(std::string(PriceNames[missing]) + ": " +
                  (text.empty() ? std::string("missing value") : Quoted(text) + " is not a number") + " (")
             .Give(ReadingOption::SkipInvalid)
             .Say(" drops such rows)"));
    return Row::Failed;
}

// A number that is too large or infinite was understood and is reported as such. Other text goes
// through FailField, which reports a byte that is not UTF-8 in its place.
bool BarDecoder::FailPrice(const CsvTokenField& field, const char* name, PriceFault fault) {
    const std::string_view text = TrimBlanks(field.Text);
    switch (fault) {
    case PriceFault::OutOfRange:
        return Fail(field.Line, field.Column,
                    CsvReason(CsvReasonCode::NotANumber)
                        .Say(std::string(name) + ": " + Quoted(text) + " is out of the range of a double"));
    case PriceFault::Infinite:
        return Fail(field.Line, field.Column,
                    CsvReason(CsvReasonCode::NotANumber)
                        .Say(std::string(name) + ": " + Quoted(text) + " is not a finite number"));
    default: {
        CsvReason reason(CsvReasonCode::NotANumber);
        reason.Say(std::string(name) + ": " + Quoted(text) + " is not a number" + NameOddCharacters(text));
        SayPriceHint(reason, text, prices_);
        return FailField(field, std::move(reason));
    }
    }
}

// Settles where the row's time stands: it may decide the order of day and month, join the waiting
// rows, be passed on as an earlier row, replace the last bar, or be checked against the last one.
// Returning Bar asks ReadBar to add the bar.
[[gnu::always_inline]] inline BarDecoder::Row
BarDecoder::PlaceTime(BarRecord& bar, const TimeParse& time, const CsvTokenField& field, BarSink& bars) {
    const std::string_view written =
        columns_->TimeOfDay ? std::string_view(timeText_) : TrimBlanks(field.Text);
    // True when this date shows by itself which comes first, as 25/03/2024 does: there is no month
    // 25.
    const bool decides = time.Style.Order == DateOrder::MonthFirst || time.Style.Order == DateOrder::DayFirst;
    const SettledBy by =
        time.Style.MonthWord == TimeStyle::MonthName::None ? SettledBy::Row : SettledBy::NamedRow;
    // Waiting rows are settled before this row is compared, because last_ still holds the stamp
    // from before them. Settle brings it up to the latest waiting row, or fails if the order found
    // puts them out of sequence.
    if (!pending_.empty() && decides && !Settle(time.Style.Order, by, bars)) {
        return Row::Failed;
    }
    if (timeRules_.Order == DateOrder::Unknown && decides) {
        // The first date that says which comes first decides for the whole column.
        timeRules_.Order = time.Style.Order;
    }
    if (timeRules_.Limits &&
        (bar.Time < timeRules_.Limits->Earliest || bar.Time > timeRules_.Limits->Latest)) {
        return FailTimeLimits(field, written);
    }
    const std::size_t line = tokenizer_.RecordLine();
    // Once a row waits, those after it wait too, even with a clear date: they cannot be checked
    // before the times above them are known. The bar is still added at once, with its provisional
    // time.
    if (!pending_.empty() || time.Ambiguous) {
        Defer(bar, time, field, written, bars);
        return Row::Bar;
    }
    // An earlier row is handed on here and reported as NoBar, so that ReadBar does not add it a
    // second time.
    if (options_.PassEarlierRows && barCount_ > 0 && !falling_ && bar.Time < last_.Instant) {
        PassEarlierRow(bar, line, bars);
        return Row::NoBar;
    }
    const bool repeat = options_.RepeatUpdatesLast && barCount_ > 0 && bar.Time == last_.Instant;
    if (repeat) {
        // The new version of the last bar: its time replaces that bar's.
        times_.RemoveLast();
        // Tells AddBar that this row stands in for the last bar when neighbours are compared.
        // last_ can stay as it is, since the instant is the same.
        replacing_ = true;
    } else if (barCount_ >= 2 && !falling_ && bar.Time > last_.Instant) {
        // In order, the common case, past the bars that decide the order.
        beforeLast_ = last_;
        last_ = Stamp{bar.Time, time.Local, time.Offset, line, time.Style};
    } else if (!CheckOrder(Stamp{bar.Time, time.Local, time.Offset, line, time.Style}, barCount_, field.Line,
                           field.Column)) {
        return Row::Failed;
    }
    times_.Add(time, written);
    return Row::Bar;
}

// Both limits are written in one fixed form with offset 0, whatever style the column has; the
// offending time is quoted as it was written.
BarDecoder::Row BarDecoder::FailTimeLimits(const CsvTokenField& field, std::string_view written) {
    const auto iso = [](std::int64_t instant) {
        TimeStyle style;
        style.ClockSeparator = ' ';
        style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
        style.MonthPadded = style.DayPadded = style.HourPadded = 1;
        return FormatTimeText(style, instant, 0);
    };
    const TimeLimits& limits = *timeRules_.Limits;
    Fail(field.Line, field.Column,
         CsvReason(CsvReasonCode::TimeOutOfRange)
             .Say("time " + Quoted(written) + " is outside the times " + limits.Holder + " can hold (" +
                  iso(limits.Earliest) + " to " + iso(limits.Latest) + ")"));
    return Row::Failed;
}

// The bar reaches the sink but is not counted, and neither the last stamp nor the neighbours
// change. The next row is therefore still compared with the latest bar.
void BarDecoder::PassEarlierRow(const BarRecord& bar, std::size_t line, BarSink& bars) {
    if (IsSuspicious(bar)) {
        NoteLine(suspicious_, line);
    }
    bars.Add(bar);
}

[[gnu::always_inline]] inline bool BarDecoder::AddBar(const BarRecord& bar, BarSink& bars) {
    const std::size_t line = tokenizer_.RecordLine();
    // The largest count is 2147483647; a further bar fails here before anything is recorded for
    // it.
    if (barCount_ >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return Fail(
            line, 1,
            CsvReason(CsvReasonCode::TooManyBars).Say("too many bars: the host counts bars in 32 bits"));
    }
    // Runs before the count goes up, since it works out the bar's position from barCount_. It also
    // comes before this row's own check: it may note the previous line, and NoteLine expects lines
    // in rising order.
    NoteNeighbours(Seen{{bar.High, bar.Low}, line}, replacing_);
    if (IsSuspicious(bar)) {
        NoteLine(suspicious_, line);
    }
    replacing_ = false;
    if (!bars.Add(bar)) {
        // A piece's window holds a bar per line of the piece: only a file that grew overfills it.
        return Fail(line, 1,
                    CsvReason(CsvReasonCode::PieceApart).Say("more bars than lines in a piece of the input"));
    }
    ++barCount_;
    return true;
}

[[gnu::always_inline]] inline void BarDecoder::NoteNeighbours(const Seen& next, bool replacesLast) {
    // A piece starts with the count of the bars before it, which is taken off again: a piece begun
    // at 1000 has read 2 when the count is 1002.
    const std::size_t read = barCount_ - pieceStart_;  // bars before next, in this decoder
    if (replacesLast && read > 0) {
        // The new version overwrites the old one, and beforeLastBar_ stays. The bar is judged
        // against its neighbours once the next one arrives.
        lastBar_ = next;
        if (read == 1) {
            firstBar_ = next;
        } else if (read == 2) {
            secondBar_ = next;
        }
        return;
    }
    // The bar before next is held against the bars on both sides of it.
    if (read >= 2 && IsOutlier(beforeLastBar_.Bar, lastBar_.Bar, next.Bar)) {
        NoteLine(suspicious_, lastBar_.Line);
    }
    // The first two bars are kept because TakePiece needs them to judge the bars next to a cut.
    if (read == 0) {
        firstBar_ = next;
    } else if (read == 1) {
        secondBar_ = next;
    }
    beforeLastBar_ = lastBar_;
    lastBar_ = next;
}

// Queues the row's time until the order of day and month is known. Until then an ambiguous date
// counts as month-first; DayFirstShift is what must be added for the other reading. For 03/04/2024
// that is 30 days, from 4 March to 3 April.
void BarDecoder::Defer(const BarRecord& bar, const TimeParse& time, const CsvTokenField& field,
                       std::string_view written, BarSink& bars) {
    // Equal instants are not enough here: a plain 4 March and an ambiguous 03/04 agree month-first
    // but not day-first. The shifts must be equal too before the row counts as a new version.
    const bool repeat = options_.RepeatUpdatesLast && !pending_.empty() &&
                        bar.Time == pending_.back().When.Instant &&
                        time.DayFirstShift == pending_.back().DayFirstShift;
    if (repeat) {
        times_.RemoveLast();
        // The old row stays in the queue because its bar is already in the sink and needs its time
        // corrected too. The mark only takes it out of the order checks.
        pending_.back().Replaced = true;
        replacing_ = true;
    }
    // The first ambiguous date is kept for the error message. A text that is not empty also tells
    // Settle that there was something to decide.
    if (time.Ambiguous && ambiguousText_.empty()) {
        ambiguousText_.assign(written);
        ambiguousLine_ = field.Line;
        ambiguousColumn_ = field.Column;
    }
    // The sink's present size is the index this bar will get when AddBar appends it after this
    // step.
    pending_.push_back(PendingTime{
        bars.Size(), Stamp{bar.Time, time.Local, time.Offset, tokenizer_.RecordLine(), time.Style},
        time.Ambiguous ? time.DayFirstShift : 0, field.Line, field.Column, false});
    times_.Add(time, written);
}

// Which order of day and month makes the times of the waiting rows run one way (rising; or falling,
// where newest first is allowed and no bar came before them); Unknown when both or neither do.
DateOrder BarDecoder::OrderThatFits() const {
    const auto fits = [&](bool dayFirst, bool rising) {
        const bool before = barCount_ > pending_.size() || pending_.front().Index > 0;
        std::optional<std::int64_t> previous;
        if (before) {
            // last_ does not move while rows wait, so it is the stamp of the bar just before the
            // first of them.
            previous = last_.Instant;
        }
        for (const PendingTime& p : pending_) {
            if (p.Replaced) {
                continue;
            }
            const std::int64_t instant = p.When.Instant + (dayFirst ? p.DayFirstShift : 0);
            // Times must differ strictly, so two equal ones rule out a reading in both directions.
            if (previous && (rising ? instant <= *previous : instant >= *previous)) {
                return false;
            }
            previous = instant;
        }
        return true;
    };
    const bool noneBefore = barCount_ == pending_.size();
    const auto either = [&](bool dayFirst) {
        return fits(dayFirst, true) || (allowFalling_ && noneBefore && fits(dayFirst, false));
    };
    // For 05/02, 12/02 and 04/03 of one year, month-first gives 2 May, 2 December and 3 April,
    // which run neither way. Day-first gives 5 February, 12 February and 4 March, which rise, so
    // the answer is DayFirst.
    const bool monthFirst = either(false);
    const bool dayFirst = either(true);
    if (monthFirst == dayFirst) {
        return DateOrder::Unknown;
    }
    return dayFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
}

// Decides from the sequence of times when no single date did. soFar says that more rows may
// follow; it changes the wording and the recorded reason, not the test.
bool BarDecoder::SettleDates(BarSink& bars, bool soFar) {
    if (pending_.empty()) {
        return true;
    }
    const DateOrder order = OrderThatFits();
    if (order == DateOrder::Unknown) {
        return Fail(ambiguousLine_, ambiguousColumn_,
                    CsvReason(CsvReasonCode::AmbiguousDate)
                        .Say("ambiguous date " + Quoted(ambiguousText_) +
                             ": day-first or month-first? no date " +
                             (soFar ? "read so far" : "in the column") +
                             " has a day above 12, and the times rise either way; give ")
                        .Mention(DateFormatChoices(pending_.front().When.Style)));
    }
    return Settle(order, soFar ? SettledBy::RowsSoFar : SettledBy::Rows, bars);
}

// Applies the chosen order to the waiting rows and to the rows still to come, then checks those
// that waited one after the other. If one is out of order, that error ends the reading and the
// queue is left as it is.
bool BarDecoder::Settle(DateOrder order, SettledBy by, BarSink& bars) {
    timeRules_.Order = order;
    times_.SettleOrder(order);
    const bool dayFirst = order == DateOrder::DayFirst;
    const bool anyAmbiguous = !ambiguousText_.empty();
    if (anyAmbiguous) {
        const std::size_t rows = pending_.size();
        CsvReason how(CsvReasonCode::DatesSettled);
        how.Say(dayFirst ? "dates read day-first" : "dates read month-first");
        if (by == SettledBy::Row || by == SettledBy::NamedRow) {
            how.Say(": line ")
                .Say(tokenizer_.RecordLine())
                .Say(by == SettledBy::Row ? " has a day above 12" : " names its month")
                .Say(", which settles the ")
                .Say(rows)
                .Say(rows == 1 ? " row" : " rows")
                .Say(" before it");
        } else {
            how.Say(std::string(": only so do the times ") +
                    (by == SettledBy::RowsSoFar ? "read so far" : "of the column") +
                    " run in one order (no date has a day above 12; ")
                .Name(ReadingOption::DateFormat)
                .Say(" sets it)");
        }
        notes_.push_back(std::move(how));
    }
    // The number of bars before the first waiting row: with 10 bars counted and 4 waiting it is 6.
    // The row being read is not in barCount_ yet.
    std::size_t before = barCount_ - pending_.size();
    for (PendingTime& p : pending_) {
        // Rows with a clear date carry a shift of 0 and keep their time under either order.
        const std::int64_t shift = dayFirst ? p.DayFirstShift : 0;
        p.When.Instant += shift;
        p.When.Local += shift;
        p.When.Style.Order = anyAmbiguous ? order : p.When.Style.Order;
        // Corrects the bar already delivered. The index dates from when the row was queued, so the
        // bars up to it must still be in the sink.
        bars.At(p.Index).Time = p.When.Instant;
        if (!p.Replaced && !CheckOrder(p.When, before++, p.Line, p.Column)) {
            return false;
        }
    }
    pending_.clear();
    ambiguousText_.clear();
    return true;
}

// Accepts a time as the next in the column and makes it the last stamp, or fails. before is the
// number of bars ahead of it, passed in because waiting rows are checked after they were counted.
bool BarDecoder::CheckOrder(const Stamp& now, std::size_t before, std::size_t line, std::size_t column) {
    const std::int64_t instant = now.Instant;
    if (before > 0) {
        // The second bar alone can turn the column: after 5 January, a 3 January makes it newest
        // first if that is allowed. Every later bar must then be earlier than the one before it.
        if (before == 1 && allowFalling_ && instant < last_.Instant) {
            falling_ = true;
        }
        const bool inOrder = falling_ ? instant < last_.Instant : instant > last_.Instant;
        if (!inOrder) {
            CsvReason reason = OrderProblem(now, before);
            if (AcrossTheCentury(now.Local, now.Style, last_.Local, last_.Style)) {
                reason.Say(
                    " (a year of two digits is read as 1969 to 2068, as POSIX reads %y: 69 is 1969, 68 "
                    "is 2068; write the years with four digits)");
            }
            // The header stood between the two rows compared, so the times probably start over
            // with a second export.
            if (repeatedHeaderLine_ > last_.Line && repeatedHeaderLine_ < now.Line) {
                reason.Say(" (after the header repeated on line ")
                    .Say(repeatedHeaderLine_)
                    .Say(": two exports pasted together that overlap?)");
            }
            return Fail(line, column, std::move(reason));
        }
    }
    // Moved on only after success, as OrderProblem needs the two stamps from before the faulty
    // row.
    beforeLast_ = last_;
    last_ = now;
    return true;
}

// Picks the message that points at the row most likely wrong. The times are shown in each row's
// own style and local time, so they can be found in the file.
CsvReason BarDecoder::OrderProblem(const Stamp& now, std::size_t before) const {
    const auto text = [](const Stamp& stamp) {
        return FormatTimeText(stamp.Style, stamp.Local, stamp.Offset);
    };
    const std::string nowText = text(now);
    const std::string lastLine = std::to_string(last_.Line);
    const std::string beforeLine = std::to_string(beforeLast_.Line);
    if (now.Instant == last_.Instant) {
        return CsvReason(CsvReasonCode::RepeatedTime)
            .Say("time " + nowText + " repeats the time of line " + lastLine +
                 ": every bar needs a time of its own");
    }
    CsvReason reason(CsvReasonCode::TimeOutOfOrder);
    // For example 5, 3 and 8 January: the fall from 5 to 3 made the column newest first, but 8 is
    // later than both.
    if (falling_ && before == 2 && now.Instant > beforeLast_.Instant) {
        // Three rows: two that fall, and a third later than both. One of the first two is out of
        // place, not a whole file newest first.
        return reason.Say("time out of order: " + nowText + " is later than " + text(last_) + " on line " +
                          lastLine + " and than " + text(beforeLast_) + " on line " + beforeLine + ": line " +
                          lastLine + " or line " + beforeLine +
                          " is out of place; times must rise from row to row");
    }
    // For example 5, 3 and 4 January, which neither rise nor fall throughout.
    if (falling_ && before == 2) {
        return reason.Say("time out of order: " + nowText + " is later than " + text(last_) + " on line " +
                          lastLine + " but earlier than " + text(beforeLast_) + " on line " + beforeLine +
                          ": the rows are in no one time order");
    }
    if (falling_) {
        return reason.Say("time out of order: " + nowText + " is later than " + text(last_) + " on line " +
                          lastLine +
                          ", but the rows before run newest first; rows must be in one time order");
    }
    reason.Say("time out of order: " + nowText + " is earlier than " + text(last_) + " on line " + lastLine +
               "; times must rise from row to row");
    // With 1, 9 and 5 January, the 5th fits after the 1st, so the line with the 9th is the suspect
    // and is named.
    if (before >= 2 && now.Instant > beforeLast_.Instant) {
        reason.Say(" (line " + beforeLine + " has " + text(beforeLast_) + ", earlier than both: line " +
                   lastLine + " is out of place)");
    }
    return reason;
}

// Makes a decoder for a later part of the same text, or returns null while that cannot be done.
// The header, separator and date order must be settled, at least one bar read, no row waiting, and
// the tokenizer between two records.
std::unique_ptr<BarDecoder> BarDecoder::StartPiece() const {
    if (error_ || kind_ != InputKind::Text || textKind_ != InputKind::Text || gzip_ || !columns_ ||
        footerLine_ != 0 || falling_ || barCount_ == 0 || !pending_.empty() || !tokenizer_.AtRecordStart()) {
        return nullptr;
    }
    CsvReadOptions options = options_;
    // Otherwise the constructor would read the header again and have the piece's first row tested
    // as a second one.
    options.Header.reset();
    // A piece read apart holds rising times only: a new version of a bar or an earlier row in it is
    // an error of the piece, whose text the stream then reads itself.
    options.RepeatUpdatesLast = false;
    options.PassEarlierRows = false;
    auto piece = std::make_unique<BarDecoder>(options, allowFalling_);
    CsvTokenizerOptions text = TokenizerOptions(options_);
    // The separator is fixed, because a piece has no header from which to pick one.
    text.Delimiter = tokenizer_.Delimiter();
    text.SkipLines = 0;
    text.AtTextStart = false;
    piece->tokenizer_ = CsvTokenizer(text);
    piece->kind_ = InputKind::Text;
    piece->textKind_ = InputKind::Text;
    piece->timeRules_ = timeRules_;
    piece->columns_ = columns_;
    piece->layout_ = layout_;
    piece->times_ = TimeColumn(times_.Style());
    // The piece checks its first time against this stamp, which may be older than the bar really
    // before it. TakeStreamPiece therefore compares again when the piece is joined.
    piece->last_ = last_;
    piece->beforeLast_ = beforeLast_;
    piece->barCount_ = barCount_;
    // The count starts at this decoder's, so that a piece's first bar is not treated as the first
    // of the column; pieceStart_ lets its own bars be told apart.
    piece->pieceStart_ = barCount_;
    piece->piece_ = true;
    return piece;
}

// Only the last piece of a text may end without a line end. Any other must stop between two
// records; a cut inside one, such as in a quoted field, returns false.
bool BarDecoder::EndPiece(bool last, BarSink& bars) {
    if (last) {
        tokenizer_.Finish();
        if (!Drain(bars)) {
            return false;
        }
    }
    return !error_ && tokenizer_.AtRecordStart();
}

namespace {

void TakeLines(std::vector<CsvLineRange>& lines, const std::vector<CsvLineRange>& piece,
               std::size_t firstLine) {
    for (const CsvLineRange& range : piece) {
        const CsvLineRange moved{range.First + firstLine - 1, range.Last + firstLine - 1};
        if (!lines.empty() && lines.back().Last + 1 >= moved.First) {
            lines.back().Last = std::max(lines.back().Last, moved.Last);
        } else {
            lines.push_back(moved);
        }
    }
}

}  // namespace

// Appends the results of a piece that starts at firstLine. All refusals come before the first
// change, so after false this decoder is as it was. Pieces must be taken in the order of the text.
bool BarDecoder::TakePiece(const BarDecoder& piece, std::size_t firstLine) {
    const std::size_t bars = piece.barCount_ - piece.pieceStart_;
    // The piece must have been read under the same rules as the text before it. One with notes is
    // refused too: a note names lines counted from the start of the piece.
    if (error_ || piece.error_ || piece.footerLine_ != 0 || !piece.notes_.empty() || piece.falling_ ||
        piece.timeRules_.Order != timeRules_.Order || !(piece.times_.Style() == times_.Style()) ||
        barCount_ + bars >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    TakeLines(skipped_, piece.skipped_, firstLine);
    // The bars on either side of the cut could not be held against their neighbours across it.
    const auto moved = [firstLine](Seen seen) {
        seen.Line += firstLine - 1;
        return seen;
    };
    if (bars > 0 && barCount_ > 0) {
        const std::size_t read = barCount_ - pieceStart_;
        const Seen first = moved(piece.firstBar_);
        // The last bar here had no right-hand neighbour until now; the piece's first bar is that
        // neighbour.
        if (read >= 2 && IsOutlier(beforeLastBar_.Bar, lastBar_.Bar, first.Bar)) {
            NoteLine(suspicious_, lastBar_.Line);
        }
        // The piece's first bar lacked its left-hand neighbour, which is the last bar here, so
        // this must run before lastBar_ is replaced below.
        if (bars >= 2 && IsOutlier(lastBar_.Bar, first.Bar, piece.secondBar_.Bar)) {
            NoteLine(suspicious_, first.Line);
        }
        // With a single bar in the piece, the bar before it is the last one here.
        beforeLastBar_ = bars >= 2 ? moved(piece.beforeLastBar_) : lastBar_;
        lastBar_ = moved(piece.lastBar_);
    }
    // Comes after the two bars at the cut, whose lines are lower or equal, to keep the list in
    // rising order.
    TakeLines(suspicious_, piece.suspicious_, firstLine);
    times_.Extend(piece.times_);
    barCount_ += bars;
    return true;
}

// Joins a piece to a decoder that is itself reading the stream, and moves its tokenizer past the
// text that the piece covered. False changes nothing, so the same text can still be fed here.
bool BarDecoder::TakeStreamPiece(const BarDecoder& piece, const BarRecord* firstBar, std::uint64_t bytes) {
    if (!piece.pending_.empty() || !tokenizer_.AtRecordStart() ||
        (layout_.HasTime && firstBar != nullptr && barCount_ > 0 && firstBar->Time <= last_.Instant)) {
        return false;
    }
    // Taken before the tokenizer moves on: the piece's first line is the one at which the stream
    // now stands.
    const std::size_t firstLine = tokenizer_.Line();
    const std::size_t before = barCount_;
    if (!TakePiece(piece, firstLine)) {
        return false;
    }
    // The piece's own stamps, their lines counted from its start; with one bar, the stamp before it
    // is the last one here (the piece began with the stamps from before the text's first piece).
    const auto moved = [firstLine](Stamp stamp) {
        stamp.Line += firstLine - 1;
        return stamp;
    };
    const std::size_t bars = barCount_ - before;
    if (bars >= 2) {
        beforeLast_ = moved(piece.beforeLast_);
        last_ = moved(piece.last_);
    } else if (bars == 1) {
        beforeLast_ = last_;
        last_ = moved(piece.last_);
    }
    tokenizer_.SkipReadApart(piece.Line() - 1, bytes);
    return true;
}
