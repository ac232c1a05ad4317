/*
 * Replaces a file through a uniquely named temporary sibling: writeFileAtomically creates it,
 * writes all the bytes, flushes, closes and only then renames it over the target. A TemporaryFile
 * guard holds the descriptor and the temporary name meanwhile, so a throw from fail after the open
 * also closes and unlinks. Error messages name the target, not the temporary.
 */
#include "platform/base/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/FileNames.h"

namespace vx {

namespace {

// Takes errno by value, so the close and unlink run during unwinding cannot change the reported
// error.
[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw FileError(FileError::Kind::unwritable,
                    "\u201C" + path.filename().string() +
                        "\u201D could not be written: " + std::strerror(error) + ".",
                    error);
}

// The process id separates processes and the counter separates calls within one, as in "4120.0"
// then "4120.1". The same folder is used because rename cannot cross file systems.
std::filesystem::path temporarySibling(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    const std::string unique = std::to_string(::getpid()) + "." + std::to_string(counter++);
    return path.parent_path() / FileNames::temporarySiblingName(path.filename().string(), unique);
}

// Closes the descriptor and removes the temporary file unless it was renamed.
class TemporaryFile {
public:
    TemporaryFile(int descriptor, std::filesystem::path path)
        : descriptor_(descriptor)
        , path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        closeDescriptor();
        if (!renamed_)
            ::unlink(path_.c_str());
    }
    int descriptor() const { return descriptor_; }
    // Forgets the descriptor even when close fails, so the destructor cannot close a number that
    // may since have been reused.
    int closeDescriptor() {
        const int result = descriptor_ >= 0 ? ::close(descriptor_) : 0;
        descriptor_ = -1;
        return result;
    }
    void markRenamed() { renamed_ = true; }

private:
    int descriptor_;
    std::filesystem::path path_;
    bool renamed_ = false;
};

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path temporaryPath = temporarySibling(path);
    const int descriptor =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail(path, errno);
    TemporaryFile temporary(descriptor, temporaryPath);
    std::size_t written = 0;
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the next starts at offset 4
    // with 6 left.
    while (written < bytes.size()) {
        const ::ssize_t result =
            ::write(temporary.descriptor(), bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            fail(path, errno);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(temporary.descriptor()) != 0 || temporary.closeDescriptor() != 0)
        fail(path, errno);
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
        fail(path, errno);
    temporary.markRenamed();
}

} // namespace vx
