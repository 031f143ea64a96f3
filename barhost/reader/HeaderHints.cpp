/*
 * Judges a single tokenized record by the text of its fields, to tell what stands where a header
 * was expected and to build the words of a hint. Numbers and times are recognised by the price and
 * time parsers themselves, and the separator checks look only at the raw text and the field count.
 */
#include "reader/HeaderHints.h"

#include "reader/FieldText.h"
#include "reader/PriceText.h"
#include "reader/TimeText.h"

#include <array>

namespace {

constexpr std::array<char, 4> Separators = {',', '\t', ';', '|'};

// Any problem the parser reports, under default rules, makes the text no time.
bool IsTime(std::string_view text) {
    const TimeParse time = ParseTime(text, TimeRules{});
    return time.Problem == TimeProblem::None;
}

bool IsNumber(std::string_view text) {
    // Parsing under either rule set, the one with '.' or the one with ',', is enough.
    for (const PriceRules rules : {PriceRules{'.', 0}, PriceRules{',', 0}}) {
        if (ParsePriceText(text, rules).Fault == PriceFault::None) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string SeparatorName(char c) {
    switch (c) {
    case '\t': return "tab";
    case ';': return "semicolon";
    case '|': return "pipe";
    default: return "comma";
    }
}

std::optional<char> SeparatorLine(std::span<const CsvTokenField> fields, char delimiter) {
    if (fields.empty() || fields[0].Quoted) {
        return std::nullopt;
    }
    const std::string_view first = fields[0].Text;
    // Split by another separator, "sep=;" stays one field and its fifth byte is the answer.
    if (fields.size() == 1 && first.size() == 5 && first.starts_with("sep=")) {
        return first[4];
    }
    // Split by ';' itself, the same line gives "sep=" and an empty field; the character is gone
    // from the text, so the delimiter in use is returned.
    if (fields.size() == 2 && first == "sep=" && fields[1].Text.empty() && !fields[1].Quoted) {
        return delimiter;
    }
    return std::nullopt;
}

bool LooksLikeData(std::span<const CsvTokenField> fields) {
    std::size_t values = 0;
    for (const CsvTokenField& field : fields) {
        const std::string_view text = TrimBlanks(field.Text);
        // A field that reads as both number and time counts once, a blank one not at all.
        values += !text.empty() && (IsNumber(text) || IsTime(text)) ? 1 : 0;
    }
    return values >= 4;
}

std::string HeaderExample(std::span<const CsvTokenField> fields) {
    // A first field that also reads as a number is not taken for a time, so the names then start
    // at Open.
    const bool timeFirst =
        !fields.empty() && IsTime(TrimBlanks(fields[0].Text)) && !IsNumber(TrimBlanks(fields[0].Text));
    std::string header = timeFirst ? "Date,Open,High,Low,Close" : "Open,High,Low,Close";
    const std::size_t named = timeFirst ? 5 : 4;
    if (fields.size() > named) {
        header += ",Volume";
    }
    // Index named is Volume, so the extra names start one later, numbered from 1: seven fields
    // with a time first end in Volume,Column7.
    for (std::size_t i = named + 1; i < fields.size(); ++i) {
        header += ",Column" + std::to_string(i + 1);
    }
    return header;
}

std::optional<char> OtherSeparator(std::span<const CsvTokenField> fields, char given) {
    if (fields.size() != 1) {
        return std::nullopt;
    }
    // With several candidates in the text, the order of Separators decides, not their position.
    for (const char c : Separators) {
        if (c != given && fields[0].Text.find(c) != std::string_view::npos) {
            return c;
        }
    }
    return std::nullopt;
}

std::vector<CsvTokenField> SplitAt(const CsvTokenField& field, char separator) {
    std::vector<CsvTokenField> parts;
    const std::string_view text = field.Text;
    std::size_t at = 0;
    while (true) {
        // When no separator is left, find gives npos and min turns it into the text's end, which
        // closes the last part. "a;;b" gives three parts, the middle one empty, and empty text
        // gives one empty part.
        const std::size_t end = std::min(text.find(separator, at), text.size());
        parts.push_back(CsvTokenField{text.substr(at, end - at), field.Line, field.Column + at, false});
        if (end == text.size()) {
            return parts;
        }
        at = end + 1;
    }
}
