#pragma once

// The opening check of every file the program reads as outside bytes: a
// document, an image, a stored record or a template. Only a regular file is
// read (a symbolic link counts as what it points at); a folder, device, pipe or
// socket is refused before anything is read from it, so that a link to
// /dev/zero or a pipe without a writer cannot make a reader wait or fill memory.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/FileError.h"

namespace vx {

// The whole file, at most `maxBytes` of it. Throws FileError: `missing`,
// `notRegularFile`, `tooLarge` (the file holds more than `maxBytes`, also when
// it grows past them while it is read) or `unreadable`.
std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

} // namespace vx
