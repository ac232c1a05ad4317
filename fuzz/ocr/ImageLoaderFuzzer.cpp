// Page images come from users' files: any bytes must give images or an
// ImageError, never a crash, and bounded work.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto frames = vx::ImageLoader::decodeFrames(std::span(data, size));
        for (const auto& frame : frames)
            (void)frame.grey();
    } catch (const vx::ImageError&) {
    }
    return 0;
}
