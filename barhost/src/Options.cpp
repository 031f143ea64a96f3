/*
 * Turns the program's arguments into an Options struct or one usage error, and holds the help
 * text. ParseOptions walks the arguments in order: each is either an input or goes to ApplyOption,
 * which splits off an attached value, finds the option in the table here or else in the reader's,
 * and writes into Options. Only when every argument was accepted does CheckCombination judge them
 * together. Throughout, a Problem without a value means success, and one with text is the message
 * for the user, which ends the parsing.
 */
#include "src/Options.h"

#include "src/ChartFormat.h"

#include <reader/ReadingOptions.h>

#include <charconv>

namespace {

using Problem = std::optional<std::string>;

// A whole number from the text alone, no sign, no spaces.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
    // from_chars skips no spaces and takes no plus sign, and it takes a minus sign only for signed
    // types. The rule of no sign therefore holds for unsigned Number, the one kind used here; a
    // signed one would let -5 through.
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must use up the whole text: for "8x" from_chars reads 8 and leaves end at the x,
    // so the text is refused. A number too large for the type comes back as an error, not wrapped
    // around.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// A path or text option: once, and not empty.
Problem Once(std::optional<std::string>& target, std::string_view name, const std::string& value) {
    // Giving the option again is refused even with the same value. The message quotes the first
    // value, which is why this comes before target is overwritten.
    if (target) {
        return std::string(name) + " given twice (as '" + *target + "' first)";
    }
    // Stored before the test for empty, which does no harm: on any problem ParseOptions throws the
    // whole Options away.
    target = value;
    if (value.empty()) {
        return std::string(name) + " needs a value that is not empty";
    }
    return std::nullopt;
}

// Unlike the path options, this may be repeated, and the last value wins.
Problem Jobs(Options& options, std::string_view name, const std::string& value) {
    const auto jobs = WholeNumber<unsigned>(value);
    // 0 is refused although it is a number, because Options::Jobs uses 0 for "one per core", which
    // a user gets by leaving the option out. Both ends are allowed: 1 and 4096 pass, 4097 does
    // not.
    if (!jobs || *jobs == 0 || *jobs > 4096) {
        return std::string(name) + " wants a number of threads from 1 to 4096, not '" + value + "'";
    }
    options.Jobs = *jobs;
    return std::nullopt;
}

// Repeating it is allowed and the last value wins. The value 0, which means no limit in Options,
// can only be the default, as it is refused when given.
Problem Timeout(Options& options, std::string_view name, const std::string& value) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Written as !(seconds > 0.0) and not seconds <= 0.0 because from_chars also reads "nan", and
    // every comparison with NaN is false: this form refuses it, the other would let it in. "inf"
    // is stopped by the upper bound.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !(seconds > 0.0) ||
        seconds > 1e6) {
        return std::string(name) + " wants the seconds a plug-in call may take, such as 30 or 0.5, not '" +
               value + "'";
    }
    options.Timeout = seconds;
    return std::nullopt;
}

// One option of the program: its names and what it does. An option takes a value (Set) or is a flag
// (Flag names the switch it turns on). The reading options are the reader's table (ReadingOptions.h).
struct OptionRule {
    // With its dashes, exactly as typed, since FindRule compares it with the name as it stands in
    // the argument.
    std::string_view Long;
    std::string_view Short;  // empty when it has none
    // Each row has either Set or Flag. ApplyOption looks at Flag first and otherwise calls Set
    // without testing it, so a row with neither would call a null pointer.
    Problem (*Set)(Options&, std::string_view name, const std::string& value) = nullptr;
    // Returns the member itself, so that ApplyOption can assign to it. The lambdas in the table
    // need their "-> bool&" for this: without it they would return a copy and not convert to this
    // pointer type. They must also capture nothing.
    bool& (*Flag)(Options&) = nullptr;
};

// Every option barhost takes besides the reading options. The help text (UsageText) describes them,
// the reading options after --skip-invalid.
constexpr OptionRule Rules[] = {
    {"--output", "-o",
     [](Options& o, std::string_view n, const std::string& v) { return Once(o.Output, n, v); }},
    {"--chart", "", [](Options& o, std::string_view n, const std::string& v) { return Once(o.Chart, n, v); }},
    {"--plugin", "",
     [](Options& o, std::string_view n, const std::string& v) { return Once(o.Plugin, n, v); }},
    {"--follow", "", nullptr, [](Options& o) -> bool& { return o.Follow; }},
    {"--out-dir", "",
     [](Options& o, std::string_view n, const std::string& v) { return Once(o.OutDir, n, v); }},
    {"--charts", "", nullptr, [](Options& o) -> bool& { return o.Charts; }},
    {"--html-charts", "", nullptr, [](Options& o) -> bool& { return o.HtmlCharts; }},
    {"--jobs", "-j", Jobs},
    {"--timeout", "", Timeout},
    {"--timings", "", nullptr, [](Options& o) -> bool& { return o.Timings; }},
    {"--quiet", "-q", nullptr, [](Options& o) -> bool& { return o.Quiet; }},
    {"--help", "-h", nullptr, [](Options& o) -> bool& { return o.Help; }},
    {"--version", "", nullptr, [](Options& o) -> bool& { return o.Version; }},
};

