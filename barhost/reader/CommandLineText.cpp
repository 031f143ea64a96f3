// Reasons in the words of barhost's command line: each option as it is typed there, its value quoted
// for the shell where it has to be, so that a hint can be pasted as it stands.
#include "reader/CsvError.h"
#include "reader/CsvReason.h"
#include "reader/ReadingOptions.h"

#include <algorithm>
#include <string>

namespace {

bool TypedAsItIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_%/.:=,+@-").find(c) != std::string_view::npos;
}

// A value as one word of a shell: as it is; a list of names (it has commas) in double quotes, so that
// it reads as one; anything else in single quotes, or in double quotes where it holds a single quote.
std::string ShellWord(std::string_view value) {
    const bool plain = !value.empty() && std::all_of(value.begin(), value.end(), TypedAsItIs);
    if (plain && (value == "," || value.find(',') == std::string_view::npos)) {
        return std::string(value);
    }
    const bool list =
        value.find(',') != std::string_view::npos && value.find_first_of("\"$`\\!") == std::string_view::npos;
    if (!list && value.find('\'') == std::string_view::npos) {
        return "'" + std::string(value) + "'";
    }
    std::string word = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            word += '\\';
        }
        word += c;
    }
    return word + "\"";
}

// The value of a setting as --columns or any other option takes it, before the shell's quoting.
std::string ValueText(const OptionSetting& setting) {
    if (setting.Option != ReadingOption::Columns || setting.Column.empty()) {
        return setting.Value;
    }
    // A name with a comma or a quote in double quotes, a quote in it doubled: close="Close, USD".
    const bool quote = !setting.Placeholder && setting.Value.find_first_of(",\"") != std::string::npos;
    std::string name;
    for (const char c : setting.Value) {
        name += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return setting.Column + "=" + (quote ? "\"" + name + "\"" : name);
}

std::string Typed(const OptionSetting& setting) {
    const ReadingOptionRule& rule = RuleOf(setting.Option);
    const std::string name(rule.CommandLine);
    if (setting.Off) {
        return "without " + name;
    }
    if (rule.Kind == OptionKind::Flag) {
        return name;
    }
    const std::string value = ValueText(setting);
    return name + " " + (setting.Placeholder ? value : ShellWord(value));
}

// "a, b or c"; with a last of ",", "a,b,c".
std::string Join(const std::vector<std::string>& words, std::string_view last) {
    const std::string_view between = last == "," ? "," : ", ";
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += i == 0 ? "" : i + 1 == words.size() ? last : between;
        text += words[i];
    }
    return text;
}

std::string CommandLineMention(const OptionMention& mention) {
    using Form = OptionMention::Form;
    const std::vector<OptionSetting>& settings = mention.Settings;
    switch (mention.Shape) {
    case Form::Name: return std::string(RuleOf(settings.front().Option).CommandLine);
    case Form::Give: return Typed(settings.front());
    case Form::OneOf: {
        // Two alternatives each as it is typed; a longer list as the values of one option.
        std::vector<std::string> values;
        for (const OptionSetting& setting : settings) {
            values.push_back(settings.size() == 2 ? Typed(setting) : ShellWord(ValueText(setting)));
        }
        return (settings.size() == 2 ? "" : std::string(RuleOf(settings.front().Option).CommandLine) + " ") +
               Join(values, " or ");
    }
    case Form::With: {
        std::string given;
        std::string without;
        for (const OptionSetting& setting : settings) {
            std::string& list = setting.Off ? without : given;
            list += (list.empty() ? "" : " ") +
                    (setting.Off ? std::string(RuleOf(setting.Option).CommandLine) : Typed(setting));
        }
        return (given.empty() ? "" : "with " + given) + (given.empty() || without.empty() ? "" : " and ") +
               (without.empty() ? "" : "without " + without);
    }
    case Form::Given: return "'" + settings.front().Value + "'";
    case Form::Value: {
        std::vector<std::string> values;
        for (const OptionSetting& setting : settings) {
            values.push_back(ValueText(setting));
        }
        return Join(values, ",");
    }
    case Form::Help: return "barhost --help";
    }
    return {};
}

}  // namespace

std::string CommandLineText(const CsvReason& reason) { return reason.Text(CommandLineMention); }

std::string FormatCsvError(std::string_view source, const CsvError& error) {
    return std::string(source) + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) +
           ": " + CommandLineText(error.Reason);
}
