#pragma once

// A rendered page: 8-bit RGB samples, rows top to bottom, three bytes a pixel
// and no padding. Kept free of any image library so that each consumer can
// wrap the samples in its own type without a copy of this header's users.

#include <cstdint>
#include <vector>

namespace vx::pdf {

// Pixels [x, x + width) × [y, y + height) of a drawing.
struct PixelRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 3 bytes

    int stride() const { return width * 3; }
    const std::uint8_t* pixel(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                                   3;
    }
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

} // namespace vx::pdf