// The result points into the constant table and stays valid for the whole run; null means the name
// is not one of these options, and ApplyOption then asks the reader's table. Names must match in
// full: --out is neither --output nor --out-dir.
const OptionRule* FindRule(std::string_view name) {
    for (const OptionRule& rule : Rules) {
        // Rules without a short name hold an empty one, which must not count as a match for an
        // empty name.
        if (name == rule.Long || (!rule.Short.empty() && name == rule.Short)) {
            return &rule;
        }
    }
    return nullptr;
}

// An argument that starts with - split into its name and a value written with it: --name=value is
// the same as --name value, -j8 and -oFILE the same as -j 8 and -o FILE.
struct Argument {
    // Both members are views into the argument that was split, so they live no longer than its
    // text.
    std::string_view Name;
    // Absent and empty differ: "--output=" has an empty value, which Once refuses, while
    // "--output" has none and takes the next argument.
    std::optional<std::string_view> Attached;
};

// Expects an argument that IsInput turned down, so it starts with a dash and has at least two
// characters.
Argument Split(std::string_view arg) {
    if (arg.starts_with("--")) {
        // The first equals sign separates, and later ones belong to the value:
        // --columns=time=Date,close=Last gives the name --columns and the value
        // time=Date,close=Last.
        if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
            return {arg.substr(0, equals), arg.substr(equals + 1)};
        }
        return {arg, std::nullopt};
    }
    // A short name is a dash and one character, and the rest is its value as it stands: -o=x means
    // a file named "=x". Flags cannot be bundled for the same reason: -qh is -q with the value h,
    // which ApplyOption refuses.
    if (arg.size() > 2) {
        return {arg.substr(0, 2), arg.substr(2)};
    }
    return {arg, std::nullopt};
}

// The test for empty has to come before front(), which is undefined on an empty view. An empty
// argument counts as an input, and "--" does not, so it reaches its own branch in ParseOptions.
bool IsInput(std::string_view arg) { return arg == "-" || arg.empty() || arg.front() != '-'; }

// Every combination that cannot work is refused before any input is read.
std::optional<std::string> CheckCombination(const Options& options) {
    // Help and version need no input and override any clash between options. An argument that
    // ApplyOption refuses is still an error beside them, since this check then does not run.
    if (options.Help || options.Version) {
        return std::nullopt;
    }
    if (options.Inputs.empty()) {
        return "no input: give a CSV file, or - for standard input";
    }
    std::size_t stdinCount = 0;
    for (const std::string& input : options.Inputs) {
        // The comparison binds tighter than the conditional, and both tighter than +=, so this
        // adds 1 for each "-". One written after "--" counts too, as it lands in the same list.
        stdinCount += input == "-" ? 1 : 0;
    }
    if (stdinCount > 1) {
        return "standard input (-) can be read only once";
    }
    const bool several = options.Inputs.size() > 1;
    // Follow mode first: --out-dir, which several inputs need otherwise, is no help to it.
    if (options.Follow && several) {
        // Inputs[1] exists because several is true here.
        return "--follow reads one input, and '" + options.Inputs[1] +
               "' is a second one: follow each with a barhost of its own";
    }
    if (options.Follow && options.OutDir) {
        return "--follow writes its rows to standard output or -o FILE: leave out --out-dir";
    }
    // A single input may use --out-dir as well; only with two or more is it required.
    if (several && !options.OutDir) {
        return "several inputs need --out-dir DIR, where each gets its own values file";
    }
    if (options.OutDir && options.Output) {
        return "-o and --out-dir exclude each other: with --out-dir every input gets its own file";
    }
    if (options.OutDir && options.Chart) {
        return "with --out-dir, use --charts to draw a chart per input instead of --chart FILE";
    }
    // This and the next check apply to a single input, as several without --out-dir have been
    // refused above.
    if (options.Charts && !options.OutDir) {
        return "--charts writes into the --out-dir folder: give --out-dir DIR, or use --chart FILE";
    }
    if (options.HtmlCharts && !options.OutDir) {
        return "--html-charts writes into the --out-dir folder: give --out-dir DIR, or use --chart FILE.html";
    }
    if (options.Charts && options.HtmlCharts) {
        return "--charts and --html-charts exclude each other: give one, for SVG or for HTML charts";
    }
    // Compares the names as typed, not the files they lead to. When both are "-" this stays
    // silent, so that the next check can give the more fitting message.
    if (options.Output && options.Chart && *options.Output == *options.Chart && *options.Output != "-") {
        return "-o and --chart name the same file";
    }
    // Comes before the check of the format, so that "-" is answered with the reason that applies
    // to it.
    if (options.Chart && *options.Chart == "-") {
        return "--chart needs a file name; standard output takes the values";
    }
    // Only whether the name has a known format matters here; which one it is is not kept in
    // Options.
    if (options.Chart && !ChartFormatNamed(*options.Chart)) {
        return "--chart writes an SVG picture (FILE.svg) or an interactive page (FILE.html), not '" +
               *options.Chart + "'";
    }
    // The reading options are checked as a set here because SetReadingOption is handed them one at
    // a time, in whatever order they were typed.
    if (auto problem = CheckReadingOptions(options.Csv)) {
        return CommandLineText(*problem);
    }
    return std::nullopt;
}

