/*
 * Takes SHA-256 digests through OpenSSL functions looked up at run time. The constructor loads
 * them and prepares a context, update feeds it and hex finishes it. Both sha256Hex functions
 * follow that path, one with a file's pieces and one with bytes in memory.
 */
#include "platform/crypto/Sha256.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <openssl/evp.h>

#include "platform/base/SharedLibrary.h"

namespace vx {

namespace {

// The digest functions of the cryptography library, bound when the first
// digest is taken: the library is large, and most runs take none.
struct DigestFunctions {
    // decltype only reads the header's declaration, so the type is checked without the program
    // linking to the function.
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
    bool complete = false;
};

const DigestFunctions& digestFunctions() {
    // Runs once, even when several threads arrive together. A failed load is kept too, so later
    // calls do not try again.
    static const DigestFunctions loaded = [] {
        DigestFunctions found;
        void* library = SharedLibrary::open(VX_CRYPTO_LIBRARY);
        if (library == nullptr)
            return found;
        using SharedLibrary::bind;
        // Stops at the first function not found, so complete is true only when all six pointers
        // are set.
        found.complete = bind(library, found.newContext, "EVP_MD_CTX_new") &&
                         bind(library, found.freeContext, "EVP_MD_CTX_free") &&
                         bind(library, found.sha256, "EVP_sha256") &&
                         bind(library, found.init, "EVP_DigestInit_ex") &&
                         bind(library, found.update, "EVP_DigestUpdate") &&
                         bind(library, found.finish, "EVP_DigestFinal_ex");
        return found;
    }();
    return loaded;
}

const DigestFunctions& loadedDigestFunctions() {
    const DigestFunctions& functions = digestFunctions();
    if (!functions.complete)
        throw Error("SHA-256 is not available.");
    return functions;
}

EVP_MD_CTX* contextOf(void* context) {
    return static_cast<EVP_MD_CTX*>(context);
}

} // namespace

Sha256::Sha256()
    : context_(nullptr) {
    const DigestFunctions& digest = loadedDigestFunctions();
    EVP_MD_CTX* context = digest.newContext();
    if (context == nullptr || digest.init(context, digest.sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context must be freed
        // here. Freeing null does nothing.
        digest.freeContext(context);
        throw Error("SHA-256 is not available.");
    }
    context_ = context;
}

Sha256::~Sha256() {
    // An object exists only if its constructor found every function, so no check is needed here or
    // in the members below.
    digestFunctions().freeContext(contextOf(context_));
}

void Sha256::update(const void* bytes, std::size_t count) {
    // An empty piece is skipped, so its pointer may be null.
    if (count > 0 && digestFunctions().update(contextOf(context_), bytes, count) != 1)
        throw Error("SHA-256 could not take the data.");
}

std::string Sha256::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Finishing sets length to 32, which gives 64 digits, and ends the context's use: no further
    // update or hex may follow.
    if (digestFunctions().finish(contextOf(context_), digest.data(), &length) != 1)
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

std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop) {
    const FileDescriptor descriptor = openRegularFile(file);
    Sha256 digest;
    std::vector<char> buffer(sha256ReadSize);
    while (true) {
        if (stop.stop_requested())
            throw Cancelled();
        const ssize_t count = ::read(descriptor.get(), buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; going round again also checks the
        // stop token.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throwUnreadable(file, errno);
        if (count == 0)
            break;
        // A read may return less than the buffer holds, so only the count bytes just read are
        // added.
        digest.update(buffer.data(), static_cast<std::size_t>(count));
    }
    return digest.hex();
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hex();
}

} // namespace vx
