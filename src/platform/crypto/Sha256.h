#pragma once

// SHA-256 digests written as 64 lower-case hexadecimal digits.

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/base/RegularFile.h"

namespace vx {

// A digest taken in pieces. The cryptography library behind it is loaded on the
// first digest a run takes, not with every program that might take one. Throws
// Error when the library cannot be loaded or refuses the data.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* bytes, std::size_t count);
    // The digest of everything given so far; taken once, when all is given.
    std::string hex();

private:
    void* context_;
};

// The digest of a regular file, read in pieces of `sha256ReadSize` bytes so that
// memory does not grow with the file. Throws FileError when the file cannot be
// opened or read or is not a regular file, and vx::Cancelled between reads once
// `stop` is set.
inline constexpr std::size_t sha256ReadSize = 64 * 1024;
std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop = {});

// The digest of bytes in memory.
std::string sha256Hex(std::string_view bytes);

} // namespace vx
