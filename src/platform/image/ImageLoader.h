#pragma once

// The one reader of image files: PNG, JPEG (turned upright by its EXIF
// orientation), TIFF with any number of pages, and HEIC. Other formats are
// refused as undecodable.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/base/Error.h"
#include "platform/image/Image.h"

namespace vx {

class ImageError : public Error {
public:
    enum class Kind { unreadable, undecodable, tooLarge };
    ImageError(Kind kind, const std::string& message)
        : Error(message)
        , kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

namespace ImageLoader {

// Bounds on the work one file can cause.
inline constexpr std::int64_t maxImagePixels = 120'000'000;
inline constexpr std::int64_t maxTotalPixels = 3 * maxImagePixels; // over all pages of a file
inline constexpr int maxFrames = 1000;

// The first (or only) picture of the bytes; throws ImageError.
Image decode(std::span<const std::uint8_t> bytes);
// Every page of a TIFF, the primary picture of other formats; throws ImageError.
std::vector<Image> decodeFrames(std::span<const std::uint8_t> bytes);
// Reads the file and decodes its first picture; throws ImageError.
Image load(const std::filesystem::path& path);
// PNG bytes of an image (for fixtures and the engine interface); empty on failure.
std::vector<std::uint8_t> encodePNG(const Image& image);

} // namespace ImageLoader

} // namespace vx
