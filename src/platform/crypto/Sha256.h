#pragma once

// SHA-256 digests written as 64 lower-case hexadecimal digits.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/base/RegularFile.h"

namespace vx {

// The digest of a regular file, read in pieces of `sha256ReadSize` bytes so that
// memory does not grow with the file. Throws FileError when the file cannot be
// opened or read or is not a regular file, and vx::Cancelled between reads once
// `stop` is set.
inline constexpr std::size_t sha256ReadSize = 64 * 1024;
std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop = {});

// The digest of bytes in memory.
std::string sha256Hex(std::string_view bytes);

} // namespace vx
