#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A 16-byte identifier. Its text is the canonical upper-case 36-character form.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes)
        : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid random();
    // Parses the 36-character form in either case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const Bytes& bytes() const { return bytes_; }

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace vx

template <> struct std::hash<vx::Uuid> {
    std::size_t operator()(const vx::Uuid& uuid) const noexcept;
};
