// Each line of standard input, a double as decimal text or as its bits in hex (0x then 16 digits),
// written back to standard output as the values file writes a double: the shortest text that reads
// back to it (std::to_chars), "nan" for NaN. The browser test compares the HTML chart's legend with it.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        double value = 0;
        if (line.starts_with("0x")) {
            std::uint64_t bits = 0;
            std::from_chars(line.data() + 2, line.data() + line.size(), bits, 16);
            std::memcpy(&value, &bits, sizeof value);
        } else {
            std::from_chars(line.data(), line.data() + line.size(), value);
        }
        char text[64];
        if (std::isnan(value)) {
            std::cout << "nan\n";
        } else {
            std::cout << std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr) << '\n';
        }
    }
    return 0;
}