// Applies the option at args[i], moving i past the value it takes.
Problem ApplyOption(std::span<const std::string_view> args, std::size_t& i, Options& options) {
    // An error from here on leaves i and options as they happen to be; ParseOptions stops at once
    // and clears the options.
    const Argument arg = Split(args[i]);
    const OptionRule* rule = FindRule(arg.Name);
    // The reader's table is asked only when the program's own has no such name, so its own option
    // would win over one of the same name. After the next test exactly one of rule and reading is
    // set, and the code below relies on that.
    const ReadingOptionRule* reading = rule == nullptr ? FindCommandLineOption(arg.Name) : nullptr;
    if (rule == nullptr && reading == nullptr) {
        return "unknown option " + std::string(args[i]) + " (see barhost --help)";
    }
    // The name as typed, short or long, so that messages speak of -o to a user who wrote -o.
    const std::string name(arg.Name);
    // One question put to whichever table knew the name: is this option a flag?
    if (reading != nullptr ? reading->Kind == OptionKind::Flag : rule->Flag != nullptr) {
        // A flag can only be turned on, so --quiet=no is an error and not a way to turn it off.
        if (arg.Attached) {
            return name + " takes no value";
        }
        if (reading != nullptr) {
            SetReadingFlag(options.Csv, reading->Option, true);
        } else {
            rule->Flag(options) = true;
        }
        return std::nullopt;
    }
    std::string value;
    if (arg.Attached) {
        value = *arg.Attached;
    } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: "-o -" names standard output, and "-o
        // --quiet" a file called --quiet. Moving i onto it keeps the loop in ParseOptions from
        // reading it again as an argument.
        value = args[++i];
    } else {
        return name + " needs a value";
    }
    // With reading null, rule is set and is no flag, so its Set is there to call.
    if (reading == nullptr) {
        return rule->Set(options, name, value);
    }
    if (auto problem = SetReadingOption(options.Csv, reading->Option, value)) {
        return CommandLineText(*problem);
    }
    return std::nullopt;
}

}  // namespace

// The result holds either the options or an error, and Error must be looked at first, since Parsed
// has only defaults after a failure.
OptionsParse ParseOptions(std::span<const std::string_view> args) {
    OptionsParse parse;
    Options& options = parse.Parsed;
    bool onlyInputs = false;
    // Stops at the first problem, so the user hears of the leftmost one.
    for (std::size_t i = 0; i < args.size() && !parse.Error; ++i) {
        // onlyInputs is tested first, so that after "--" everything is an input, names with a
        // leading dash and a second "--" included.
        if (onlyInputs || IsInput(args[i])) {
            options.Inputs.emplace_back(args[i]);
        } else if (args[i] == "--") {
            onlyInputs = true;
        } else {
            parse.Error = ApplyOption(args, i, options);
        }
    }
    if (!parse.Error) {
        parse.Error = CheckCombination(options);
    }
    if (parse.Error) {
        // No half-filled options leave this function. The error is kept, as it lies beside Parsed
        // and not in it.
        parse.Parsed = Options{};
    }
    return parse;
}

