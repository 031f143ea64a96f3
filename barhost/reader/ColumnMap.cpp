#include "reader/ColumnMap.h"

#include "reader/FieldText.h"

#include <text/Ascii.h>
#include <text/Compose.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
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

// The header's names as they are compared, as messages show them, and read as the code page a
// spreadsheet saves in where they are not UTF-8.
struct HeaderNamesRead {
    std::vector<std::string> Normal;
    std::vector<std::string> Written;
    std::vector<std::string> Recoded;  // empty for a name that is UTF-8
    std::string NotUtf8;               // the first name that is not, and how it reads
    bool UndefinedInLatin1 = false;    // a byte that only Windows-1252 defines

    std::string CodePage() const { return UndefinedInLatin1 ? "Windows-1252" : "Latin-1 or Windows-1252"; }
    // "; the header is not UTF-8 (...)", for a message; "" when it is.
    std::string RecodedNote() const {
        return NotUtf8.empty() ? "" : "; the header is not UTF-8 (" + NotUtf8 + " in " + CodePage() + ")";
    }
    // The first few names, so that a wrong separator or a missing header shows.
    std::string Has() const {
        std::string has;
        for (std::size_t i = 0; i < Written.size() && i < 8; ++i) {
            has += (i == 0 ? "" : ", ") + (Written[i].empty() ? std::string("(empty)") : Quoted(Written[i]));
        }
        return Written.size() > 8 ? has + ", ..." : has;
    }
};

HeaderNamesRead ReadNames(std::span<const CsvTokenField> header) {
    HeaderNamesRead read;
    for (const CsvTokenField& field : header) {
        const std::string_view name = TrimBlanks(field.Text);
        read.Normal.push_back(NormalName(field.Text));
        if (!FindUtf8Fault(name)) {
            read.Recoded.emplace_back();
            read.Written.emplace_back(name);
            continue;
        }
        read.Recoded.push_back(Windows1252ToUtf8(name));
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            read.UndefinedInLatin1 = read.UndefinedInLatin1 || (byte >= 0x80 && byte < 0xA0);
        }
        if (read.NotUtf8.empty()) {
            read.NotUtf8 = Quoted(name) + " reads as '" + read.Recoded.back() + "'";
        }
        read.Written.push_back(read.Recoded.back());
    }
    return read;
}

// Columns found by name. A name that is there twice is an error where a column is looked for by it:
// the first such is kept.
class ColumnFinder {
public:
    ColumnFinder(std::span<const CsvTokenField> header, const HeaderNamesRead& names)
        : header_(header), names_(names) {}

    // The column of the first of the names found.
    std::optional<std::size_t> Find(std::initializer_list<std::string_view> wanted, bool orRecoded = false) {
        for (const std::string_view name : wanted) {
            if (const std::optional<std::size_t> found = FindOne(name, orRecoded)) {
                return found;
            }
        }
        return std::nullopt;
    }
    // The column of the name the user gave, also by its reading in the code page; of the usual
    // names when none was given.
    std::optional<std::size_t> FindGiven(const std::string& name,
                                         std::initializer_list<std::string_view> usual) {
        return name.empty() ? Find(usual) : FindOne(NormalName(name), true);
    }
    const std::optional<CsvError>& Twice() const { return twice_; }

private:
    std::optional<std::size_t> FindOne(std::string_view name, bool orRecoded) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < names_.Normal.size(); ++i) {
            const std::string& recoded = names_.Recoded[i];
            if (names_.Normal[i] != name && !(orRecoded && !recoded.empty() && NormalName(recoded) == name)) {
                continue;
            }
            if (found && !twice_) {
                twice_ = CsvError{header_[i].Line, header_[i].Column,
                                  CsvReason(CsvReasonCode::ColumnTwice)
                                      .Say("column " + Quoted(names_.Written[i]) + " appears twice (fields ")
                                      .Say(*found + 1)
                                      .Say(" and ")
                                      .Say(i + 1)
                                      .Say(")")};
            }
            found = found ? found : i;
        }
        return found;
    }

    std::span<const CsvTokenField> header_;
    const HeaderNamesRead& names_;
    std::optional<CsvError> twice_;
};

// The column of each role, where the header has one.
struct Roles {
    std::optional<std::size_t> Time;
    std::optional<std::size_t> TimeOfDay;  // beside a date
    std::optional<std::size_t> Open;
    std::optional<std::size_t> High;
    std::optional<std::size_t> Low;
    std::optional<std::size_t> Close;
};

