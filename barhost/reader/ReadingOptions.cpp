/*
 * Ties each reading option to its command-line name, its keyword and its field in CsvReadOptions,
 * and turns the text of a value into that field or into a worded refusal. One table holds the
 * names and kinds, and the lookups walk it. SetReadingOption sends an option with a value to its
 * parser, while SetReadingFlag sets the two that are only on or off. An empty OptionProblem means
 * that the value was taken. Conflicts between two options are left to CheckReadingOptions, to be
 * called once all are set, so the order in which options are given does not matter to it.
 */
#include "reader/ReadingOptions.h"

#include "reader/ColumnMap.h"
#include "reader/FieldText.h"

#include <text/Utf8.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// An option needs a row here before RuleOf may be asked for it. The lookups give out pointers into
// this table, which stay valid for the whole run.
constexpr ReadingOptionRule Rules[] = {
    {ReadingOption::SkipInvalid, "--skip-invalid", "skip_invalid", OptionKind::Flag},
    {ReadingOption::Delimiter, "--delimiter", "delimiter", OptionKind::Text},
    {ReadingOption::DecimalComma, "--decimal-comma", "decimal_comma", OptionKind::Flag},
    {ReadingOption::Thousands, "--thousands", "thousands", OptionKind::Text},
    {ReadingOption::Columns, "--columns", "columns", OptionKind::Text},
    {ReadingOption::SkipLines, "--skip-lines", "skip_lines", OptionKind::Count},
    {ReadingOption::Comment, "--comment", "comment", OptionKind::Text},
    {ReadingOption::DateFormat, "--date-format", "date_format", OptionKind::Text},
    {ReadingOption::Epoch, "--epoch", "epoch", OptionKind::Text},
    {ReadingOption::Header, "--header", "header", OptionKind::Text},
};

// A separator named or written: "tab" or "\t", ";", "|", ",".
std::optional<char> Separator(std::string_view text) {
    // Takes the word, the two characters backslash and t, or a tab itself.
    if (text == "tab" || text == "\\t" || text == "\t") {
        return '\t';
    }
    if (text == "comma") {
        return ',';
    }
    if (text == "semicolon") {
        return ';';
    }
    if (text == "pipe") {
        return '|';
    }
    // The whole text is compared, so text[0] is all of it; ",;" is refused instead of being cut to
    // its first character.
    if (text == "," || text == ";" || text == "|") {
        return text[0];
    }
    return std::nullopt;
}

// A whole number from the text alone, no sign, no spaces.
std::optional<std::size_t> WholeNumber(std::string_view text) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars into an unsigned type takes no sign, so "-1" is an error; "12x" stops before the
    // end, and a number too large for size_t comes back as out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::string Text(std::string_view value) { return std::string(value); }

// "OPTION wants ..., not VALUE".
CsvReason Wants(ReadingOption option, std::string_view what, std::string_view value) {
    return CsvReason(CsvReasonCode::OptionValue)
        .Name(option)
        .Say(" wants ")
        .Say(what)
        .Say(", not ")
        .Given(option, Text(value));
}

// The value parsed into field, or where it did not parse, "OPTION wants WHAT, not VALUE".
template <typename Value>
OptionProblem Store(std::optional<Value> parsed, Value& field, ReadingOption option, std::string_view what,
                    std::string_view value) {
    // The field is written only after a successful parse, so a refused value leaves the earlier
    // setting in place. A second valid value simply replaces the first.
    if (!parsed) {
        return Wants(option, what, value);
    }
    field = std::move(*parsed);
    return std::nullopt;
}

std::optional<char> ThousandsSeparator(std::string_view value) {
    if (value != "," && value != "." && value != " " && value != "'") {
        return std::nullopt;
    }
    return value[0];
}

