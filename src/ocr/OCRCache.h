#pragma once

// An on-disk cache of the expensive analyses of one page image, named by the
// analysis, the image's exact pixels and the analysis' settings. Off until a
// root folder is set; with no root every analysis is computed and nothing is
// read, written or counted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "platform/image/Image.h"

namespace vx::OCRCache {

struct Stats {
    int hits = 0;
    int misses = 0;

    friend bool operator==(const Stats&, const Stats&) = default;
};

// Turns the cache on at `root` (made when missing, with a ".gitignore" of "*").
void setRoot(const std::filesystem::path& root);
// Turns the cache off, zeroes the counters and forgets the last digest; files stay.
void reset();
bool isEnabled();
Stats stats();

// 64 lowercase hex digits over the image's size, layout and pixels.
std::optional<std::string> imageDigest(const Image& image);
// The entry file for this request; nothing when the cache is off or the image
// has no pixels.
std::optional<std::filesystem::path> cacheEntryURL(std::string_view engine, const Image& image,
                                                   const std::vector<std::string>& tags);
// The text naming this operating system that enters every entry name.
const std::string& operatingSystemVersion();

// Numbers in cache tags: the shortest text that reads back as the same value,
// with ".0" after whole numbers (4 gives "4.0").
std::string decimalTag(double value);
std::string decimalTag(float value);

// SHA-256 of the bytes as 64 lowercase hex digits; nothing when hashing fails.
std::optional<std::string> sha256Hex(std::string_view bytes);

// Writes one entry atomically; every failure is silent.
void store(const Json& value, const std::filesystem::path& url);
// The entry decoded as T, or nothing when missing, unreadable or of another shape.
template <typename T> std::optional<T> readEntry(const std::filesystem::path& url);
void countHit();
void countMiss();

namespace detail {
std::optional<Json> readJson(const std::filesystem::path& url);
} // namespace detail

template <typename T> std::optional<T> readEntry(const std::filesystem::path& url) {
    const auto json = detail::readJson(url);
    if (!json)
        return std::nullopt;
    try {
        return vx::json::detail::convert<T>(*json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Load or compute: the entry's value when it decodes, else compute() stored
// under the entry. An exception from compute() passes on; nothing is stored.
template <typename T, typename Compute>
T cachedValue(std::string_view engine, const Image& image, const std::vector<std::string>& tags,
              Compute&& compute) {
    const auto url = cacheEntryURL(engine, image, tags);
    if (!url)
        return compute();
    if (auto cached = readEntry<T>(*url)) {
        countHit();
        return std::move(*cached);
    }
    countMiss();
    T value = compute();
    try {
        store(Json(value), *url);
    } catch (const std::exception&) {
    }
    return value;
}

} // namespace vx::OCRCache
