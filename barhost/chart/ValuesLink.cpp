#include "chart/ValuesLink.h"

#include <vector>

namespace chart {

namespace {

#ifdef _WIN32
constexpr bool Windows = true;
#else
constexpr bool Windows = false;
#endif

bool Separator(char c) { return c == '/' || (Windows && c == '\\'); }

// A path as its root ("/", "C:/", "//server/share/" or "" for a relative one) and its names, with
// "." left out and ".." taken back where a name before it allows.
struct Parts {
    std::string Root;
    std::vector<std::string> Names;
};

Parts Split(std::string_view path) {
    Parts parts;
    std::size_t at = 0;
    if (Windows && path.size() >= 2 && path[1] == ':') {
        parts.Root = std::string(path.substr(0, 2)) + "/";
        at = 2;
    }
    if (at < path.size() && Separator(path[at])) {
        parts.Root += "/";
        while (at < path.size() && Separator(path[at])) {
            ++at;
        }
    }
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !Separator(path[end])) {
            ++end;
        }
        const std::string_view name = path.substr(at, end - at);
        if (name == ".." && !parts.Names.empty() && parts.Names.back() != "..") {
            parts.Names.pop_back();
        } else if (name != "." && !name.empty()) {
            parts.Names.emplace_back(name);
        }
        at = end + 1;
    }
    return parts;
}

// A name as a piece of a URL's path: bytes beyond the unreserved ones and a few safe marks as %XX.
void AppendEncoded(std::string& out, std::string_view name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("-._~!$&'()*+,;=@").find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
}

std::string Joined(const std::vector<std::string>& names, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < names.size(); ++i) {
        if (i > from) {
            out += '/';
        }
        AppendEncoded(out, names[i]);
    }
    return out;
}

}  // namespace

std::string ValuesLink(std::string_view valuesPath, std::string_view chartPath) {
    if (valuesPath.empty() || valuesPath == "-") {
        return {};
    }
    const Parts values = Split(valuesPath);
    Parts folder = Split(chartPath);
    if (values.Names.empty() || folder.Names.empty()) {
        return {};
    }
    folder.Names.pop_back();  // the chart's own name
    if (values.Root != folder.Root) {
        if (values.Root.empty()) {
            return {};  // relative to a working folder the chart's absolute path does not name
        }
        std::string url = "file://";
        url += Windows && values.Root.size() > 1 ? "/" + values.Root : values.Root;
        return url + Joined(values.Names, 0);
    }
    std::size_t common = 0;
    while (common < folder.Names.size() && common < values.Names.size() &&
           folder.Names[common] == values.Names[common]) {
        ++common;
    }
    std::string url;
    for (std::size_t i = common; i < folder.Names.size(); ++i) {
        if (folder.Names[i] == "..") {
            return {};  // a folder above the working one, whose name is not known here
        }
        url += "../";
    }
    return url + Joined(values.Names, common);
}

}  // namespace chart
