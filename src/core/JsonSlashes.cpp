#include "core/JsonSlashes.h"

namespace vx::json {

std::string dumpEscapingSlashes(const Json& json) {
    std::string text = dump(json);
    if (text.find('/') == std::string::npos)
        return text;
    // Outside strings JSON text holds no "/", and in UTF-8 the byte is never
    // part of a longer character, so every one of them is a string's slash.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace vx::json
