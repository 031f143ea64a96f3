// What the reader has to say about an input or a reading option, a problem or a note, as data: a code
// for what it is, and a text in which the options it names (the option concerned, the setting that
// would help) are data too. Each front-end writes those in its own syntax: barhost's command line as
// --skip-lines 3 (CommandLineText), Python's read_bars as skip_lines=3. The reader's own words never
// name an option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class CsvReasonCode : std::uint8_t {
    // What the input is.
    NotText,      // a zip archive, UTF-16 or UTF-32 text, a NUL byte
    NotUtf8,      // a field that is used is not UTF-8
    GzipDamaged,  // the gzip data cannot be inflated
    GzipCut,      // the gzip data ends inside a member
    // The framing of CSV.
    QuoteMisplaced,  // a quote inside an unquoted field, text after a closing quote
    QuoteUnclosed,   // the input ends inside a quoted field
    LineTooLong,
    FieldCount,  // a row with more or fewer fields than the header
    // The header.
    EmptyInput,
    NoHeader,            // the first line holds prices: the names are missing
    HeaderBelow,         // lines above the header
    HeaderGivenUnread,   // the header given apart is empty or cannot be read
    HeaderTwice,         // a header given apart, and the input has one
    WrongDelimiter,      // the separator given is not that of the header
    SeparatorLineOther,  // a "sep=" line names another separator than the one given
    SkipLinesPastEnd,
    MissingColumns,  // price columns the header does not have
    ColumnNotFound,  // a column named by the user that the header does not have
    ColumnTwice,     // a column that is used appears twice
    ColumnForTwo,    // one column found for two prices
    // The rows.
    MissingPrice,
    NotANumber,  // a price that is malformed, infinite or out of a double's range
    MissingTime,
    NotATime,  // a time, date or time of day that cannot be read
    AmbiguousDate,
    RepeatedTime,
    TimeOutOfOrder,
    TimeOutOfRange,  // a time the caller cannot hold (TimeLimits)
    RowAfterFooter,
    NoBars,
    TooManyBars,
    PieceApart,  // a piece read apart that must be read in one go: never a reading's result
    // The options.
    OptionValue,     // a value an option does not take
    OptionConflict,  // options that exclude each other
    // Notes.
    SeparatorPicked,
    SeparatorLine,  // a "sep=" line passed over
    HeaderNotUtf8,
    CloseChosen,  // the close taken from one column of several that could be it
    NoTimeColumn,
    HeaderRepeated,
    Footer,
    DatesSettled,  // the order of day and month decided from the rows
    NewestFirst,
    RowsSkipped,
    BarsSuspicious,
    FlatPrices,  // prices that never move by the comparisons' tolerance
};
inline constexpr std::size_t CsvReasonCodeCount = static_cast<std::size_t>(CsvReasonCode::FlatPrices) + 1;

// "not_a_number": the code as a program matches it.
std::string_view CodeName(CsvReasonCode code);

// The reading options (their names and values: ReadingOptions.h).
enum class ReadingOption : std::uint8_t {
    Delimiter,
    DecimalComma,
    Thousands,
    Columns,
    SkipLines,
    Comment,
    DateFormat,
    Epoch,
    Header,
    SkipInvalid,
};

// An option as a reason names it, with a value or without.
struct OptionSetting {
    explicit OptionSetting(ReadingOption option, std::string value = {}, bool off = false)
        : Option(option), Value(std::move(value)), Off(off) {}
    // --columns KEY=NAME: the name of one column.
    static OptionSetting ColumnName(std::string_view column, std::string name, bool placeholder = false) {
        OptionSetting setting(ReadingOption::Columns, std::move(name));
        setting.Column = column;
        setting.Placeholder = placeholder;
        return setting;
    }

    ReadingOption Option;
    // As the command line writes it ("3", ",", "%d/%m/%Y"); empty for a flag. For Columns: the name
    // of the column, Column saying which one it is (time, open, high, low or close).
    std::string Value;
    std::string Column;
    bool Off = false;          // the option left out (a flag: not given)
    bool Placeholder = false;  // Value stands for what the user fills in ("NAME"), not a value
    friend bool operator==(const OptionSetting&, const OptionSetting&) = default;
};

struct OptionMention {
    enum class Form : std::uint8_t {
        Name,   // the option itself: --delimiter; delimiter=
        Give,   // the option with its value: --skip-lines 3; skip_lines=3
        OneOf,  // one of the values of one option: --epoch s, ms or us; epoch='s', 'ms' or 'us'
        With,   // the settings that would read it: with --decimal-comma --thousands .
        Given,  // the value the user gave, as the user gave it: '-1'; -1
        Value,  // a value of the option, as it is written: time=NAME,close=NAME; {'time': NAME, 'close': NAME}
        Help,   // where the front-end lists the forms of times it reads (no setting)
    };
    Form Shape = Form::Name;
    std::vector<OptionSetting> Settings;
    friend bool operator==(const OptionMention&, const OptionMention&) = default;
};

class CsvReason {
public:
    // Text, or an option named.
    struct Piece {
        std::string Text;
        std::optional<OptionMention> Mention;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    CsvReason() = default;
    explicit CsvReason(CsvReasonCode code) : code_(code) {}

    CsvReasonCode Code() const { return code_; }
    const std::vector<Piece>& Pieces() const { return pieces_; }
    // The options the reason names, each once, in order.
    std::vector<ReadingOption> Options() const;
    // The text, each option written by write.
    std::string Text(const std::function<std::string(const OptionMention&)>& write) const;

    CsvReason& Say(std::string_view text);
    CsvReason& Say(std::size_t number);
    CsvReason& Name(ReadingOption option);
    CsvReason& Give(ReadingOption option, std::string value = {});
    CsvReason& Give(OptionSetting setting);
    CsvReason& Given(ReadingOption option, std::string value);
    CsvReason& Mention(OptionMention mention);
    // Another reason's pieces, as part of this one.
    CsvReason& Say(const CsvReason& part);

    friend bool operator==(const CsvReason&, const CsvReason&) = default;

private:
    CsvReasonCode code_ = CsvReasonCode::NotText;
    std::vector<Piece> pieces_;
};

// The reason in barhost's words: options as its command line writes them (--thousands ,).
std::string CommandLineText(const CsvReason& reason);
