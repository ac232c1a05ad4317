/*
 * Holds the cache's process-wide state behind one mutex and turns an analysis request into a file
 * path. cacheEntryURL copies the root, takes the image's digest, joins it with the system version,
 * engine and tags, and hashes the result into the entry's name. cachedValue in the header then
 * reads that path or, on a miss, computes the value and calls store. Failures caught along the way
 * end as an empty result or an unwritten entry, so the analysis runs instead.
 */
#include "ocr/OCRCache.h"

#include <sys/utsname.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/base/AtomicFile.h"
#include "platform/base/RegularFile.h"
#include "platform/crypto/Sha256.h"

namespace vx::OCRCache {

namespace {

// Read and changed only with lock() held. The defaults mean "off, nothing counted", which reset()
// relies on when it assigns a fresh State.
struct State {
    std::optional<std::filesystem::path> root;
    int hits = 0;
    int misses = 0;
    // Holding the image keeps its identity from being reused by another image.
    std::optional<std::pair<Image, std::string>> last;
};

// Not recursive: a function that takes it must not be called while it is held.
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

State& state() {
    static State value;
    return value;
}

// Entries are a page's words and regions; anything larger is not one of ours.
constexpr std::uintmax_t maxEntryBytes = 64u << 20;

} // namespace

namespace {

// to_chars without a precision gives the shortest text that reads back to the same value of this
// type, which fits easily in 64 characters.
template <typename Number> std::string shortestDecimal(Number value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // 4 becomes "4.0", while 0.5 and 1e+20 stay as they are. The finite check keeps "inf" and
    // "nan" from gaining a suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::optional<std::string> sha256Hex(std::string_view bytes) {
    try {
        // The vx:: is needed: an unqualified call would find this function again and recurse.
        return vx::sha256Hex(bytes);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string decimalTag(double value) {
    return shortestDecimal(value);
}
// Kept apart from the double overload because widening changes the shortest text: 0.1f gives "0.1"
// here, but "0.10000000149011612" as a double.
std::string decimalTag(float value) {
    return shortestDecimal(value);
}

// File errors are ignored and the root is set regardless; store() creates folders again before
// each write. An existing .gitignore is left untouched.
void setRoot(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    const auto ignore = root / ".gitignore";
    if (!std::filesystem::exists(ignore, error)) {
        std::ofstream stream(ignore, std::ios::binary);
        stream << "*\n";
    }
    const std::scoped_lock guard(lock());
    state().root = root;
}

void reset() {
    const std::scoped_lock guard(lock());
    state() = State{};
}

bool isEnabled() {
    const std::scoped_lock guard(lock());
    return state().root.has_value();
}

Stats stats() {
    const std::scoped_lock guard(lock());
    return {state().hits, state().misses};
}

void countHit() {
    const std::scoped_lock guard(lock());
    ++state().hits;
}

void countMiss() {
    const std::scoped_lock guard(lock());
    ++state().misses;
}

// Asked once and kept for the life of the process. As part of every entry name, a changed kernel
// release leads to new entries rather than old ones being reused.
const std::string& operatingSystemVersion() {
    static const std::string version = [] {
        utsname name{};
        if (::uname(&name) != 0)
            return std::string("Linux");
        return std::string(name.sysname) + " " + name.release + " " + name.version;
    }();
    return version;
}

// Remembers one digest, so several analyses of the same image in a row hash its pixels once. The
// mutex is free during hashing; two threads may then both do the work, and the later one's digest
// is remembered.
std::optional<std::string> imageDigest(const Image& image) {
    {
        const std::scoped_lock guard(lock());
        const auto& last = state().last;
        if (last && last->first.identity() == image.identity() && image.identity() != nullptr)
            return last->second;
    }
    if (image.isEmpty())
        return std::nullopt;
    const cv::Mat& pixels = image.pixels();
    const std::size_t rowBytes = pixels.step[0];
    const std::size_t bitsPerPixel = pixels.elemSize() * 8;
    // Hashed ahead of the pixels so that equal bytes in another shape differ, such as 100x50
    // against 50x100.
    const std::string header = std::to_string(pixels.cols) + "x" + std::to_string(pixels.rows) +
                               " " + std::to_string(rowBytes) + " " + std::to_string(bitsPerPixel) +
                               " " + std::to_string(pixels.type());
    std::string digest;
    try {
        Sha256 sha;
        sha.update(header.data(), header.size());
        for (int row = 0; row < pixels.rows; ++row)
            sha.update(pixels.ptr(row), rowBytes);
        digest = sha.hex();
    } catch (const Error&) {
        return std::nullopt;
    }
    const std::scoped_lock guard(lock());
    state().last = std::make_pair(image, digest);
    return digest;
}

std::optional<std::filesystem::path> cacheEntryURL(std::string_view engine, const Image& image,
                                                   const std::vector<std::string>& tags) {
    std::optional<std::filesystem::path> root;
    {
        // Copied in its own scope because imageDigest takes the same mutex and would deadlock if
        // it were still held.
        const std::scoped_lock guard(lock());
        root = state().root;
    }
    if (!root)
        return std::nullopt;
    const auto digest = imageDigest(image);
    if (!digest)
        return std::nullopt;
    std::string joined = "1";
    for (const std::string_view part :
         {std::string_view(operatingSystemVersion()), engine, std::string_view(*digest)}) {
        // The separator keeps neighbouring parts distinct: tags "ab", "c" and "a", "bc" give
        // different names. Tag order matters too.
        joined += '\x1f';
        joined += part;
    }
    for (const auto& tag : tags) {
        joined += '\x1f';
        joined += tag;
    }
    const auto name = sha256Hex(joined);
    if (!name)
        return std::nullopt;
    // A name starting "3fa9" for engine "orientation" lands in orientation/3f/ under the root,
    // spreading entries over at most 256 folders per engine.
    return *root / std::string(engine) / name->substr(0, 2) / (*name + ".json");
}

void store(const Json& value, const std::filesystem::path& url) {
    std::string text;
    try {
        text = json::dump(value);
    } catch (const std::exception&) {
        return;
    }
    std::error_code error;
    // The error is not checked here, since a missing folder makes the write below fail.
    std::filesystem::create_directories(url.parent_path(), error);
    try {
        writeFileAtomically(url, text);
    } catch (const FileError&) {
        // A cache that cannot be written only costs the next run the recognition.
    }
}

namespace detail {

// A failed read or parse gives nothing, which cachedValue counts as a miss and answers by
// computing and storing the entry anew.
std::optional<Json> readJson(const std::filesystem::path& url) {
    try {
        return json::parse(readRegularFile(url, maxEntryBytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace detail

} // namespace vx::OCRCache