std::optional<std::string> CommentMark(std::string_view value) {
    // One character, which in UTF-8 may take up to four bytes (a section sign, an asterism).
    const bool oneCharacter = !value.empty() && text::Utf8Length(value, 0) == value.size();
    // A quote or a separator can also open a data row, whose first field may be quoted or empty,
    // and as a comment mark it would make such a row look like a comment.
    if (!oneCharacter || value == "\"" || value == " " || Separator(value)) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<EpochUnit> EpochUnitNamed(std::string_view value) {
    static constexpr std::pair<std::string_view, EpochUnit> units[] = {{"s", EpochUnit::Seconds},
                                                                       {"ms", EpochUnit::Milliseconds},
                                                                       {"us", EpochUnit::Microseconds},
                                                                       {"ns", EpochUnit::Nanoseconds}};
    // Names are compared exactly, so "MS" is refused.
    for (const auto& [name, unit] : units) {
        if (value == name) {
            return unit;
        }
    }
    return std::nullopt;
}

OptionProblem DateFormat(CsvReadOptions& options, std::string_view value) {
    const DateFormatParse format = ParseDateFormat(value);
    // ParseDateFormat words its own refusal, which is why this does not go through Store. Only the
    // order is taken over, and the epoch unit in options.Times is left alone.
    if (format.Error) {
        return format.Error;
    }
    options.Times.Order = format.Order;
    return std::nullopt;
}

// One NAME of --columns: up to the next comma, or in double quotes, where a comma is text and a
// doubled quote stands for one. Moves at past it and the comma after it.
OptionProblem ColumnValue(std::string_view text, std::size_t& at, std::string& value) {
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    value.clear();
    if (at < text.size() && text[at] == '"') {
        // open counts from 0, and the message below adds 1 so that the user reads a position
        // counted from 1.
        const std::size_t open = at++;
        while (true) {
            if (at >= text.size()) {
                return CsvReason(CsvReasonCode::OptionValue)
                    .Name(ReadingOption::Columns)
                    .Say(": the quote at ")
                    .Say(open + 1)
                    .Say(" is never closed (a name with a comma is written in double quotes, a quote inside "
                         "doubled: ")
                    .Give(OptionSetting::ColumnName("close", "Close, USD"))
                    .Say(")");
            }
            // The doubled quote must be tested before the closing one, or "a""b" would end after
            // the a; this way it yields a"b.
            if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                value += '"';
                at += 2;
            } else if (text[at] == '"') {
                ++at;
                break;
            } else {
                value += text[at++];
            }
        }
        // Blanks may stand between the closing quote and the comma, but other text there points to
        // a quote inside the name that was not doubled.
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        if (at < text.size() && text[at] != ',') {
            return CsvReason(CsvReasonCode::OptionValue)
                .Name(ReadingOption::Columns)
                .Say(": text after the closing quote of \"" + value + "\" (a quote inside is doubled)");
        }
    } else {
        // find gives npos when no comma follows, and min turns that into the end of the text.
        // Blanks around the name go, those inside it stay.
        const std::size_t end = std::min(text.find(',', at), text.size());
        value = TrimBlanks(text.substr(at, end - at));
        at = end;
    }
    // At the end of the text there is no comma to step over, so at never passes text.size().
    at += at < text.size() ? 1 : 0;
    return std::nullopt;
}

// The name given for a column key (time, open, high, low, close); null for another key.
std::string* ColumnOf(ColumnNames& names, std::string_view normalKey) {
    // The pointers lead into names, so a caller can both read and set the column through the
    // result. The key is compared as it is and must already have gone through NormalName.
    const std::pair<std::string_view, std::string*> keys[] = {{"time", &names.Time},
                                                              {"open", &names.Open},
                                                              {"high", &names.High},
                                                              {"low", &names.Low},
                                                              {"close", &names.Close}};
    for (const auto& [key, name] : keys) {
        if (key == normalKey) {
            return name;
        }
    }
    return nullptr;
}

// "time=Gmt time,close=Last" into names; a name with a comma in double quotes (close="Close, USD"),
// a quote in it doubled.
// "--columns wants time=NAME,...,close=NAME (any of them), not 'item'".
CsvReason ColumnsWanted(std::string_view item) {
    OptionMention form{OptionMention::Form::Value, {}};
    // The same five keys stand in ColumnOf and in the loop of SetColumnName; a new column has to
    // be added to all three.
    for (const char* column : {"time", "open", "high", "low", "close"}) {
        form.Settings.push_back(OptionSetting::ColumnName(column, "NAME", true));
    }
    return CsvReason(CsvReasonCode::OptionValue)
        .Name(ReadingOption::Columns)
        .Say(" wants ")
        .Mention(std::move(form))
        .Say(" (any of them), not ")
        .Given(ReadingOption::Columns, Text(item));
}

