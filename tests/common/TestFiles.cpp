/*
 * Turns files into values that tests can compare exactly. ReadRows loads the whole file through
 * ReadFile, cuts it into lines and hands each one to SplitComma. Callers pass single fields on to
 * ParseDouble, and Bits makes the resulting doubles comparable bit for bit.
 */
#include "common/TestFiles.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> SplitComma(std::string_view line) {
    std::vector<std::string> fields;
    while (true) {
        const std::size_t comma = line.find(',');
        // With no comma left, npos as the count takes the whole rest: "a,,b" gives "a", "" and
        // "b", and an empty line gives one empty field.
        fields.emplace_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

std::vector<std::vector<std::string>> ReadRows(const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Discards the header; on an empty file this read fails, so the loop ends at once and no rows
    // come back.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        rows.push_back(SplitComma(line));
    }
    return rows;
}

double ParseDouble(std::string_view text) {
    double value = 0.0;
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so without the end check "1.5x" would
    // pass as 1.5.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("not a number: " + std::string(text));
    }
#else
    // A standard library without from_chars for doubles (libc++ 19): strtod, as exact, in the "C"
    // locale that a test program runs in.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || errno != 0 || end != copy.c_str() + copy.size()) {
        throw std::runtime_error("not a number: " + copy);
    }
#endif
    return value;
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits;
    bits.reserve(values.size());
    for (const double value : values) {
        bits.push_back(Bits(value));
    }
    return bits;
}
