/*
 * Maps the names in a CSV header to column positions. Each name is kept twice, lowered for
 * matching and as written for messages, and the price and time columns are then looked up by exact
 * name. Duplicates are reported before missing columns, and the time column is chosen only after
 * both checks pass. Columns with other names are ignored, even when repeated.
 */
#include "CsvHeader.h"

#include <array>
#include <string_view>

#include <text/Ascii.h>

#include "CsvText.h"

namespace {

CsvHeaderParse Fault(std::size_t line, std::size_t column, std::string reason) {
    CsvHeaderParse parse;
    parse.Error = CsvError{line, column, std::move(reason)};
    return parse;
}

}  // namespace

CsvHeaderParse ParseCsvHeader(const std::vector<CsvField>& fields, std::size_t line) {
    std::vector<std::string> names;
    std::vector<std::string> written;
    names.reserve(fields.size());
    std::string scratch;
    for (const CsvField& field : fields) {
        const std::string_view name = TrimBlanks(FieldValue(field, scratch));
        // The name may be a view into scratch, which the next field overwrites, so both lists take
        // copies.
        written.emplace_back(name);
        names.push_back(text::AsciiLower(name));
    }
    // The column of a name; an error when it is there twice.
    std::optional<CsvError> twice;
    // Gives the first match, or nothing when the name is absent, which is no error by itself. Only
    // the first duplicate met over all the lookups is kept: with Close in fields 4 and 5, the
    // error points at field 5 and names both.
    const auto find = [&](std::string_view wanted) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != wanted) {
                continue;
            }
            if (found && !twice) {
                twice = CsvError{fields[i].Line, fields[i].Column,
                                 "column " + Quoted(written[i]) + " appears twice (fields " +
                                     std::to_string(*found + 1) + " and " + std::to_string(i + 1) + ")"};
            }
            if (!found) {
                found = i;
            }
        }
        return found;
    };

    CsvColumns columns;
    columns.FieldCount = fields.size();
    static constexpr std::array<std::string_view, 4> priceNames = {"open", "high", "low", "close"};
    // In the same order as priceNames, as the loop pairs the two by index.
    std::array<std::size_t*, 4> targets = {&columns.Open, &columns.High, &columns.Low, &columns.Close};
    std::string missing;
    for (std::size_t i = 0; i < priceNames.size(); ++i) {
        if (const auto column = find(priceNames[i])) {
            *targets[i] = *column;
        } else {
            std::string title(priceNames[i]);
            title[0] = static_cast<char>(title[0] - 'a' + 'A');
            missing += missing.empty() ? title : ", " + title;
        }
    }
    // All four are looked up before the duplicate check, so a repeated time name is an error even
    // if another column would be used for the time.
    const auto datetime = find("datetime");
    const auto timestamp = find("timestamp");
    const auto date = find("date");
    const auto time = find("time");
    if (twice) {
        return Fault(twice->Line, twice->Column, twice->Reason);
    }
    if (!missing.empty()) {
        // The names found, the first few of them, so that a wrong separator or a missing header shows.
        std::string has;
        for (std::size_t i = 0; i < written.size() && i < 8; ++i) {
            has += (i == 0 ? "" : ", ") + (written[i].empty() ? std::string("(empty)") : Quoted(written[i]));
        }
        if (written.size() > 8) {
            has += ", ...";
        }
        std::string hint = "the first line must name the columns";
        // A header such as Open;High;Low;Close arrives as a single field, so a different separator
        // inside it explains the missing columns better than the general hint.
        if (written.size() == 1) {
            for (const char separator : {';', '\t', '|'}) {
                if (written[0].find(separator) != std::string::npos) {
                    hint = std::string("fields must be separated by commas, not by ") +
                           (separator == '\t' ? "tabs" : std::string("'") + separator + "'");
                    break;
                }
            }
        }
        // A missing column has no place of its own, so the error points at the start of the header
        // line.
        return Fault(line, 1,
                     "missing column" + std::string(missing.find(',') != std::string::npos ? "s " : " ") +
                         missing + " in the header (it has: " + has +
                         "); " + hint);
    }
    // A full date-time column wins over a date and time pair, and datetime over timestamp. A date
    // or a time on its own is used as it is; with none of the four, Time stays unset.
    if (datetime || timestamp) {
        columns.Time = datetime ? datetime : timestamp;
    } else if (date && time) {
        columns.Time = date;
        columns.TimeOfDay = time;
    } else {
        columns.Time = date ? date : time;
    }
    if (columns.Time) {
        columns.TimeHeader = written[*columns.Time];
        if (columns.TimeOfDay) {
            // For a pair the title joins both names as written, such as "Date Time".
            columns.TimeHeader += " " + written[*columns.TimeOfDay];
        }
    }
    return CsvHeaderParse{columns, std::nullopt};
}
