#include "Options.h"

#include <charconv>

namespace {

// A separator named or written: "tab" or "\t", ";", "|", ",".
std::optional<char> Separator(std::string_view text) {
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
    if (text == "," || text == ";" || text == "|") {
        return text[0];
    }
    return std::nullopt;
}

// One of the reader's layout options with its value; the problem, if the value is wrong.
std::optional<std::string> ReaderOption(std::string_view name, const std::string& value, CsvReadOptions& csv) {
    if (name == "--delimiter") {
        const auto separator = Separator(value);
        if (!separator) {
            return "--delimiter wants , ; | or tab, not '" + value + "'";
        }
        csv.Delimiter = *separator;
    } else if (name == "--thousands") {
        if (value != "," && value != "." && value != " " && value != "'") {
            return "--thousands wants , . ' or a space, not '" + value + "'";
        }
        csv.Thousands = value[0];
    } else if (name == "--comment") {
        if (value.size() != 1 || value == "\"" || Separator(value)) {
            return "--comment wants the one character that starts comment lines, such as #, not '" + value + "'";
        }
        csv.Comment = value[0];
    } else if (name == "--skip-lines") {
        std::size_t lines = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), lines);
        if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
            return "--skip-lines wants a number of lines, not '" + value + "'";
        }
        csv.SkipLines = lines;
    } else if (name == "--columns") {
        return ParseColumnNames(value, csv.Columns);
    } else if (name == "--date-format") {
        const DateFormatParse format = ParseDateFormat(value);
        if (format.Error) {
            return format.Error;
        }
        csv.Times.Order = format.Order;
    } else if (name == "--epoch") {
        if (value != "s" && value != "ms") {
            return "--epoch wants s (seconds) or ms (milliseconds), not '" + value + "'";
        }
        csv.Times.Epoch = value == "s" ? EpochUnit::Seconds : EpochUnit::Milliseconds;
    }
    return std::nullopt;
}

bool IsReaderOption(std::string_view name) {
    for (const std::string_view option :
         {"--delimiter", "--thousands", "--comment", "--skip-lines", "--columns", "--date-format", "--epoch"}) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

OptionsParse Wrong(std::string message) {
    OptionsParse parse;
    parse.Error = std::move(message);
    return parse;
}

// Every combination that cannot work is refused before any input is read.
std::optional<std::string> CheckCombination(const Options& options) {
    if (options.Help || options.Version) {
        return std::nullopt;
    }
    if (options.Inputs.empty()) {
        return "no input: give a CSV file, or - for standard input";
    }
    std::size_t stdinCount = 0;
    for (const std::string& input : options.Inputs) {
        stdinCount += input == "-" ? 1 : 0;
    }
    if (stdinCount > 1) {
        return "standard input (-) can be read only once";
    }
    const bool several = options.Inputs.size() > 1;
    if (several && !options.OutDir) {
        return "several inputs need --out-dir DIR, where each gets its own values file";
    }
    if (options.OutDir && options.Output) {
        return "-o and --out-dir exclude each other: with --out-dir every input gets its own file";
    }
    if (options.OutDir && options.Chart) {
        return "with --out-dir, use --charts to draw a chart per input instead of --chart FILE";
    }
    if (options.Charts && !options.OutDir) {
        return "--charts writes into the --out-dir folder: give --out-dir DIR, or use --chart FILE";
    }
    if (options.Follow && (several || options.OutDir)) {
        return "--follow reads one input: give a single file or -, without --out-dir";
    }
    if (options.Output && options.Chart && *options.Output == *options.Chart && *options.Output != "-") {
        return "-o and --chart name the same file";
    }
    if (options.Chart && *options.Chart == "-") {
        return "--chart needs a file name; standard output takes the values";
    }
    if (options.Csv.DecimalComma && options.Csv.Delimiter == ',') {
        return "--decimal-comma needs fields separated by something else than commas (such as --delimiter ';')";
    }
    if (options.Csv.DecimalComma && options.Csv.Thousands == ',') {
        return "--decimal-comma and --thousands , cannot both take the comma";
    }
    if (!options.Csv.DecimalComma && options.Csv.Thousands == '.') {
        return "--thousands . needs --decimal-comma: the point is the decimal sign otherwise";
    }
    return std::nullopt;
}

}  // namespace

