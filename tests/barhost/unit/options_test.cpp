// The command line read through the option table: each way of writing a value, the errors of
// writing one wrongly, and a help text that describes every option the table has.
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

OptionsParse Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

TEST(OptionsTest, ValuesAttachedSeparateOrAfterEqualsAreTheSame) {
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"-o", "v.csv", "-j", "8", "--delimiter", ";", "in.csv"},
          std::vector<std::string_view>{"-ov.csv", "-j8", "--delimiter=;", "in.csv"},
          std::vector<std::string_view>{"--output=v.csv", "--jobs=8", "in.csv", "--delimiter", "semicolon"}}) {
        const OptionsParse parse = Parse(args);
        ASSERT_FALSE(parse.Error) << *parse.Error;
        EXPECT_EQ(parse.Parsed.Output, "v.csv");
        EXPECT_EQ(parse.Parsed.Jobs, 8u);
        EXPECT_EQ(parse.Parsed.Csv.Delimiter, ';');
        EXPECT_EQ(parse.Parsed.Inputs, std::vector<std::string>{"in.csv"});
    }
}

TEST(OptionsTest, FlagsAndInputsAfterTheDoubleDash) {
    const OptionsParse parse = Parse({"--follow", "-q", "--decimal-comma", "--delimiter", ";", "--", "--odd-name.csv"});
    ASSERT_FALSE(parse.Error) << *parse.Error;
    EXPECT_TRUE(parse.Parsed.Follow);
    EXPECT_TRUE(parse.Parsed.Quiet);
    EXPECT_TRUE(parse.Parsed.Csv.DecimalComma);
    EXPECT_EQ(parse.Parsed.Inputs, std::vector<std::string>{"--odd-name.csv"});
}

TEST(OptionsTest, WrongUsesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string_view> Args;
        std::string Error;
    };
    for (const Case& wrong : std::vector<Case>{
             {{"--plugin", "a.so", "--plugin", "b.so", "in.csv"}, "--plugin given twice (as 'a.so' first)"},
             {{"--output=", "in.csv"}, "--output needs a value that is not empty"},
             {{"in.csv", "--chart"}, "--chart needs a value"},
             {{"--quiet=yes", "in.csv"}, "--quiet takes no value"},
             {{"-x", "in.csv"}, "unknown option -x (see barhost --help)"},
             {{"--jobs", "4097", "in.csv"}, "--jobs wants a number of threads from 1 to 4096, not '4097'"},
             {{"--skip-lines", "-1", "in.csv"}, "--skip-lines wants a number of lines, not '-1'"},
         }) {
        const OptionsParse parse = Parse(wrong.Args);
        ASSERT_TRUE(parse.Error) << wrong.Error;
        EXPECT_EQ(*parse.Error, wrong.Error);
    }
}

TEST(OptionsTest, HelpDescribesEveryOption) {
    const std::string help = UsageText();
    for (const std::string_view name : OptionNames()) {
        EXPECT_NE(help.find(" " + std::string(name) + " "), std::string::npos) << name;
    }
}

}  // namespace
