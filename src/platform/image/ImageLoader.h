#pragma once

// The one reader of image files: PNG, JPEG (turned upright by its EXIF
// orientation), TIFF with any number of pages, and HEIC. Other formats are
// refused as undecodable.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/image/Image.h"

namespace vx {

class ImageError : public Error {
public:
    enum class Kind { unreadable, undecodable, tooLarge, tooManyFrames };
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
inline constexpr int maxFrames = 5000;
// Larger files are refused unread: no page image of a statement comes near it.
inline constexpr std::uintmax_t maxFileBytes = 512ull << 20;

// The first (or only) picture of the bytes; throws ImageError.
Image decode(std::span<const std::uint8_t> bytes);
// Every page of a TIFF, the primary picture of other formats, all decoded at
// once (at most maxTotalPixels in all); throws ImageError.
std::vector<Image> decodeFrames(std::span<const std::uint8_t> bytes);

// The pages of one image file decoded one at a time, so that reading a file of
// many pages holds one decoded page, not all of them: every page of a TIFF,
// the primary picture of the other formats. Pages are decoded from one thread
// at a time.
class ImagePages {
public:
    // Throws ImageError: undecodable when a TIFF has no readable page,
    // tooManyFrames when it has more than maxFrames. Other formats are
    // decoded only when their page is asked for.
    explicit ImagePages(std::string bytes);
    ~ImagePages();
    ImagePages(ImagePages&&) noexcept;
    ImagePages& operator=(ImagePages&&) noexcept;

    int count() const;
    // Page `index` (from 0 to count() - 1); throws ImageError when that page
    // cannot be decoded.
    Image page(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
// Reads the file (a regular file of at most maxFileBytes) and decodes its
// first picture; throws ImageError.
Image load(const std::filesystem::path& path);
// The first picture of the bytes made small: turned upright like decode(), its
// longer side at most `maxSide` pixels (a smaller picture is left as it is),
// decoded at a reduced size where the format allows (JPEG), within the same
// bounds as decode(); throws ImageError.
Image decodeThumbnail(std::span<const std::uint8_t> bytes, int maxSide);
// The same for a file (a regular file of at most maxFileBytes).
Image loadThumbnail(const std::filesystem::path& path, int maxSide);

// PNG bytes of an image (for fixtures and the engine interface); empty on failure.
std::vector<std::uint8_t> encodePNG(const Image& image);

} // namespace ImageLoader

} // namespace vx