OptionsParse ParseOptions(std::span<const std::string_view> args) {
    OptionsParse parse;
    Options& options = parse.Parsed;
    bool onlyInputs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (onlyInputs || arg == "-" || arg.empty() || arg.front() != '-') {
            options.Inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyInputs = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::optional<std::string_view> attached;
        if (arg.starts_with("--")) {
            if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
                attached = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
            }
        } else if (arg.size() > 2) {
            // -j8, -oFILE
            attached = arg.substr(2);
            arg = arg.substr(0, 2);
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (attached) {
                return std::string(*attached);
            }
            if (i + 1 < args.size()) {
                return std::string(args[++i]);
            }
            return std::nullopt;
        };
        const auto flag = [&](bool& target) {
            if (attached) {
                return false;
            }
            target = true;
            return true;
        };
        const std::string name(arg);
        // A path or text option: once, and not empty.
        std::optional<std::string> problem;
        const auto once = [&](std::optional<std::string>& target) {
            if (target) {
                problem = name + " given twice (as '" + *target + "' first)";
                return true;
            }
            target = value();
            if (target && target->empty()) {
                problem = name + " needs a value that is not empty";
            }
            return target.has_value();
        };
        bool ok = true;
        if (arg == "--plugin") {
            ok = once(options.Plugin);
        } else if (arg == "-o" || arg == "--output") {
            ok = once(options.Output);
        } else if (arg == "--chart") {
            ok = once(options.Chart);
        } else if (arg == "--out-dir") {
            ok = once(options.OutDir);
        } else if (arg == "--header") {
            ok = once(options.Header);
        } else if (arg == "-j" || arg == "--jobs") {
            const auto text = value();
            if (!text) {
                ok = false;
            } else {
                unsigned jobs = 0;
                const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), jobs);
                if (error != std::errc() || end != text->data() + text->size() || jobs == 0 || jobs > 4096) {
                    return Wrong(name + " wants a number of threads from 1 to 4096, not '" + *text + "'");
                }
                options.Jobs = jobs;
            }
        } else if (IsReaderOption(arg)) {
            if (const auto text = value(); !text) {
                ok = false;
            } else if (auto wrong = ReaderOption(arg, *text, options.Csv)) {
                return Wrong(std::move(*wrong));
            }
        } else if (arg == "--decimal-comma") {
            ok = flag(options.Csv.DecimalComma);
        } else if (arg == "--charts") {
            ok = flag(options.Charts);
        } else if (arg == "--follow") {
            ok = flag(options.Follow);
        } else if (arg == "--skip-invalid") {
            ok = flag(options.SkipInvalid);
        } else if (arg == "--timings") {
            ok = flag(options.Timings);
        } else if (arg == "-q" || arg == "--quiet") {
            ok = flag(options.Quiet);
        } else if (arg == "-h" || arg == "--help") {
            ok = flag(options.Help);
        } else if (arg == "--version") {
            ok = flag(options.Version);
        } else {
            return Wrong("unknown option " + std::string(args[i]) + " (see barhost --help)");
        }
        if (problem) {
            return Wrong(std::move(*problem));
        }
        if (!ok) {
            return Wrong(attached ? name + " takes no value" : name + " needs a value");
        }
    }
    if (auto problem = CheckCombination(options)) {
        return Wrong(std::move(*problem));
    }
    return parse;
}

