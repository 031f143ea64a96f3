// The reading options' table: a value each option takes or refuses, said in barhost's words.
#include <reader/ReadingOptions.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct OptionCase {
    const char* Option;  // as on the command line
    std::string Value;
    std::string Problem;  // empty: taken
};

// What the command line makes of --option value: its problem in barhost's words, or "".
std::string Set(const OptionCase& c) {
    CsvReadOptions options;
    const ReadingOptionRule* rule = FindCommandLineOption(c.Option);
    if (rule == nullptr) {
        return "no option";
    }
    const OptionProblem problem = SetReadingOption(options, rule->Option, c.Value);
    return problem ? CommandLineText(*problem) : "";
}

TEST(ReadingOptionsTest, TakeOrRefuseTheirValues) {
    const OptionCase cases[] = {
        {"--delimiter", "tab", ""},
        {"--delimiter", ";", ""},
        {"--delimiter", "x", "--delimiter wants , ; | or tab, not 'x'"},
        {"--thousands", "'", ""},
        {"--skip-lines", "-1", "--skip-lines wants a number of lines, not '-1'"},
        {"--epoch", "minutes",
         "--epoch wants s, ms, us or ns (seconds, milli-, micro- or nanoseconds), not 'minutes'"},
        {"--columns", "time=Gmt time,close=\"Close, USD\"", ""},
        {"--columns", "close=\"Say \"\"hi\"\"\"", ""},
        // A name with a comma, unquoted: cut at the comma, and the hint quotes it.
        {"--columns", "close=Close, USD",
         "--columns wants time=NAME,open=NAME,high=NAME,low=NAME,close=NAME (any of them), not 'USD': a name "
         "with a comma is written in double quotes, as in --columns 'close=\"Close, USD\"'"},
        {"--columns", "open=O,close=Last, Px,high=H",
         "--columns wants time=NAME,open=NAME,high=NAME,low=NAME,close=NAME (any of them), not 'Px': a name "
         "with a comma is written in double quotes, as in --columns 'close=\"Last, Px\"'"},
        {"--columns", "price=Last",
         "--columns wants time=NAME,open=NAME,high=NAME,low=NAME,close=NAME (any of them), not 'price=Last'"},
        {"--columns", "close=A,close=B", "--columns names close twice ('A', then 'B')"},
        {"--columns", "open=Px,close=px",
         "--columns gives 'px' for both open and close: each needs a column of its own"},
        {"--columns", "close=\"Close, USD",
         "--columns: the quote at 7 is never closed (a name with a comma is written in double quotes, a "
         "quote "
         "inside doubled: --columns 'close=\"Close, USD\"')"},
        {"--date-format", "%d.%m.%y %H:%M", ""},
        {"--comment", "//",
         "--comment wants the one character that starts comment lines, such as #, not '//'"},
        {"--header", "", "--header needs a value that is not empty"},
    };
    for (const OptionCase& c : cases) {
        EXPECT_EQ(Set(c), c.Problem) << c.Option << " " << c.Value;
    }
}

}  // namespace
