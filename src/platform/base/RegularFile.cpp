#include "platform/base/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& problem) {
    throw FileReadError("The file \"" + path.filename().string() + "\" " + problem);
}

} // namespace

std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        fail(path, "could not be opened.");
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        fail(path, "could not be read.");
    if (!S_ISREG(status.st_mode))
        fail(path, "is not a regular file.");
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        fail(path, "is larger than " + std::to_string(maxBytes) + " bytes.");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(path, "could not be read.");
        }
        if (count == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(count) > maxBytes)
            fail(path, "is larger than " + std::to_string(maxBytes) + " bytes.");
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

} // namespace vx
