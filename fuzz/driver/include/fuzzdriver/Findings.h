// What a fuzz case found: one line per broken rule, empty when the case passed.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

class Findings {
public:
    // Starts a line with the context (which step of the script) and returns it to be written on.
    std::ostringstream& Add() {
        Lines.emplace_back();
        Lines.back() << Context << ": ";
        return Lines.back();
    }

    void SetContext(std::string context) { Context = std::move(context); }

    bool Empty() const { return Lines.empty(); }

    std::vector<std::string> Text() const {
        std::vector<std::string> text;
        for (const auto& line : Lines) {
            text.push_back(line.str());
        }
        return text;
    }

private:
    std::string Context = "setup";
    std::vector<std::ostringstream> Lines;
};
