/*
 * Lowers a copy byte by byte with the header's constexpr overload.
 */
#include "text/Ascii.h"

namespace text {

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = AsciiLower(c);
    }
    return lower;
}

}  // namespace text
