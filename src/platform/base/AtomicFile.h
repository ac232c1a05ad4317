#pragma once

#include <filesystem>
#include <string_view>

#include "platform/base/FileError.h"

namespace vx {

// Replaces the file at `path` with `bytes` in one step: a hidden temporary
// sibling (its name fitted to the file system's limit) is written, flushed to
// disk and renamed over `path`. On failure nothing is left at or beside
// `path` and FileError (`unwritable`, with the system's errno) is thrown.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace vx
