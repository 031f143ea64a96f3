// Every reason the reader has, read from the cases of reasons.txt as barhost reads them: each case
// gives the reason of its code, and barhost's words for it name options barhost has, every option the
// reason names among them, and no keyword of Python's.
#include <reader/CsvReader.h>
#include <reader/ReadingOptions.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ReasonCase {
    std::string Code;
    std::string Input;
    std::vector<std::string> Options;
    std::size_t Line = 0;  // of the case in the file
};

// The input's escapes undone: \n \r \t \\ \xHH, and {C*N} for N times C.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && text.find('*', i) == i + 2 && text.find('}', i) != std::string::npos) {
            const std::size_t close = text.find('}', i);
            out.append(std::stoul(text.substr(i + 3, close - i - 3)), text[i + 1]);
            i = close;
        } else if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
        } else if (text[++i] == 'x') {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == 'n' ? '\n' : text[i] == 'r' ? '\r' : text[i] == 't' ? '\t' : text[i];
        }
    }
    return out;
}

std::vector<ReasonCase> Cases() {
    std::ifstream file(READER_FIXTURES "/../reasons.txt", std::ios::binary);
    std::vector<ReasonCase> cases;
    std::string line;
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] != ' ') {
            cases.push_back(ReasonCase{line, "", {}, number});
        } else if (line.starts_with("  input")) {
            cases.back().Input = Unescape(line.size() > 8 ? line.substr(8) : "");
        } else if (line.starts_with("  option ")) {
            cases.back().Options.push_back(line.substr(9));
        }
    }
    return cases;
}

// What reading the case as barhost does gives: its error, or its notes; an option refused is the error.
std::vector<CsvReason> Reasons(const ReasonCase& c) {
    CsvReadOptions options;
    // As read_bars reads: times a pandas DatetimeIndex holds.
    options.Times.Limits = TimeLimits{-9223372036, 9223372036, "a pandas DatetimeIndex"};
    for (const std::string& option : c.Options) {
        const std::size_t equals = option.find('=');
        const ReadingOptionRule* rule = FindCommandLineOption("--" + option.substr(0, equals));
        if (rule == nullptr) {
            ADD_FAILURE() << "line " << c.Line << ": no option " << option;
            return {};
        }
        if (rule->Kind == OptionKind::Flag) {
            SetReadingFlag(options, rule->Option, true);
        } else if (auto problem = SetReadingOption(options, rule->Option, option.substr(equals + 1))) {
            return {*problem};
        }
    }
    if (auto problem = CheckReadingOptions(options)) {
        return {*problem};
    }
    const CsvReadResult read = ReadCsvBars(c.Input, options);
    return read.Error ? std::vector<CsvReason>{read.Error->Reason} : ReadingNotes(read.Data);
}

// The words of text that start with lead, each as far as its letters and dashes go: "--thousands".
std::vector<std::string> Words(const std::string& text, const std::string& lead) {
    std::vector<std::string> words;
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        std::size_t end = at + lead.size();
        while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-')) {
            ++end;
        }
        words.push_back(text.substr(at, end - at));
        at = end - 1;
    }
    return words;
}

class ReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, NamesOptionsBarhostHas) {
    const ReasonCase& c = GetParam();
    bool found = false;
    for (const CsvReason& reason : Reasons(c)) {
        const std::string text = CommandLineText(reason);
        found = found || CodeName(reason.Code()) == c.Code;
        EXPECT_FALSE(text.empty());
        // Every --name is an option of the table, or the help; every option named is written out, as an
        // option and not as a keyword.
        for (const std::string& option : Words(text, "--")) {
            EXPECT_TRUE(FindCommandLineOption(option) != nullptr || option == "--help")
                << "line " << c.Line << ": " << option << " in: " << text;
        }
        for (const ReadingOption named : reason.Options()) {
            EXPECT_NE(text.find(RuleOf(named).CommandLine), std::string::npos)
                << "line " << c.Line << ": " << text;
        }
        for (const ReadingOptionRule& rule : ReadingOptionRules()) {
            EXPECT_EQ(text.find(std::string(rule.Keyword) + "="), std::string::npos)
                << "line " << c.Line << ": " << text;
        }
    }
    EXPECT_TRUE(found) << "line " << c.Line << ": no reason " << c.Code;
}

INSTANTIATE_TEST_SUITE_P(EveryReason, ReasonTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ReasonCase>& param) {
                             return param.param.Code + "_line" + std::to_string(param.param.Line);
                         });

TEST(ReasonTest, EveryCodeHasACase) {
    std::set<std::string> covered;
    for (const ReasonCase& c : Cases()) {
        covered.insert(c.Code);
    }
    // A piece read apart is read again in one go, and 2^31 bars are more than a test reads.
    const std::set<CsvReasonCode> unreachable = {CsvReasonCode::PieceApart, CsvReasonCode::TooManyBars};
    for (std::size_t i = 0; i < CsvReasonCodeCount; ++i) {
        const auto code = static_cast<CsvReasonCode>(i);
        EXPECT_TRUE(covered.contains(std::string(CodeName(code))) || unreachable.contains(code))
            << CodeName(code);
    }
}

}  // namespace
