#pragma once

// Reading a whole file that comes from outside the program. Only regular
// files are read: the file is opened without blocking, so a FIFO or a device
// under a file's name never stalls the caller, its type is checked on the
// open descriptor, and reading stops at a size limit even when the file grows
// while it is read.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/Error.h"

namespace vx {

class FileReadError : public Error {
public:
    using Error::Error;
};

// The file's bytes; throws FileReadError when the file cannot be opened, is
// not a regular file, holds more than maxBytes or cannot be read.
std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

} // namespace vx
