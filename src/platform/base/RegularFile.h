#pragma once

// The opening check of every file the program reads as outside bytes: a
// document, an image, a stored record, a template or a model file. Only a
// regular file is read (a symbolic link counts as what it points at); a folder,
// device, pipe or socket is refused before anything is read from it, so that a
// link to /dev/zero or a pipe without a writer cannot make a reader wait or fill
// memory.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/FileError.h"

namespace vx {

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

// Opens a regular file for reading, without blocking. Throws FileError:
// `missing`, `notRegularFile` or `unreadable`.
FileDescriptor openRegularFile(const std::filesystem::path& path);

// The whole file, at most `maxBytes` of it. Throws FileError: `missing`,
// `notRegularFile`, `tooLarge` (the file holds more than `maxBytes`, also when
// it grows past them while it is read) or `unreadable`.
std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes);
// The same into `bytes`, replacing what it held. A reader of many files keeps
// one buffer: its memory stays mapped and cached from one file to the next.
void readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     std::string& bytes);

// The error for a read from an open regular file that failed with `error`.
[[noreturn]] void throwUnreadable(const std::filesystem::path& path, int error);

} // namespace vx
