// The date formats of --date-format (TimeText.h): a pattern such as %d/%m/%Y to the order of its
// date, and the patterns that would settle an ambiguous date.
#include "reader/TimeFields.h"
#include "reader/TimeText.h"

#include <string>

DateFormatParse ParseDateFormat(std::string_view pattern) {
    DateFormatParse parse;
    std::string letters;
    std::string between;  // the literal text between the date's three fields
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            letters += pattern[++i];
        } else if (letters.size() == 1 || letters.size() == 2) {
            between += pattern[i];
        }
    }
    // The date's fields as Y, m and d, whatever form each takes (%y, %b, %B).
    std::string date = letters.substr(0, 3);
    bool named = false;
    for (char& c : date) {
        named = named || c == 'b' || c == 'B';
        c = c == 'y' ? 'Y' : (c == 'b' || c == 'B') ? 'm' : c;
    }
    const std::string clock = letters.size() > 3 ? letters.substr(3) : "";
    const bool same = between.size() == 2 && between[0] == between[1] && IsDateSeparator(between[0]);
    // A month name also goes with spaces: %d %b %Y, %b %d %Y, %b %d, %Y.
    const bool spaced = named && (between == "  " || between == " , " || between == ", ");
    const bool separated = same || spaced;
    if (date == "Ymd" && (separated || (between.empty() && !named))) {
        parse.Order = DateOrder::YearFirst;
    } else if (date == "mdY" && separated) {
        parse.Order = DateOrder::MonthFirst;
    } else if (date == "dmY" && separated) {
        parse.Order = DateOrder::DayFirst;
    }
    const bool clockKnown =
        clock.empty() || clock == "HM" || clock == "HMS" || clock == "IMp" || clock == "IMSp";
    if (parse.Order == DateOrder::Unknown || !clockKnown) {
        parse.Order = DateOrder::Unknown;
        parse.Error =
            CsvReason(CsvReasonCode::OptionValue)
                .Give(ReadingOption::DateFormat, std::string(pattern))
                .Say(": supported are the year (%Y, or %y of two digits), the month (%m, or its name "
                     "%b or %B) and the day (%d) in the order Y m d, m d Y or d m Y, separated by -, / "
                     "or . (a month name also by spaces), then optionally %H:%M[:%S], or "
                     "%I:%M[:%S] %p on a 12-hour clock (such as %d/%m/%Y %H:%M or %d-%b-%y)");
    }
    return parse;
}
OptionMention DateFormatChoices(const TimeStyle& style) {
    const char separator = style.DateSeparator == 0 ? '/' : style.DateSeparator;
    const std::string year = style.ShortYear ? "%y" : "%Y";
    const auto pattern = [&](const char* first, const char* second) {
        return OptionSetting(ReadingOption::DateFormat,
                             std::string(first) + separator + second + separator + year);
    };
    return OptionMention{OptionMention::Form::OneOf, {pattern("%d", "%m"), pattern("%m", "%d")}};
}
