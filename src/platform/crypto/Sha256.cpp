#include "platform/crypto/Sha256.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include <openssl/evp.h>

namespace vx {

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

DigestContext newContext() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw Error("SHA-256 is not available.");
    return context;
}

void update(EVP_MD_CTX* context, const void* bytes, std::size_t count) {
    if (EVP_DigestUpdate(context, bytes, count) != 1)
        throw Error("SHA-256 could not take the data.");
}

std::string finish(EVP_MD_CTX* context) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1)
        throw Error("SHA-256 could not finish.");
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hexDigits[digest[i] >> 4]);
        text.push_back(hexDigits[digest[i] & 0xf]);
    }
    return text;
}

} // namespace

std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop) {
    const FileDescriptor descriptor = openRegularFile(file);
    const auto context = newContext();
    std::vector<char> buffer(sha256ReadSize);
    while (true) {
        if (stop.stop_requested())
            throw Cancelled();
        const ssize_t count = ::read(descriptor.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throwUnreadable(file, errno);
        if (count == 0)
            break;
        update(context.get(), buffer.data(), static_cast<std::size_t>(count));
    }
    return finish(context.get());
}

std::string sha256Hex(std::string_view bytes) {
    const auto context = newContext();
    update(context.get(), bytes.data(), bytes.size());
    return finish(context.get());
}

} // namespace vx