// The program's own options come first, then the reader's. Short names are left out.
std::vector<std::string_view> OptionNames() {
    std::vector<std::string_view> names;
    for (const OptionRule& rule : Rules) {
        names.push_back(rule.Long);
    }
    for (const ReadingOptionRule& rule : ReadingOptionRules()) {
        names.push_back(rule.CommandLine);
    }
    return names;
}

namespace {

// How an output file is replaced, in the words of each system: Windows files have no mode or owner
// that barhost keeps.
#ifdef _WIN32
constexpr std::string_view OutputRule =
    R"(                        output). A file is replaced whole or not at all, where a symbolic link
                        leads, keeping its hidden attribute and hard links (one with other links,
                        or in a folder barhost may not write, is written in place, and stderr
                        says so); a read-only file is refused. No output may be an input.)";
#else
// Continues a sentence of UsageText, whose line ends in "- is standard"; hence the start in
// mid-sentence and the indent that matches the column of the option descriptions.
constexpr std::string_view OutputRule =
    R"(                        output). A file is replaced whole or not at all, where a symbolic link
                        leads, keeping its mode, owner and hard links (one with other links, or
                        in a folder barhost may not write, is written in place, and stderr says
                        so); a device or a pipe is written directly. No output may be an input.)";
#endif

}  // namespace

