#include "platform/base/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\u201C" + path.filename().string() + "\u201D";
}

[[noreturn]] void fail(FileError::Kind kind, const std::filesystem::path& path, int error) {
    switch (kind) {
    case FileError::Kind::missing:
        throw FileError(kind, quoted(path) + " does not exist.", error);
    case FileError::Kind::notRegularFile:
        throw FileError(kind, quoted(path) + " is not a regular file.", error);
    case FileError::Kind::tooLarge:
        throw FileError(kind, quoted(path) + " is too large to read.", error);
    case FileError::Kind::unreadable:
    case FileError::Kind::unwritable:
        break;
    }
    throw FileError(FileError::Kind::unreadable,
                    quoted(path) + " could not be read: " + std::strerror(error) + ".", error);
}

} // namespace

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool FileDescriptor::close() noexcept {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor < 0 || ::close(descriptor) == 0;
}

void throwUnreadable(const std::filesystem::path& path, int error) {
    fail(FileError::Kind::unreadable, path, error);
}

FileDescriptor openRegularFile(const std::filesystem::path& path) {
    // The kind is judged before opening as well as after: opening some devices
    // already does something (a tape rewinds, a terminal becomes ours).
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        fail(errno == ENOENT || errno == ENOTDIR ? FileError::Kind::missing
                                                 : FileError::Kind::unreadable,
             path, errno);
    if (!S_ISREG(before.st_mode))
        fail(FileError::Kind::notRegularFile, path, 0);

    // Without O_NONBLOCK a pipe put in the file's place after the check above
    // would block the open until a writer came.
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        fail(errno == ENOENT  ? FileError::Kind::missing
             : errno == ENXIO ? FileError::Kind::notRegularFile
                              : FileError::Kind::unreadable,
             path, errno);
    FileDescriptor file(opened);
    struct stat after {};
    if (::fstat(file.get(), &after) != 0)
        fail(FileError::Kind::unreadable, path, errno);
    if (!S_ISREG(after.st_mode))
        fail(FileError::Kind::notRegularFile, path, 0);
    return file;
}

void readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     std::string& bytes) {
    const FileDescriptor file = openRegularFile(path);
    struct stat after {};
    if (::fstat(file.get(), &after) != 0)
        fail(FileError::Kind::unreadable, path, errno);
    if (after.st_size < 0 || static_cast<std::uintmax_t>(after.st_size) > maxBytes)
        fail(FileError::Kind::tooLarge, path, 0);

    // Read straight into the buffer; one byte past the stated size shows a file
    // that grew while it was read, and the buffer then grows up to one byte
    // past the limit.
    const std::uintmax_t limit = maxBytes + 1;
    bytes.resize(static_cast<std::size_t>(after.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used >= limit)
                fail(FileError::Kind::tooLarge, path, 0);
            const std::uintmax_t grown = std::max<std::uintmax_t>(2 * used, 1 << 16);
            bytes.resize(static_cast<std::size_t>(std::min(grown, limit)));
        }
        const ::ssize_t count = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(FileError::Kind::unreadable, path, errno);
        }
        if (count == 0)
            break;
        used += static_cast<std::size_t>(count);
        if (used > maxBytes)
            fail(FileError::Kind::tooLarge, path, 0);
    }
    bytes.resize(used);
}

std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    std::string bytes;
    readRegularFile(path, maxBytes, bytes);
    return bytes;
}

} // namespace vx