std::string UsageText() {
    return R"(Usage: barhost [OPTIONS] INPUT.csv|-
       barhost [OPTIONS] --out-dir DIR INPUT.csv...

Runs an indicator plug-in (by default the ASI plug-in installed beside barhost) on the price bars of
CSV files and writes the values it plots, one row per bar, and optionally an SVG chart.

Input: a header row (or --header), then a row per bar; plain text or gzip. Columns are found by
name, in any case: Open, High, Low, Close (or Last, Settle, Price; never Adj Close) and a time
column (Date, Time, Datetime, Timestamp, Date/Time, Gmt time, <DATE> with <TIME>, ...). Other
columns are ignored. Times must rise from row to row (compared as instants); a file wholly newest
first is read oldest first. Quoted fields, CRLF and CR line ends, blank lines and lines of bare
separators are fine. Standard input is read for -.

Reading your data (the option for each layout):
  separators , tab ; |          picked from the header, or --delimiter ';' (tab: --delimiter tab)
  1.234,5 with ; separators     --decimal-comma (with --thousands . for the point)
  1,234.5                       --thousands ,
  other column names            --columns "time=Gmt time,close=Last" (time, open, high, low, close)
  lines above the header        --skip-lines N
  comment lines                 --comment '#'
  2024-03-01, 20240301, 2024.03.01, 2024-03-01T09:30[:00][Z|+01:00| UTC], 20240301 093000
                                read as they are
  03/01/2024, 1.3.2024          picked from a day above 12, or --date-format %m/%d/%Y
                                (or %d/%m/%Y, %d.%m.%Y ...; %H:%M[:%S] may follow)
  UNIX times 1709251200[000]    picked by their size, or --epoch s, --epoch ms
  rows with null, N/A, -, NaN   --skip-invalid drops them (a malformed number stays an error)
  a footer after the last bar   ends the data, with a note on stderr

Output: the time column (when the input has one), each time as the input wrote it (a Date + Time
pair as its two columns), then a column per plot name, each value the shortest text that reads
back to the same double; "nan" for NaN; empty where nothing was plotted.

Options:
  -o, --output FILE     write the values to FILE instead of standard output (- is standard
                        output). A file is replaced whole or not at all, where a symbolic link
                        leads, keeping its mode, owner and hard links (one with other links, or
                        in a folder barhost may not write, is written in place, and stderr says
                        so); a device or a pipe is written directly. No output may be an input.
      --chart FILE.svg  also draw the bars as candlesticks with the plotted series below
      --plugin PATH     load this plug-in file instead of the default ASI plug-in
      --skip-invalid    drop rows whose prices are missing (empty, null, N/A, #N/A, -, NaN)
                        instead of failing; stderr tells how many and which lines
      --delimiter C     the field separator: , ; | or tab (default: picked from the header)
      --decimal-comma   prices with a decimal comma (fields not separated by commas)
      --thousands C     accept this thousands separator in prices: , . ' or a space
      --columns SPEC    the header names of the columns: time=NAME,open=NAME,...,close=NAME
      --skip-lines N    skip N lines above the header
      --comment C       skip lines that start with C
      --date-format F   the order of dates such as 03/01/2024: %m/%d/%Y, %d/%m/%Y, %d.%m.%Y ...
      --epoch s|ms      times are UNIX seconds or milliseconds (default: picked by their size)
      --header TEXT     the header row of an input that has none, e.g. "Date,Open,High,Low,Close"
      --follow          read bars as they arrive and write each bar's row at once: the input is
                        a pipe or - (ends with its end), or a file that is followed as it grows,
                        also when it is truncated or replaced (ends on Ctrl-C, SIGTERM or SIGHUP).
                        A row with the time of the last one updates that bar: its row is written
                        again (a row with the time of the row before it replaces that row).
                        An existing -o FILE is emptied when the first rows are ready and then
                        gets every row as it comes (in place: not all-or-nothing)
      --out-dir DIR     write the values of each input to DIR/NAME-asi.csv, computing the inputs
                        in parallel; a bad input is reported and the others still complete
      --charts          with --out-dir: also draw DIR/NAME-asi.svg for each input
  -j, --jobs N          threads: inputs computed at once with --out-dir (one thread each), or
                        those a single input formats its values on (default: one per core)
      --timings         print to stderr how long reading, computing and writing took
  -q, --quiet           do not say on stderr where the files went
  -h, --help            show this help and exit
      --version         print the version and exit

Examples:
  barhost data/ttrc.csv -o out/ttrc-asi.csv --chart out/ttrc-asi.svg
  barhost --skip-invalid export.csv > asi.csv
  tail -n +1 -f prices.csv | barhost --follow -
  tail -n 0 -f prices.csv | barhost --follow --header Date,Open,High,Low,Close -
  barhost --follow prices.csv -o live-asi.csv
  barhost -j 4 --out-dir out --charts data/ttrc.csv data/msft.csv
  barhost --plugin ./MyIndicator.so --timings prices.csv -o values.csv

Exit status: 0 success; 1 an input could not be read or is not valid (with --out-dir: some input
failed); 2 wrong command line; 3 the plug-in could not be loaded, failed or crashed; 4 an output could
not be written; 128 + N stopped by signal N (SIGINT, SIGTERM, SIGHUP) with no output changed (with
--follow these end the run: exit 0); 141 the reader of standard output went away (as with SIGPIPE).
)";
}