Roles FindRoles(ColumnFinder& finder, const ColumnNames& given) {
    Roles roles;
    roles.Open = finder.FindGiven(given.Open, {"open"});
    roles.High = finder.FindGiven(given.High, {"high"});
    roles.Low = finder.FindGiven(given.Low, {"low"});
    // A settlement file's Settle is its price of the day, before its Last.
    roles.Close = finder.FindGiven(given.Close, {"close", "close/last", "settle", "settlement", "last"});
    if (!roles.Close && given.Close.empty()) {
        roles.Close = finder.Find({"price"});
    }
    if (!given.Time.empty()) {
        roles.Time = finder.FindGiven(given.Time, {});
        return roles;
    }
    roles.Time = finder.Find({"datetime", "date time", "date/time", "date_time", "timestamp", "time stamp",
                              "gmt time", "utc time", "local time", "time (utc)", "datetime (utc)",
                              "timestamp (utc)", "date (utc)", "open time", "open_time", "datum/zeit"});
    if (!roles.Time) {
        // A date, and the time of day beside it where there is one.
        const auto date =
            finder.Find({"date", "trade date", "trading date", "tradedate", "trade_date", "datum", "fecha"});
        const auto clock = finder.Find({"time", "trade time", "zeit", "uhrzeit", "hora"});
        roles.Time = date ? date : clock;
        roles.TimeOfDay = date && clock ? clock : std::nullopt;
    }
    return roles;
}

// A name the user gave that the header lacks.
std::optional<CsvReason> GivenNameMissing(const ColumnNames& given, const Roles& roles,
                                          const HeaderNamesRead& names) {
    const std::tuple<std::string_view, const std::string&, const std::optional<std::size_t>&> givenNames[] = {
        {"time", given.Time, roles.Time},
        {"open", given.Open, roles.Open},
        {"high", given.High, roles.High},
        {"low", given.Low, roles.Low},
        {"close", given.Close, roles.Close}};
    for (const auto& [key, name, found] : givenNames) {
        if (!name.empty() && !found) {
            return CsvReason(CsvReasonCode::ColumnNotFound)
                .Say("no column " + Quoted(name) + " in the header (")
                .Give(OptionSetting::ColumnName(key, name))
                .Say("; it has: " + names.Has() + ")" + names.RecodedNote());
        }
    }
    return std::nullopt;
}

// Price columns the header lacks: maybe it is no header at all (NamesNothing).
ColumnMapping MissingPrices(std::size_t line, ColumnFinder& finder, const Roles& roles,
                            const HeaderNamesRead& names) {
    const std::pair<const char*, const std::optional<std::size_t>&> prices[] = {
        {"Open", roles.Open}, {"High", roles.High}, {"Low", roles.Low}, {"Close", roles.Close}};
    std::string missing;
    std::size_t missingCount = 0;
    for (const auto& [title, column] : prices) {
        if (!column) {
            missing += (missing.empty() ? "" : ", ") + std::string(title);
            ++missingCount;
        }
    }
    CsvReason reason(CsvReasonCode::MissingColumns);
    reason.Say("missing column" + std::string(missingCount > 1 ? "s " : " ") + missing +
               " in the header (it has: " + names.Has() + ")" + names.RecodedNote());
    if (!roles.Close && finder.Find({"adj close", "adjusted close"})) {
        reason.Say("; 'Adj Close' is not taken for the close (it is adjusted): name the close with ")
            .Give(OptionSetting::ColumnName("close", "NAME", true));
    } else {
        reason.Say("; the header must name the columns, or ").Name(ReadingOption::Columns).Say(" names them");
    }
    ColumnMapping mapping = Fault(line, 1, std::move(reason));
    mapping.MissingPrices = true;
    mapping.NamesNothing = missingCount == 4 && !roles.Time;
    return mapping;
}