// The text is printed as it stands, line breaks and indents included, and is cut in two only to
// insert OutputRule. Nothing here is generated from Rules: an option added there needs its lines
// written here by hand, and OptionNames gives the list to compare with. A closing parenthesis
// directly followed by a double quote would end the literal.
std::string UsageText() {
    return R"(Usage: barhost [OPTIONS] INPUT.csv|-
       barhost [OPTIONS] --out-dir DIR INPUT.csv...

Runs an indicator plug-in (by default the ASI plug-in installed beside barhost) on the price bars of
CSV files and writes the values it plots, one row per bar, and optionally a chart: an SVG picture,
or an interactive HTML page (zoom, pan, the values of the bar under the pointer).

Input: a header row (or --header), then a row per bar; plain text or gzip. Columns are found by
name, in any case: Open, High, Low, Close (or Settle, Last, Price; Adj Close only when --columns
names it) and a time column (Date, Time, Datetime, Timestamp, Date/Time, Gmt time, Trade Date,
<DATE> with <TIME>, Datum with Zeit, ...). Other columns are ignored. Times must rise from row to
row (compared as instants); a file wholly newest first is read oldest first. Quoted fields, CRLF and
CR line ends, blank lines and lines of bare separators are fine. Bars that look wrong (a high below
the low, prices all zero, a bar five times off the bars beside it) are computed as they are, with a
warning. Standard input is read for -.

Reading your data (the option for each layout):
  separators , tab ; |          picked from the header, or --delimiter ';' (tab: --delimiter tab)
  1.234,5 with ; separators     --decimal-comma (with --thousands . for the point; in a file of
                                commas, quoted: "1,5")
  1,234.5                       --thousands ,
  other column names            --columns "time=Gmt time,close=Last" (time, open, high, low, close;
                                a name with a comma in double quotes: 'close="Close, USD"')
  no header line                --header "Date,Open,High,Low,Close"
  lines above the header        --skip-lines N
  comment lines                 --comment '#'
  2024-03-01, 20240301, 2024.03.01, 2024-03-01T09:30[:00][Z|+01:00| UTC| GMT], 20240301 093000,
  27-Sep-2024, "Sept 27, 2024", 2024-03-01 9:30 PM, 2024-03-01  09:30
                                read as they are (zone names such as EDT are not: give the offset)
  03/01/2024, 1.3.2024, 3/1/24  picked from a day above 12 anywhere in the column (or from the one
                                order in which the times rise), or --date-format %m/%d/%Y
                                (or %d/%m/%Y, %d.%m.%y, %d-%b-%Y ...; %H:%M[:%S] or %I:%M %p may
                                follow); a two-digit year is 1969 to 2068
  UNIX times 1709251200[.000]   picked by their size (seconds, milli-, micro-, nanoseconds), or
                                --epoch s, ms, us, ns
  rows with null, N/A, -, NaN   --skip-invalid drops them (a malformed number stays an error)
  a footer after the last bar   ends the data, with a note on stderr
  a header line again, sep=;    recognised and passed over, with a note on stderr

Output: the time column (when the input has one), each time as the input wrote it (a Date + Time
pair as its two columns), then a column per plot name, each value the shortest text that reads
back to the same double; "nan" for NaN; empty where nothing was plotted.

Options:
  -o, --output FILE     write the values to FILE instead of standard output (- is standard
)" + std::string(OutputRule) +
           R"(
      --chart FILE.svg  also draw the bars as candlesticks with the plotted series below; a
                        FILE.html (or .htm) is an interactive page instead, one file that opens
                        in a browser from disk (no other kind: .png is refused)
      --plugin PATH     load this plug-in file instead of the default ASI plug-in
      --skip-invalid    drop rows whose prices are missing (empty, null, N/A, #N/A, -, NaN)
                        instead of failing; stderr tells how many and which lines
      --delimiter C     the field separator: , ; | or tab (default: picked from the header)
      --decimal-comma   prices with a decimal comma (quoted where fields are separated by commas)
      --thousands C     accept this thousands separator in prices: , . ' or a space
      --columns SPEC    the header names of the columns: time=NAME,open=NAME,...,close=NAME; a NAME
                        with a comma in double quotes, a quote in it doubled
      --skip-lines N    skip N lines above the header
      --comment C       skip lines that start with the character C
      --date-format F   the order of dates such as 03/01/2024: %m/%d/%Y, %d/%m/%Y, %d.%m.%y,
                        %d-%b-%Y, %y-%m-%d ...
      --epoch UNIT      times are UNIX seconds, milli-, micro- or nanoseconds: s, ms, us, ns
                        (default: picked by their size)
      --header TEXT     the header row of an input that has none, e.g. "Date,Open,High,Low,Close"
      --follow          read bars as they arrive and write each bar's row at once: the input is
                        a pipe or - (ends with its end), or a file that is followed as it grows,
                        also when it is truncated or replaced (ends on Ctrl-C, SIGTERM or SIGHUP).
                        A row with the time of a bar already read is its new version (the bar
                        still forming, or a late correction of an earlier one): that bar and the
                        bars after it are computed again and their rows written again (a row
                        whose time is not after the row before it replaces the rows from that
                        time on). A late row whose time no bar has is skipped, with a warning.
                        Standard output, a pipe and -o FILE get the rows as they come, and
                        their reader keeps the last version of each: a row whose time is not
                        after the row before it replaces the rows from that time on, and a
                        header row written again (a followed file replaced by one that does not
                        continue it) replaces everything before it. An existing -o FILE is
                        emptied when the first rows are ready and written in place as they
                        come; when the follow ends it holds each bar once, in order
      --out-dir DIR     write the values of each input to DIR/NAME-asi.csv, computing the inputs
                        in parallel; a bad input is reported and the others still complete
      --charts          with --out-dir: also draw DIR/NAME-asi.svg for each input
      --html-charts     with --out-dir: also write DIR/NAME-asi.html, the interactive chart
                        (one kind of chart a run: --charts or --html-charts)
  -j, --jobs N          threads: inputs computed at once with --out-dir (one thread each), or
                        those a single input formats its values on (default: one per core)
      --timeout SECONDS end the run (exit 3, nothing published) when one call of the plug-in
                        takes longer than this
      --timings         print to stderr how long reading, computing and writing took
  -q, --quiet           do not say on stderr where the files went
  -h, --help            show this help and exit
      --version         print the version and exit

Examples:
  barhost data/ttrc.csv -o out/ttrc-asi.csv --chart out/ttrc-asi.svg
  barhost data/ttrc.csv -o out/ttrc-asi.csv --chart out/ttrc-asi.html
  barhost --skip-invalid export.csv > asi.csv
  tail -n +1 -f prices.csv | barhost --follow -
  tail -n 0 -f prices.csv | barhost --follow --header Date,Open,High,Low,Close -
  barhost --follow prices.csv -o live-asi.csv
  barhost -j 4 --out-dir out --charts data/ttrc.csv data/msft.csv
  barhost --plugin ./MyIndicator.so --timings prices.csv -o values.csv

A plug-in runs in a process of its own that barhost watches: whatever it does (crashes, aborts or
exits on any thread, spins, forks, prints), barhost says which plug-in did what on which input,
publishes nothing of that input and exits 3. What it prints to standard output never reaches the
values: with -o FILE or --out-dir it is a warning, with the values on standard output a failure.
Ctrl-C and SIGTERM end any run within a second.

Exit status: 0 success; 1 an input could not be read or is not valid (with --out-dir: some input
failed); 2 wrong command line; 3 the plug-in could not be loaded, failed or crashed; 4 an output could
not be written; 128 + N stopped by signal N (SIGINT, SIGTERM, SIGHUP) with no output changed (with
--follow these end the run: exit 0); 141 the reader of standard output went away (as with SIGPIPE).
)";
}
