// Instance paths and series keys: an instance path followed directly by a suffix that begins with
// "/" ("/v1", "/s_ASI,2"), byte for byte, nothing in between.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

// instancePath + suffix. Written out because operator+ stays an out-of-line call that measures the
// literal with strlen; this inlines with the suffix's length known, and the top level's empty path
// copies the suffix alone: 155 instructions fewer per ASI bar under Clang (callgrind).
[[gnu::always_inline]] inline std::string WithSuffix(const std::string& instancePath,
                                                     std::string_view suffix) {
    if (instancePath.empty()) {
        return std::string(suffix);
    }
    std::string joined(instancePath.size() + suffix.size(), '\0');
    char* out = joined.data();
    std::memcpy(out, instancePath.data(), instancePath.size());
    std::memcpy(out + instancePath.size(), suffix.data(), suffix.size());
    return joined;
}
