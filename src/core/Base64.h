#pragma once

// Byte buffers in stored records: standard Base64 (RFC 4648 alphabet with "+"
// and "/"), always padded with "=" to a multiple of four characters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);

// The bytes of strict padded Base64; nothing for any other text (a character
// outside the alphabet, white space, a missing or misplaced "=", or bits left
// over in the last character that a writer would have set to zero).
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace vx::base64
