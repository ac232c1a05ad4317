#pragma once

// Reading files that come from outside: only regular files are read, opened without
// blocking so that a FIFO or a device in a file's place cannot stall the reader.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/Error.h"

namespace vx {

// A file could not be opened or read; the message names the file and the reason.
class FileReadError : public Error {
public:
    using Error::Error;
};

// Owns an open file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) noexcept
        : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(other.descriptor_) {
        other.descriptor_ = -1;
    }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }
    // Closes now; false when the system reports a failure (a write that did not land).
    bool close() noexcept;

private:
    int descriptor_;
};

// Opens a regular file for reading. Throws FileReadError for a file that is missing,
// unreadable or not a regular file.
FileDescriptor openRegularFile(const std::filesystem::path& file);

// The whole of a regular file of at most `maximumBytes`. Throws FileReadError.
std::string readRegularFile(const std::filesystem::path& file, std::int64_t maximumBytes);

} // namespace vx
