#include "platform/base/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
    throw FileReadError("Could not read " + file.string() + ": " + reason);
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

FileDescriptor openRegularFile(const std::filesystem::path& file) {
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (descriptor.get() < 0)
        fail(file, std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        fail(file, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        fail(file, "it is not a regular file");
    return descriptor;
}

std::string readRegularFile(const std::filesystem::path& file, std::int64_t maximumBytes) {
    const FileDescriptor descriptor = openRegularFile(file);
    std::string bytes;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(file, std::strerror(errno));
        if (count == 0)
            return bytes;
        if (static_cast<std::int64_t>(bytes.size()) + count > maximumBytes)
            fail(file, "it is larger than " + std::to_string(maximumBytes) + " bytes");
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace vx
