#include "reader/ColumnMap.h"

#include "reader/FieldText.h"

#include <text/Ascii.h>
#include <text/Compose.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

std::string NormalName(std::string_view name) {
    // A byte order mark inside the text: a second file's, where two exports were joined with cat.
    if (name.starts_with("\xEF\xBB\xBF")) {
        name.remove_prefix(3);
    }
    name = TrimBlanks(name);
    while (!name.empty() && name.back() == '*') {
        name.remove_suffix(1);
    }
    if (name.size() >= 2 && name.front() == '<' && name.back() == '>') {
        name = TrimBlanks(name.substr(1, name.size() - 2));
    }
    // A header written decomposed (NFD) matches a name given composed (NFC), and the other way round.
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return text::AsciiLower(ascii ? name : text::ComposeLatin(name));
}

namespace {

ColumnMapping Fault(std::size_t line, std::size_t column, CsvReason reason) {
    ColumnMapping mapping;
    mapping.Error = CsvError{line, column, std::move(reason)};
    return mapping;
}

}  // namespace

ColumnMapping MapColumns(std::span<const CsvTokenField> header, std::size_t line, const ColumnNames& given) {
    std::vector<std::string> names;
    std::vector<std::string> written;
    // Names that are not UTF-8, read as the code page a spreadsheet saves in; empty for the others.
    std::vector<std::string> recoded;
    std::string notUtf8;
    bool undefinedInLatin1 = false;
    for (const CsvTokenField& field : header) {
        const std::string_view name = TrimBlanks(field.Text);
        names.push_back(NormalName(field.Text));
        if (FindUtf8Fault(name)) {
            recoded.push_back(Windows1252ToUtf8(name));
            for (const char c : name) {
                undefinedInLatin1 = undefinedInLatin1 || (static_cast<unsigned char>(c) >= 0x80 &&
                                                          static_cast<unsigned char>(c) < 0xA0);
            }
            if (notUtf8.empty()) {
                notUtf8 = Quoted(name) + " reads as '" + recoded.back() + "'";
            }
            written.push_back(recoded.back());
        } else {
            recoded.emplace_back();
            written.emplace_back(name);
        }
    }
    std::optional<CsvError> twice;
    // The column of the first of names found; an error when that name is there twice.
    const auto find = [&](std::initializer_list<std::string_view> wanted,
                          bool orRecoded = false) -> std::optional<std::size_t> {
        for (const std::string_view name : wanted) {
            std::optional<std::size_t> found;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] != name &&
                    !(orRecoded && !recoded[i].empty() && NormalName(recoded[i]) == name)) {
                    continue;
                }
                if (found && !twice) {
                    twice = CsvError{header[i].Line, header[i].Column,
                                     CsvReason(CsvReasonCode::ColumnTwice)
                                         .Say("column " + Quoted(written[i]) + " appears twice (fields ")
                                         .Say(*found + 1)
                                         .Say(" and ")
                                         .Say(i + 1)
                                         .Say(")")};
                }
                found = found ? found : i;
            }
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    };
    const auto findGiven = [&](const std::string& name, std::initializer_list<std::string_view> usual) {
        if (name.empty()) {
            return find(usual);
        }
        const std::string normal = NormalName(name);
        return find({normal}, true);
    };

    CsvColumns columns;
    columns.FieldCount = header.size();
    const std::optional<std::size_t> open = findGiven(given.Open, {"open"});
    const std::optional<std::size_t> high = findGiven(given.High, {"high"});
    const std::optional<std::size_t> low = findGiven(given.Low, {"low"});
    // A settlement file's Settle is its price of the day, before its Last.
    std::optional<std::size_t> close =
        findGiven(given.Close, {"close", "close/last", "settle", "settlement", "last"});
    if (!close && given.Close.empty()) {
        close = find({"price"});
    }
    std::optional<std::size_t> time;
    std::optional<std::size_t> timeOfDay;
    if (!given.Time.empty()) {
        time = findGiven(given.Time, {});
    } else if ((time = find({"datetime", "date time", "date/time", "date_time", "timestamp", "time stamp",
                             "gmt time", "utc time", "local time", "time (utc)", "datetime (utc)",
                             "timestamp (utc)", "date (utc)", "open time", "open_time", "datum/zeit"}))) {
    } else {
        // A date, and the time of day beside it where there is one.
        const auto date =
            find({"date", "trade date", "trading date", "tradedate", "trade_date", "datum", "fecha"});
        const auto clock = find({"time", "trade time", "zeit", "uhrzeit", "hora"});
        time = date ? date : clock;
        timeOfDay = date && clock ? clock : std::nullopt;
    }
    if (twice) {
        return Fault(twice->Line, twice->Column, twice->Reason);
    }

    // The names found, the first few of them, so that a wrong separator or a missing header shows.
    std::string has;
    for (std::size_t i = 0; i < written.size() && i < 8; ++i) {
        has += (i == 0 ? "" : ", ") + (written[i].empty() ? std::string("(empty)") : Quoted(written[i]));
    }
    if (written.size() > 8) {
        has += ", ...";
    }
    const std::string codePage = undefinedInLatin1 ? "Windows-1252" : "Latin-1 or Windows-1252";
    const std::string recodedNote =
        notUtf8.empty() ? "" : "; the header is not UTF-8 (" + notUtf8 + " in " + codePage + ")";

    // A name the user gave that the header lacks is said as such, first.
    const std::pair<std::string_view, const std::string*> givenNames[] = {{"time", &given.Time},
                                                                          {"open", &given.Open},
                                                                          {"high", &given.High},
                                                                          {"low", &given.Low},
                                                                          {"close", &given.Close}};
    const std::optional<std::size_t>* const foundFor[] = {&time, &open, &high, &low, &close};
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string& name = *givenNames[k].second;
        if (!name.empty() && !*foundFor[k]) {
            return Fault(line, 1,
                         CsvReason(CsvReasonCode::ColumnNotFound)
                             .Say("no column " + Quoted(name) + " in the header (")
                             .Give(OptionSetting::ColumnName(givenNames[k].first, name))
                             .Say("; it has: " + has + ")" + recodedNote));
        }
    }
    const std::array<std::pair<const char*, const std::optional<std::size_t>*>, 4> prices = {
        {{"Open", &open}, {"High", &high}, {"Low", &low}, {"Close", &close}}};
    std::string missing;
    std::size_t missingCount = 0;
    for (const auto& [title, column] : prices) {
        if (!*column) {
            missing += (missing.empty() ? "" : ", ") + std::string(title);
            ++missingCount;
        }
    }
    if (!missing.empty()) {
        CsvReason reason(CsvReasonCode::MissingColumns);
        reason.Say("missing column" + std::string(missingCount > 1 ? "s " : " ") + missing +
                   " in the header (it has: " + has + ")" + recodedNote);
        if (!close && find({"adj close", "adjusted close"})) {
            reason.Say("; 'Adj Close' is not taken for the close (it is adjusted): name the close with ")
                .Give(OptionSetting::ColumnName("close", "NAME", true));
        } else {
            reason.Say("; the first line must name the columns, or ")
                .Name(ReadingOption::Columns)
                .Say(" names them");
        }
        ColumnMapping mapping = Fault(line, 1, std::move(reason));
        mapping.MissingPrices = true;
        mapping.NamesNothing = missingCount == 4 && !time;
        return mapping;
    }
    // One column for two prices (or for a price and the time) would change the values silently.
    const std::pair<const char*, std::optional<std::size_t>> roles[] = {
        {"time", time}, {"open", open}, {"high", high}, {"low", low}, {"close", close}};
    for (std::size_t a = 0; a < 5; ++a) {
        for (std::size_t b = a + 1; b < 5; ++b) {
            if (roles[a].second && roles[a].second == roles[b].second) {
                return Fault(line, 1,
                             CsvReason(CsvReasonCode::ColumnForTwo)
                                 .Say("column " + Quoted(written[*roles[a].second]) + " would be both the " +
                                      roles[a].first + " and the " + roles[b].first + ": name each with ")
                                 .Give(OptionSetting::ColumnName(roles[b].first, "NAME", true)));
            }
        }
    }
    columns.Open = *open;
    columns.High = *high;
    columns.Low = *low;
    columns.Close = *close;
    columns.Time = time;
    columns.TimeOfDay = timeOfDay;
    ColumnMapping mapping;
    if (!notUtf8.empty()) {
        mapping.Notes.push_back(CsvReason(CsvReasonCode::HeaderNotUtf8)
                                    .Say("the header is not UTF-8: " + notUtf8 + " in " + codePage +
                                         ", as a spreadsheet saves it; the names are read so"));
    }
    const std::optional<std::size_t> last = find({"last"});
    if (given.Close.empty() && last && *last != *close && names[*close] != "close") {
        mapping.Notes.push_back(CsvReason(CsvReasonCode::CloseChosen)
                                    .Say("the close is taken from " + Quoted(written[*close]) +
                                         ", not from " + Quoted(written[*last]) + " (")
                                    .Give(OptionSetting::ColumnName("close", written[*last]))
                                    .Say(" takes that)"));
    }
    if (time) {
        columns.TimeHeader = written[*time];
        if (timeOfDay) {
            columns.TimeOfDayHeader = written[*timeOfDay];
        }
    } else {
        mapping.Notes.push_back(
            CsvReason(CsvReasonCode::NoTimeColumn)
                .Say("no time column among " + has + " (Date, Time, Datetime, Timestamp and the like; ")
                .Give(OptionSetting::ColumnName("time", "NAME", true))
                .Say(" names one): the bars are taken in file order and no order check ran"));
    }
    mapping.Columns = std::move(columns);
    return mapping;
}

bool IsHeaderAgain(std::span<const CsvTokenField> row, std::span<const std::string> header) {
    if (row.size() != header.size()) {
        return false;
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (NormalName(row[i].Text) != header[i]) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> HeaderNames(std::span<const CsvTokenField> header) {
    std::vector<std::string> names;
    for (const CsvTokenField& field : header) {
        names.push_back(NormalName(field.Text));
    }
    return names;
}
