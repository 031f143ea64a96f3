// The tokenizer as a table of one-line cases: input, then its records, fields and positions. Every
// case is also read cut in two at every offset and byte by byte, and must read the same.
#include <reader/CsvTokenizer.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "[a@1:1 b@1:3]" per record, a quoted field's text in quotes; an unfinished last record ends in
// "$"; an error as "!line:col reason".
std::string Render(CsvTokenizer& tokenizer) {
    std::string out;
    while (true) {
        const CsvTokenizer::Status status = tokenizer.Next();
        if (status == CsvTokenizer::Status::Record) {
            out += "[";
            bool first = true;
            for (const CsvTokenField& field : tokenizer.Fields()) {
                out += first ? "" : " ";
                first = false;
                const std::string text(field.Text);
                out += (field.Quoted ? "\"" + text + "\"" : text) + "@" + std::to_string(field.Line) + ":" +
                       std::to_string(field.Column);
            }
            // The "$" tells a record closed by the end of the input from one closed by a line end:
            // "a," gives "[a@1:1 @1:3$]", while "a\r" gives "[a@1:1]".
            out += tokenizer.RecordHasLineEnd() ? "]" : "$]";
        } else if (status == CsvTokenizer::Status::Error) {
            // The records read before the error stay in front of it, so a case also checks that
            // they were still given out.
            const CsvTokenError& error = tokenizer.Error();
            return out + "!" + std::to_string(error.Line) + ":" + std::to_string(error.Column) + " " +
                   error.Reason;
        } else {
            // Any other status means nothing more can be read for now. The tokenizer keeps its
            // place, so a later call, after another Push or Finish, goes on from there.
            return out;
        }
    }
}

// Feeds the pieces one by one, reading what each completes, then ends the input.
std::string Tokenize(const std::vector<std::string_view>& pieces, const CsvTokenizerOptions& options) {
    // One tokenizer takes all the pieces, so a field, a quote or a line end cut in two has to be
    // carried over from one Push to the next.
    CsvTokenizer tokenizer(options);
    std::string out;
    for (const std::string_view piece : pieces) {
        tokenizer.Push(piece);
        out += Render(tokenizer);
        // An error is known by its "!", and nothing is pushed after it. An input with a "!" in its
        // own text would end the reading early here, so the table's inputs must do without one.
        if (!out.empty() && out.find('!') != std::string::npos) {
            return out;
        }
    }
    // Only Finish tells the tokenizer that nothing follows. In "a,b\nc,d" the second record can't
    // be given out before it, as the next piece could still lengthen "d".
    tokenizer.Finish();
    return out + Render(tokenizer);
}

// Rows are filled by position and most stop after Expected. A row that sets a later field must
// spell out those before it, as the limit cases do with ',', "", 0, 8. A Delimiter of 0 has the
// tokenizer pick the separator itself.
struct TokenCase {
    const char* Name;
    std::string Input;
    std::string Expected;
    char Delimiter = ',';
    std::string Comment = "";
    std::size_t SkipLines = 0;
    std::size_t MaxRecordBytes = std::size_t{1} << 20;
};

// GoogleTest finds this overload through the namespace of TokenCase and prints a case by its name
// rather than as raw bytes.
void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.Name; }

const char* const Nul = "NUL byte: this is not a text file (binary data, or UTF-16 text)";

