#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

// The bytes of a file the export writers produce.
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

} // namespace vx
