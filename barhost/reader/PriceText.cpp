/*
 * Turns the text of a price into a double or a fault under given decimal and thousands signs, and
 * finds other signs that would read a text that failed. Plain point decimals go straight to
 * std::from_chars; under other rules the text is first rewritten into a small local buffer in the
 * form from_chars reads. The words for a missing price are looked up only after the number parse
 * has failed. The hint runs the same parser over a list of layouts.
 */
#include "reader/PriceText.h"

#include <text/Ascii.h>

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

using text::IsDigit;

bool IsMissing(std::string_view text) {
    for (const std::string_view marker : {"", "null", "n/a", "#n/a", "-", "nan", "na", "none"}) {
        if (text::EqualsIgnoringAsciiCase(text, marker)) {
            return true;
        }
    }
    return false;
}

PriceParse FromChars(const char* begin, const char* end) {
    // from_chars takes no plus sign; a leading one is harmless.
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+') {
        // In "+-5" the plus stays, so that from_chars fails on it instead of reading -5.
        ++begin;
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        return {0.0, PriceFault::OutOfRange};
    }
    // from_chars stops at the first character it cannot use: "12abc" gives 12 without an error,
    // and only stop != end shows the rest.
    if (error != std::errc() || stop != end) {
        return {0.0, PriceFault::Malformed};
    }
    // The general format also reads "nan" and "inf" as values, so both are sorted out after a
    // successful parse.
    if (std::isnan(value)) {
        return {0.0, PriceFault::Missing};
    }
    if (std::isinf(value)) {
        return {0.0, PriceFault::Infinite};
    }
    return {value, PriceFault::None};
}

// The number in the form from_chars reads: thousands separators out (each group of three digits
// in the integer part), the decimal sign a point. False when the separators are misplaced.
bool Normalise(std::string_view text, const PriceRules& rules, char* out, std::size_t& length) {
    // Must not exceed the buffer ParsePriceText passes in, since this check is what bounds the
    // writes to out.
    constexpr std::size_t room = 64;
    length = 0;
    std::size_t digitsInGroup = 0;
    bool grouped = false;
    bool inFraction = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (length >= room) {
            return false;
        }
        if (rules.Thousands != 0 && c == rules.Thousands && !inFraction) {
            // With a comma as separator, "1,234,567.5" passes with groups of 1, 3 and 3 digits and
            // becomes "1234567.5"; "1234,567" fails here on its first group of 4.
            if (digitsInGroup == 0 || digitsInGroup > 3 || (grouped && digitsInGroup != 3)) {
                return false;
            }
            grouped = true;
            digitsInGroup = 0;
            continue;
        }
        if (c == rules.Decimal || ((c == 'e' || c == 'E') && !inFraction)) {
            if (grouped && digitsInGroup != 3) {
                return false;
            }
            inFraction = true;
            out[length++] = c == rules.Decimal ? '.' : c;
            continue;
        }
        if (c == '.' && rules.Decimal != '.') {
            return false;  // a point where a comma is the decimal sign
        }
        digitsInGroup += IsDigit(c) ? 1 : 0;
        out[length++] = c;
    }
    // A last group with no decimal sign or exponent after it has not been checked yet: "1,23"
    // fails here.
    return !grouped || inFraction || digitsInGroup == 3;
}

}  // namespace

PriceParse ParsePriceText(std::string_view text, const PriceRules& rules) {
    PriceParse parse;
    if (rules.Decimal == '.' && rules.Thousands == 0) {
        parse = FromChars(text.data(), text.data() + text.size());
    } else {
        char buffer[64];
        std::size_t length = 0;
        parse = Normalise(text, rules, buffer, length) ? FromChars(buffer, buffer + length)
                                                       : PriceParse{0.0, PriceFault::Malformed};
    }
    // Looks at the text as given, not at the rewritten buffer.
    if (parse.Fault == PriceFault::Malformed && IsMissing(text)) {
        parse.Fault = PriceFault::Missing;
    }
    return parse;
}

void SayPriceHint(CsvReason& reason, std::string_view text, const PriceRules& rules) {
    // Every layout of numbers the options allow, tried in turn: the first that reads the text is the
    // hint, said as the settings it changes.
    static constexpr PriceRules layouts[] = {{'.', ','}, {',', 0},    {',', '.'},  {'.', ' '},
                                             {',', ' '}, {'.', '\''}, {',', '\''}, {'.', 0}};
    // The order decides between readings: "1,234" is hinted as thousands before a decimal comma is
    // tried, while "1.234,5" fails the first two layouts and is read by the third as 1234.5.
    for (const PriceRules& layout : layouts) {
        if ((layout.Decimal == rules.Decimal && layout.Thousands == rules.Thousands) ||
            ParsePriceText(text, layout).Fault != PriceFault::None) {
            continue;
        }
        OptionMention with{OptionMention::Form::With, {}};
        if (layout.Decimal != rules.Decimal) {
            with.Settings.push_back(OptionSetting(ReadingOption::DecimalComma, {}, layout.Decimal != ','));
        }
        if (layout.Thousands != rules.Thousands) {
            // A layout without a separator has none to name, so the one now in force is named and
            // the last argument marks it as dropped.
            const char thousands = layout.Thousands != 0 ? layout.Thousands : rules.Thousands;
            with.Settings.push_back(
                OptionSetting(ReadingOption::Thousands, std::string(1, thousands), layout.Thousands == 0));
        }
        reason.Say(" (read ").Mention(std::move(with)).Say(")");
        return;
    }
}