// Columns count bytes from 1: the two-byte letter in "caf\xC3\xA9" puts the next field at 7. A
// byte order mark is not counted, but skipped lines, comment lines and line ends inside quotes
// are, so e stands at 4:4 in LineEndsInQuotes. Inputs with a NUL give their length, since a plain
// literal would be cut at the NUL. With a limit of 8, seven letters pass before "\n" or "\r\n" and
// eight don't.
const std::vector<TokenCase>& Cases() {
    static const std::vector<TokenCase> cases = {
        {"Plain", "a,b\nc,d\n", "[a@1:1 b@1:3][c@2:1 d@2:3]"},
        {"NoFinalLineEnd", "a,b\nc,d", "[a@1:1 b@1:3][c@2:1 d@2:3$]"},
        {"Crlf", "a,b\r\nc\r\n", "[a@1:1 b@1:3][c@2:1]"},
        {"LoneCr", "a,b\rc\r\rd", "[a@1:1 b@1:3][c@2:1][@3:1][d@4:1$]"},
        {"CrAtEnd", "a\r", "[a@1:1]"},
        {"EmptyFields", ",,\n", "[@1:1 @1:2 @1:3]"},
        {"TrailingSeparatorAtEnd", "a,", "[a@1:1 @1:3$]"},
        {"BlankLine", "\n\na\n", "[@1:1][@2:1][a@3:1]"},
        {"Quoted", "\"a,b\",c\n", "[\"a,b\"@1:1 c@1:7]"},
        {"DoubledQuotes", "\"say \"\"hi\"\"\",x\n", "[\"say \"hi\"\"@1:1 x@1:14]"},
        {"EmptyQuoted", "\"\",\"\"\"\"\n", "[\"\"@1:1 \"\"\"@1:4]"},
        {"LineEndsInQuotes", "\"a\nb\r\nc\rd\",e\nf\n", "[\"a\nb\r\nc\rd\"@1:1 e@4:4][f@5:1]"},
        {"BlanksAfterClosingQuote", "\"a\" \t,b\n", "[\"a\"@1:1 b@1:7]"},
        {"QuotedAtEnd", "x,\"a\"", "[x@1:1 \"a\"@1:3$]"},
        {"ByteOrderMark", "\xEF\xBB\xBFh,i\nj\n", "[h@1:1 i@1:3][j@2:1]"},
        {"ByteOrderMarkOnly", "\xEF\xBB\xBF", ""},
        {"NotQuiteAByteOrderMark", "\xEF\xBBx,y\n", "[\xEF\xBBx@1:1 y@1:5]"},
        {"ByteOrderMarkAlone", "\xEF", "[\xEF@1:1$]"},
        {"Empty", "", ""},
        {"Utf8AndLatin1PassThrough", "caf\xC3\xA9,\xE9t\xE9\n", "[caf\xC3\xA9@1:1 \xE9t\xE9@1:7]"},
        {"Tabs", "a\tb c\t\"d\te\"\n", "[a@1:1 b c@1:3 \"d\te\"@1:7]", '\t'},
        {"SemicolonsKeepCommas", "1,5;2,25\n", "[1,5@1:1 2,25@1:5]", ';'},
        {"DetectsSemicolons", "a;b,c;d\n1;2,5;3\n", "[a@1:1 b,c@1:3 d@1:7][1@2:1 2,5@2:3 3@2:7]", 0},
        {"DetectsTabs", "a\tb\tc\n1\t2\t3\n", "[a@1:1 b@1:3 c@1:5][1@2:1 2@2:3 3@2:5]", 0},
        {"DetectsPipes", "a|b\n", "[a@1:1 b@1:3]", 0},
        {"DetectionIgnoresQuotedSeparators", "\"a;b;c\",d\n", "[\"a;b;c\"@1:1 d@1:9]", 0},
        {"DetectsCommaWhenNoneIsThere", "abc\nd,e\n", "[abc@1:1][d@2:1 e@2:3]", 0},
        {"DetectsAfterByteOrderMarkAndSkippedLines", "\xEF\xBB\xBFtitle;x\n\na|b\n", "[a@3:1 b@3:3]", 0, "",
         2},
        {"DetectsOnAnUnfinishedLine", "a;b", "[a@1:1 b@1:3$]", 0},
        {"SkipLinesIgnoresQuotes", "x \"y\nz\r\na,b\n", "[a@3:1 b@3:3]", ',', "", 2},
        {"SkipLinesPastTheEnd", "x\n", "", ',', "", 5},
        {"Comments", "#note\na\n#\"x\n b#c\n", "[a@2:1][ b#c@4:1]", ',', "#"},
        {"CommentOfTwoBytes", "\xC2\xA7 note\na\n\xC2\xA8,b\n\xC2x\n",
         "[a@2:1][\xC2\xA8@3:1 b@3:4][\xC2x@4:1]", ',', "\xC2\xA7"},
        {"CommentOfThreeBytesAtTheEnd", "a\n\xE2\x80", "[a@1:1][\xE2\x80@2:1$]", ',', "\xE2\x80\xBB"},
        {"CommentOfThreeBytes", "\xE2\x80\xBB x\n\xE2\x80\xBC,y\n", "[\xE2\x80\xBC@2:1 y@2:5]", ',',
         "\xE2\x80\xBB"},
        {"CommentLineInsideQuotesIsText", "\"a\n#b\",c\n", "[\"a\n#b\"@1:1 c@2:5]", ',', "#"},
        {"QuoteInsideUnquoted", "ab\"c\n",
         "!1:3 quote inside an unquoted field (quote the whole field and double "
         "the quote)"},
        {"TextAfterClosingQuote", "x,\"a\"b\n",
         "!1:6 unexpected text after the closing quote of the field opened at column 3 (a quote inside a "
         "quoted "
         "field is written twice)"},
        {"UnclosedQuote", "a\nb,\"c\nd",
         "[a@1:1]!2:3 the input ends inside a quoted field: its closing quote is "
         "missing"},
        {"NulUnquoted", std::string("a,b\0c\n", 6), "!1:4 " + std::string(Nul)},
        {"NulQuoted", std::string("\"\0\"\n", 4), "!1:2 " + std::string(Nul)},
        {"NulAfterQuote", std::string("\"a\"\0\n", 5), "!1:4 " + std::string(Nul)},
        {"LineAtTheLimit", "abcdefg\nabcdefgh\n",
         "[abcdefg@1:1]!2:1 line longer than 8 bytes: no row of prices is "
         "that long",
         ',', "", 0, 8},
        {"QuotedLineAtTheLimit", "\"abcdefgh",
         "!1:1 line longer than 8 bytes: no row of prices is that long (a quoted field is never closed?)",
         ',', "", 0, 8},
        {"CrlfAtTheLimit", "abcdefg\r\n", "[abcdefg@1:1]", ',', "", 0, 8},
    };
    return cases;
}

class TokenizerTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTest, ReadsAsTheTableSaysHoweverTheInputIsCut) {
    const TokenCase& c = GetParam();
    CsvTokenizerOptions options;
    options.Delimiter = c.Delimiter;
    options.Comment = c.Comment;
    options.SkipLines = c.SkipLines;
    options.MaxRecordBytes = c.MaxRecordBytes;
    // The pieces are views into the case's own string, which outlives each tokenizer here, and
    // they keep any NUL bytes.
    const std::string_view input = c.Input;
    EXPECT_EQ(Tokenize({input}, options), c.Expected);
    // Both ends are included, so an empty piece comes first once and last once. A cut between "\r"
    // and "\n" must not give an extra blank record.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        EXPECT_EQ(Tokenize({input.substr(0, cut), input.substr(cut)}, options), c.Expected)
            << "cut at " << cut;
    }
    // Here a three-byte mark arrives in three pushes, and the empty input gets no Push at all,
    // only Finish.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < input.size(); ++i) {
        bytes.push_back(input.substr(i, 1));
    }
    EXPECT_EQ(Tokenize(bytes, options), c.Expected) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Table, TokenizerTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TokenCase>& param) {
                             // The name becomes part of the test's name, so it has to be unique in
                             // the table and made of letters and digits.
                             return std::string(param.param.Name);
                         });

// The table's tests run as Table/TokenizerTest, so this plain test can use the bare suite name
// without the fixture.
TEST(TokenizerTest, SaysWhichSeparatorItPickedAndWhereItStands) {
    CsvTokenizerOptions options;
    options.Delimiter = 0;
    CsvTokenizer tokenizer(options);
    // The last "\n" falls inside the quote opened before the 2, so this piece holds one whole
    // record and the start of a second.
    tokenizer.Push("a\tb\n1\t\"2\n");
    ASSERT_EQ(tokenizer.Next(), CsvTokenizer::Status::Record);
    EXPECT_TRUE(tokenizer.DelimiterDetected());
    EXPECT_EQ(tokenizer.Delimiter(), '\t');
    EXPECT_EQ(tokenizer.Next(), CsvTokenizer::Status::NeedInput);
    // A piece that ends inside a quoted field does not end between records.
    EXPECT_FALSE(tokenizer.AtRecordStart());
    tokenizer.Push("\"\n");
    ASSERT_EQ(tokenizer.Next(), CsvTokenizer::Status::Record);
    EXPECT_EQ(tokenizer.Next(), CsvTokenizer::Status::NeedInput);
    EXPECT_TRUE(tokenizer.AtRecordStart());
    EXPECT_EQ(tokenizer.Line(), 4u);
}

}  // namespace
