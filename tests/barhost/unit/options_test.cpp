// The command line read through the option table: each way of writing a value, the errors of
// writing one wrongly, and a help text that describes every option the table has.
#include "src/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes a vector so that the tests can pass a braced list; the views in it refer to string
// literals, which outlive the call.
OptionsParse Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

// The third spelling also puts an option after the input file and names the delimiter by word:
// "semicolon" must give the same ';' as the character.
TEST(OptionsTest, ValuesAttachedSeparateOrAfterEqualsAreTheSame) {
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"-o", "v.csv", "-j", "8", "--delimiter", ";", "in.csv"},
          std::vector<std::string_view>{"-ov.csv", "-j8", "--delimiter=;", "in.csv"},
          std::vector<std::string_view>{"--output=v.csv", "--jobs=8", "in.csv", "--delimiter",
                                        "semicolon"}}) {
        const OptionsParse parse = Parse(args);
        // Ends the test here on an error, with its text as the message, since the parsed values
        // below would mean little.
        ASSERT_FALSE(parse.Error) << *parse.Error;
        EXPECT_EQ(parse.Parsed.Output, "v.csv");
        EXPECT_EQ(parse.Parsed.Jobs, 8u);
        EXPECT_EQ(parse.Parsed.Csv.Delimiter, ';');
        EXPECT_EQ(parse.Parsed.Inputs, std::vector<std::string>{"in.csv"});
    }
}

// After "--" a name that begins with dashes is an input, and "--" itself is not kept as one.
TEST(OptionsTest, FlagsAndInputsAfterTheDoubleDash) {
    const OptionsParse parse =
        Parse({"--follow", "-q", "--decimal-comma", "--delimiter", ";", "--", "--odd-name.csv"});
    ASSERT_FALSE(parse.Error) << *parse.Error;
    EXPECT_TRUE(parse.Parsed.Follow);
    EXPECT_TRUE(parse.Parsed.Quiet);
    EXPECT_TRUE(parse.Parsed.Csv.DecimalComma);
    EXPECT_EQ(parse.Parsed.Inputs, std::vector<std::string>{"--odd-name.csv"});
}

// Compares the whole message, so a change of wording in the parser must be made here too.
TEST(OptionsTest, WrongUsesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string_view> Args;
        std::string Error;
    };
    // Some cases sit on an edge: 4097 is one above the largest number of threads, "-1" is taken as
    // the value of --skip-lines rather than as an option, and --chart stands last with nothing
    // after it. "%Y%d" lacks the month.
    for (const Case& wrong : std::vector<Case>{
             {{"--plugin", "a.so", "--plugin", "b.so", "in.csv"}, "--plugin given twice (as 'a.so' first)"},
             {{"--output=", "in.csv"}, "--output needs a value that is not empty"},
             {{"in.csv", "--chart"}, "--chart needs a value"},
             {{"--quiet=yes", "in.csv"}, "--quiet takes no value"},
             {{"-x", "in.csv"}, "unknown option -x (see barhost --help)"},
             {{"--jobs", "4097", "in.csv"}, "--jobs wants a number of threads from 1 to 4096, not '4097'"},
             {{"--skip-lines", "-1", "in.csv"}, "--skip-lines wants a number of lines, not '-1'"},
             {{"--date-format", "%Y%d", "in.csv"},
              "--date-format %Y%d: supported are the year (%Y, or %y of two digits), the month (%m, or its "
              "name %b "
              "or %B) and the day (%d) in the order Y m d, m d Y or d m Y, separated by -, / or . (a month "
              "name "
              "also by spaces), then optionally %H:%M[:%S], or %I:%M[:%S] %p on a 12-hour clock (such as "
              "%d/%m/%Y %H:%M or %d-%b-%y)"},
         }) {
        const OptionsParse parse = Parse(wrong.Args);
        // Must stop the test when there is no error, as the next line dereferences it.
        ASSERT_TRUE(parse.Error) << wrong.Error;
        EXPECT_EQ(*parse.Error, wrong.Error);
    }
}

// The order follows from the sequence of year, month and day alone; separators, month names,
// two-digit years and a time after the date do not change it.
TEST(OptionsTest, DateFormatsGiveTheOrderOfTheirDate) {
    const std::pair<const char*, DateOrder> formats[] = {{"%d-%b-%y", DateOrder::DayFirst},
                                                         {"%b %d, %Y", DateOrder::MonthFirst},
                                                         {"%m/%d/%y %I:%M %p", DateOrder::MonthFirst},
                                                         {"%y-%m-%d", DateOrder::YearFirst},
                                                         {"%Y%m%d", DateOrder::YearFirst},
                                                         {"%d.%m.%Y %H:%M:%S", DateOrder::DayFirst},
                                                         {"%d %B %Y", DateOrder::DayFirst}};
    for (const auto& [format, order] : formats) {
        const OptionsParse parse = Parse({"--date-format", format, "in.csv"});
        ASSERT_FALSE(parse.Error) << format << ": " << *parse.Error;
        EXPECT_EQ(parse.Parsed.Csv.Times.Order, order) << format;
    }
    // Both differ little from formats accepted above: "%I:%M" passes with %p, and "%Y%m%d" passes
    // without separators because its month is a number.
    EXPECT_TRUE(Parse({"--date-format", "%d-%m-%Y %I:%M", "in.csv"}).Error) << "a 12-hour clock without %p";
    EXPECT_TRUE(Parse({"--date-format", "%Y%b%d", "in.csv"}).Error) << "a month name needs separators";
}

// Takes the names from the option table, so an option added there without a help text fails here.
TEST(OptionsTest, HelpDescribesEveryOption) {
    const std::string help = UsageText();
    for (const std::string_view name : OptionNames()) {
        // The spaces make it match a whole word: a bare "-o" would also be found inside
        // "--output". A name at the very end of a help line, with no space after it, does not
        // count.
        EXPECT_NE(help.find(" " + std::string(name) + " "), std::string::npos) << name;
    }
}

}  // namespace
