// Letters written as a letter and combining marks (NFD, as macOS writes file names and some exports
// their headers) composed into one character, as NFC writes them: for the Latin letters, those of
// U+00C0 to U+024F and U+1E00 to U+1EFF. Other text, and bytes that are not UTF-8, stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string ComposeLatin(std::string_view text);

}  // namespace text