OptionProblem Columns(ColumnNames& names, std::string_view text) {
    std::size_t at = 0;
    // Names are collected here and moved out only when the whole text has been accepted. A refusal
    // thus leaves names as it was, and a success replaces all five, also those the text does not
    // mention.
    ColumnNames given;
    // The last name given unquoted, where it starts, for a name cut at a comma of its own.
    std::string lastKey;
    std::size_t lastStart = 0;
    // An empty text skips the loop and clears every name. One comma at the very end is accepted
    // too, because ColumnValue steps over it to the end of the text.
    while (at < text.size()) {
        const std::size_t itemStart = at;
        const std::size_t equals = text.find('=', at);
        const std::size_t comma = text.find(',', at);
        // An equals sign after the next comma belongs to a later item. With no comma left, npos is
        // larger than every position, so the comparison still holds.
        const bool hasKey = equals != std::string_view::npos && equals < comma;
        const std::string_view key = hasKey ? text.substr(itemStart, equals - itemStart) : std::string_view();
        std::string value;
        if (hasKey) {
            // Skipping the blanks first makes lastStart point at the name itself, and lets a quote
            // after blanks be recognised.
            at = text.find_first_not_of(' ', equals + 1);
            at = at == std::string_view::npos ? text.size() : at;
            const bool quoted = at < text.size() && text[at] == '"';
            // A quoted name cannot have been cut at a comma of its own, so the key is forgotten
            // and a stray item after it gets the general message.
            lastKey = quoted ? std::string() : NormalName(key);
            lastStart = at;
            if (auto problem = ColumnValue(text, at, value)) {
                return problem;
            }
        } else {
            // No key, so only the position moves, past the comma or to the end, which gives the
            // message below the full item to quote.
            at = std::min(comma, text.size()) + (comma == std::string_view::npos ? 0 : 1);
        }
        std::string_view item = TrimBlanks(text.substr(itemStart, at - itemStart));
        item = item.ends_with(',') ? item.substr(0, item.size() - 1) : item;
        // In "close=Close, USD" the first item gives lastKey "close" and lastStart 6. The second
        // item, "USD", has no key, so the text from 6 on, "Close, USD", is offered back in double
        // quotes.
        if (!hasKey && !lastKey.empty() && !item.empty()) {
            // close=Close, USD: the name holds a comma, and it was not quoted.
            std::string_view name = TrimBlanks(text.substr(lastStart, at - lastStart));
            name = name.ends_with(',') ? name.substr(0, name.size() - 1) : name;
            return ColumnsWanted(item)
                .Say(": a name with a comma is written in double quotes, as in ")
                .Give(OptionSetting::ColumnName(lastKey, Text(name)));
        }
        // ColumnOf serves only as a test of the key here. With empty names and unknown keys
        // refused at this point, what SetColumnName can still refuse is a key given twice or one
        // column given for two keys.
        if (!hasKey || value.empty() || ColumnOf(given, NormalName(key)) == nullptr) {
            return ColumnsWanted(item);
        }
        if (auto problem = SetColumnName(given, key, value)) {
            return problem;
        }
    }
    names = std::move(given);
    return std::nullopt;
}

OptionProblem Header(CsvReadOptions& options, std::string_view value) {
    // Unlike the options that go through Store, a second header is an error and does not replace
    // the first.
    if (options.Header) {
        return CsvReason(CsvReasonCode::OptionValue)
            .Name(ReadingOption::Header)
            .Say(" given twice (as '" + *options.Header + "' first)");
    }
    if (value.empty()) {
        return CsvReason(CsvReasonCode::OptionValue)
            .Name(ReadingOption::Header)
            .Say(" needs a value that is not empty");
    }
    // Kept as written; it is not split into names here.
    options.Header = value;
    return std::nullopt;
}

}  // namespace

std::span<const ReadingOptionRule> ReadingOptionRules() { return Rules; }

const ReadingOptionRule& RuleOf(ReadingOption option) {
    // The result of find_if is dereferenced without a test, which relies on the option having its
    // row in Rules.
    return *std::find_if(std::begin(Rules), std::end(Rules),
                         [option](const ReadingOptionRule& rule) { return rule.Option == option; });
}

const ReadingOptionRule* FindCommandLineOption(std::string_view name) {
    for (const ReadingOptionRule& rule : Rules) {
        // The whole name is compared, dashes included, so a value joined to it with an equals sign
        // has to be split off before the call. An unknown name gives null.
        if (rule.CommandLine == name) {
            return &rule;
        }
    }
    return nullptr;
}

const ReadingOptionRule* FindKeyword(std::string_view keyword) {
    for (const ReadingOptionRule& rule : Rules) {
        if (rule.Keyword == keyword) {
            return &rule;
        }
    }
    return nullptr;
}