// One column for two prices (or for a price and the time) would change the values silently.
std::optional<CsvReason> OneColumnForTwo(const Roles& roles, const HeaderNamesRead& names) {
    const std::pair<const char*, std::optional<std::size_t>> all[] = {{"time", roles.Time},
                                                                      {"open", roles.Open},
                                                                      {"high", roles.High},
                                                                      {"low", roles.Low},
                                                                      {"close", roles.Close}};
    for (std::size_t a = 0; a < std::size(all); ++a) {
        for (std::size_t b = a + 1; b < std::size(all); ++b) {
            if (all[a].second && all[a].second == all[b].second) {
                return CsvReason(CsvReasonCode::ColumnForTwo)
                    .Say("column " + Quoted(names.Written[*all[a].second]) + " would be both the " +
                         all[a].first + " and the " + all[b].first + ": name each with ")
                    .Give(OptionSetting::ColumnName(all[b].first, "NAME", true));
            }
        }
    }
    return std::nullopt;
}

// What the user should know of the columns taken: a header not UTF-8, a close taken over a Last, no time.
std::vector<CsvReason> MappingNotes(ColumnFinder& finder, const ColumnNames& given, const Roles& roles,
                                    const HeaderNamesRead& names) {
    std::vector<CsvReason> notes;
    if (!names.NotUtf8.empty()) {
        notes.push_back(CsvReason(CsvReasonCode::HeaderNotUtf8)
                            .Say("the header is not UTF-8: " + names.NotUtf8 + " in " + names.CodePage() +
                                 ", as a spreadsheet saves it; the names are read so"));
    }
    const std::size_t close = *roles.Close;
    const std::optional<std::size_t> last = finder.Find({"last"});
    if (given.Close.empty() && last && *last != close && names.Normal[close] != "close") {
        notes.push_back(CsvReason(CsvReasonCode::CloseChosen)
                            .Say("the close is taken from " + Quoted(names.Written[close]) + ", not from " +
                                 Quoted(names.Written[*last]) + " (")
                            .Give(OptionSetting::ColumnName("close", names.Written[*last]))
                            .Say(" takes that)"));
    }
    if (!roles.Time) {
        notes.push_back(CsvReason(CsvReasonCode::NoTimeColumn)
                            .Say("no time column among " + names.Has() +
                                 " (Date, Time, Datetime, Timestamp and the like; ")
                            .Give(OptionSetting::ColumnName("time", "NAME", true))
                            .Say(" names one): the bars are taken in file order and no order check ran"));
    }
    return notes;
}

CsvColumns ColumnsOf(std::size_t fieldCount, const Roles& roles, const HeaderNamesRead& names) {
    CsvColumns columns;
    columns.FieldCount = fieldCount;
    columns.Open = *roles.Open;
    columns.High = *roles.High;
    columns.Low = *roles.Low;
    columns.Close = *roles.Close;
    columns.Time = roles.Time;
    columns.TimeOfDay = roles.TimeOfDay;
    columns.TimeHeader = roles.Time ? names.Written[*roles.Time] : "";
    columns.TimeOfDayHeader = roles.TimeOfDay ? names.Written[*roles.TimeOfDay] : "";
    return columns;
}

}  // namespace

ColumnMapping MapColumns(std::span<const CsvTokenField> header, std::size_t line, const ColumnNames& given) {
    const HeaderNamesRead names = ReadNames(header);
    ColumnFinder finder(header, names);
    const Roles roles = FindRoles(finder, given);
    if (const std::optional<CsvError>& twice = finder.Twice()) {
        return Fault(twice->Line, twice->Column, twice->Reason);
    }
    // A name the user gave that the header lacks is said as such, first.
    if (std::optional<CsvReason> missing = GivenNameMissing(given, roles, names)) {
        return Fault(line, 1, std::move(*missing));
    }
    if (!roles.Open || !roles.High || !roles.Low || !roles.Close) {
        return MissingPrices(line, finder, roles, names);
    }
    if (std::optional<CsvReason> shared = OneColumnForTwo(roles, names)) {
        return Fault(line, 1, std::move(*shared));
    }
    ColumnMapping mapping;
    mapping.Columns = ColumnsOf(header.size(), roles, names);
    mapping.Notes = MappingNotes(finder, given, roles, names);
    return mapping;
}

// The header must already be in normal form, as HeaderNames returns it; just the row is normalised
// here. Both the number of fields and their order must agree, so "DATE,<Open>" repeats "Date,Open"
// but "Open,Date" does not.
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

// Empty names are kept, so that count and positions match the fields of a repeated row.
std::vector<std::string> HeaderNames(std::span<const CsvTokenField> header) {
    std::vector<std::string> names;
    for (const CsvTokenField& field : header) {
        names.push_back(NormalName(field.Text));
    }
    return names;
}
