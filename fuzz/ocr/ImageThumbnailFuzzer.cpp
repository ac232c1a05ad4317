// Library thumbnails of stored scans are made from users' files: any bytes
// must give a small picture or an ImageError, never a crash, with bounded work.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    // The two sizes the library asks for, and a reduced JPEG read at each.
    const int maxSide = size % 2 == 0 ? 76 : 280;
    try {
        const Image image = ImageLoader::decodeThumbnail(std::span(data, size), maxSide);
        if (image.width() > maxSide || image.height() > maxSide)
            __builtin_trap();
    } catch (const ImageError&) {
    }
    return 0;
}
