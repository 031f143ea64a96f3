/*
 * Turns a reason from the reader into text whose option hints are Python keyword arguments.
 * KeywordText passes KeywordMention to the reason as the writer of its option mentions; Keyword
 * supplies the name with its equals sign and Literal the value. Strings are quoted by Python's own
 * repr, so the GIL must be held.
 */
#include "KeywordText.h"

#include <reader/ReadingOptions.h>

#include <pybind11/pybind11.h>

#include <vector>

namespace py = pybind11;

namespace {

// Python's own spelling of a string, quotes and escapes included.
std::string Repr(const std::string& text) {
    // Bytes that are not valid UTF-8 become U+FFFD instead of raising. The decoder returns a new
    // reference, which reinterpret_steal takes over.
    const auto value = py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    return py::repr(value).cast<std::string>();
}

// The value of a setting as Python writes it.
std::string Literal(const OptionSetting& setting) {
    const ReadingOptionRule& rule = RuleOf(setting.Option);
    if (setting.Off) {
        return rule.Kind == OptionKind::Flag ? "False" : "None";
    }
    if (rule.Kind == OptionKind::Flag) {
        return "True";
    }
    // A dict of one entry, whose outer braces Form::Value below cuts off again.
    if (setting.Option == ReadingOption::Columns && !setting.Column.empty()) {
        return "{" + Repr(setting.Column) + ": " +
               (setting.Placeholder ? setting.Value : Repr(setting.Value)) + "}";
    }
    return rule.Kind == OptionKind::Count || setting.Placeholder ? setting.Value : Repr(setting.Value);
}

std::string Keyword(const OptionSetting& setting) {
    return std::string(RuleOf(setting.Option).Keyword) + "=";
}

std::string KeywordMention(const OptionMention& mention) {
    using Form = OptionMention::Form;
    const std::vector<OptionSetting>& settings = mention.Settings;
    switch (mention.Shape) {
    case Form::Name: return Keyword(settings.front());
    case Form::Give: return Keyword(settings.front()) + Literal(settings.front());
    case Form::OneOf: {
        std::string text = Keyword(settings.front());
        for (std::size_t i = 0; i < settings.size(); ++i) {
            // Three values read "a, b or c", two read "a or b"; the keyword is written once, from
            // the first setting.
            text += (i == 0 ? "" : i + 1 == settings.size() ? " or " : ", ") + Literal(settings[i]);
        }
        return text;
    }
    case Form::With: {
        std::string text = "with ";
        for (std::size_t i = 0; i < settings.size(); ++i) {
            text += (i == 0 ? "" : ", ") + Keyword(settings[i]) + Literal(settings[i]);
        }
        return text;
    }
    case Form::Given: return Literal(settings.front());
    case Form::Value: {
        // Columns: one dict of them all.
        std::string text;
        for (const OptionSetting& setting : settings) {
            const std::string literal = Literal(setting);
            const bool inDict = !setting.Column.empty();
            // Dropping the first and last character removes Literal's braces, so {'open': 'O'} and
            // {'close': 'C'} end up as {'open': 'O', 'close': 'C'}.
            text += (text.empty() ? "" : ", ") + (inDict ? literal.substr(1, literal.size() - 2) : literal);
        }
        return settings.front().Column.empty() ? text : "{" + text + "}";
    }
    case Form::Help: return "help(asi.read_bars)";
    }
    return {};
}

}  // namespace

std::string KeywordText(const CsvReason& reason) { return reason.Text(KeywordMention); }
