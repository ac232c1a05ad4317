#include "platform/base/FileNames.h"

#include <algorithm>
#include <cstdint>

namespace vx::FileNames {

namespace {

constexpr std::size_t markBytes = 9; // "~" and eight hexadecimal digits

// FNV-1a: short, stable across runs and machines, and enough to tell apart
// names that share their first couple of hundred bytes.
std::uint32_t digest(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string mark(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint32_t value = digest(text);
    std::string out = "~";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xf];
    return out;
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// `base` shortened with its mark so that it takes at most `room` bytes.
std::string shortened(std::string_view base, std::size_t room) {
    if (base.size() <= room)
        return std::string(base);
    if (room <= markBytes)
        return std::string(utf8Prefix(base, room));
    return std::string(utf8Prefix(base, room - markBytes)) + mark(base);
}

} // namespace

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

std::string fittedName(std::string_view base, std::string_view suffix) {
    if (base.size() + suffix.size() <= maxNameBytes)
        return std::string(base) + std::string(suffix);
    // Half the limit always stays for the base, however long the suffix.
    const std::string_view kept = utf8Prefix(suffix, maxNameBytes / 2);
    return shortened(base, maxNameBytes - kept.size()) + std::string(kept);
}

std::string temporarySiblingName(std::string_view finalName, std::string_view unique) {
    // Appended piece by piece: g++ 12 at -O3 misreads the bounds of a chain of
    // `"." + std::string` concatenations (-Wrestrict).
    std::string tail(".");
    tail.append(unique).append(".tmp");
    const std::size_t room = maxNameBytes - 1 - std::min(tail.size(), maxNameBytes / 2);
    std::string name(".");
    name.append(shortened(finalName, room)).append(tail);
    return name;
}

} // namespace vx::FileNames