OptionProblem SetReadingOption(CsvReadOptions& options, ReadingOption option, std::string_view value) {
    // There is no default case: the two flags leave by break and reach the refusal at the end, as
    // would an option added to the enum without a case of its own.
    switch (option) {
    case ReadingOption::Delimiter:
        return Store(Separator(value), options.Delimiter, option, ", ; | or tab", value);
    case ReadingOption::Thousands:
        return Store(ThousandsSeparator(value), options.Thousands, option, ", . ' or a space", value);
    // Replaces all column names given before; SetColumnName is the way to add one at a time.
    case ReadingOption::Columns: return Columns(options.Columns, value);
    case ReadingOption::SkipLines:
        return Store(WholeNumber(value), options.SkipLines, option, "a number of lines", value);
    case ReadingOption::Comment:
        return Store(CommentMark(value), options.Comment, option,
                     "the one character that starts comment lines, such as #", value);
    case ReadingOption::DateFormat: return DateFormat(options, value);
    case ReadingOption::Epoch:
        return Store(EpochUnitNamed(value), options.Times.Epoch, option,
                     "s, ms, us or ns (seconds, milli-, micro- or nanoseconds)", value);
    case ReadingOption::Header: return Header(options, value);
    case ReadingOption::DecimalComma:
    case ReadingOption::SkipInvalid: break;
    }
    return CsvReason(CsvReasonCode::OptionValue).Name(option).Say(" takes no value");
}

void SetReadingFlag(CsvReadOptions& options, ReadingOption option, bool on) {
    // on may be false, so a flag can also be taken back. An option that is no flag is passed over
    // without a message.
    if (option == ReadingOption::DecimalComma) {
        options.DecimalComma = on;
    } else if (option == ReadingOption::SkipInvalid) {
        options.SkipInvalid = on;
    }
}

OptionProblem SetColumnName(ColumnNames& names, std::string_view key, std::string_view name) {
    // The key is normalised before the lookup, as ColumnOf expects; the name is stored as given
    // and normalised only for comparison.
    const std::string normal = NormalName(key);
    std::string* const target = ColumnOf(names, normal);
    if (target == nullptr) {
        return Wants(ReadingOption::Columns, "the columns time, open, high, low and close", key);
    }
    if (name.empty()) {
        return CsvReason(CsvReasonCode::OptionValue)
            .Name(ReadingOption::Columns)
            .Say(" needs a name for " + normal);
    }
    // Beyond refusing a second name, this makes sure that the target is empty in the loop below,
    // so the column is not compared with itself.
    if (!target->empty()) {
        return CsvReason(CsvReasonCode::OptionValue)
            .Name(ReadingOption::Columns)
            .Say(" names " + normal + " twice ('" + *target + "', then '" + Text(name) + "')");
    }
    // One column for two prices would change the values silently.
    for (const char* other : {"time", "open", "high", "low", "close"}) {
        // The five keys are those ColumnOf knows, so the result is not null and may be used
        // without a test.
        const std::string* otherName = ColumnOf(names, other);
        // Names are compared in normal form, so two spellings that NormalName makes equal count as
        // one column.
        if (!otherName->empty() && NormalName(*otherName) == NormalName(name)) {
            return CsvReason(CsvReasonCode::OptionValue)
                .Name(ReadingOption::Columns)
                .Say(" gives '" + Text(name) + "' for both " + other + " and " + normal +
                     ": each needs a column of its own");
        }
    }
    *target = name;
    return std::nullopt;
}

// On a refusal names stays unchanged, and on success names set earlier are gone.
OptionProblem ParseColumnNames(std::string_view text, ColumnNames& names) { return Columns(names, text); }

OptionProblem CheckReadingOptions(const CsvReadOptions& options) {
    // With a decimal comma the point is free to separate thousands, as in "1.234,5"; the comma is
    // not, because "1,234" could then be read both ways.
    if (options.DecimalComma && options.Thousands == ',') {
        return CsvReason(CsvReasonCode::OptionConflict)
            .Give(ReadingOption::DecimalComma)
            .Say(" and ")
            .Give(ReadingOption::Thousands, ",")
            .Say(" cannot both take the comma");
    }
    // The mirror case: without the decimal comma, "1.234" would have two readings. A blank or an
    // apostrophe clashes with neither decimal sign and needs no check.
    if (!options.DecimalComma && options.Thousands == '.') {
        return CsvReason(CsvReasonCode::OptionConflict)
            .Give(ReadingOption::Thousands, ".")
            .Say(" needs ")
            .Give(ReadingOption::DecimalComma)
            .Say(": the point is the decimal sign otherwise");
    }
    return std::nullopt;
}
