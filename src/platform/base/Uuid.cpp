/*
 * Makes, reads and writes 16-byte identifiers, and hashes them for unordered containers. Parsing
 * and writing share one layout: two hex digits a byte, first byte first, hyphens at text positions
 * 8, 13, 18 and 23. Writing gives upper case while parsing takes either case, so parsed text may
 * come back in different letters.
 */
#include "platform/base/Uuid.h"

#include <mutex>
#include <random>

namespace vx {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

Uuid Uuid::random() {
    // The engine is shared by all threads and each draw changes its state, so both draws happen
    // under the lock.
    static std::mutex mutex;
    static std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64{seed};
    }()};
    Bytes bytes{};
    {
        std::scoped_lock lock(mutex);
        const std::uint64_t high = engine();
        const std::uint64_t low = engine();
        for (std::size_t i = 0; i < 8; ++i) {
            // Highest byte first: i = 0 shifts by 56, i = 7 by 0.
            bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
        }
    }
    // The high four bits become version 4 and the top two bits of byte 8 the variant 10: 0xAB
    // turns into 0x4B here, 0xFF into 0xBF there.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid{bytes};
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes{};
    std::size_t byteIndex = 0;
    // Each group between hyphens has an even number of digits, so i + 1 stays within the 36
    // characters and exactly 16 bytes are stored.
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isHyphenPosition(i + 1))
            return std::nullopt;
        bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return Uuid{bytes};
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            result.push_back('-');
        result.push_back(digits[bytes_[i] >> 4]);
        result.push_back(digits[bytes_[i] & 0x0F]);
    }
    return result;
}

} // namespace vx

std::size_t std::hash<vx::Uuid>::operator()(const vx::Uuid& uuid) const noexcept {
    std::size_t value = 14695981039346656037ull;
    for (const auto byte : uuid.bytes())
        value = (value ^ byte) * 1099511628211ull;
    return value;
}
