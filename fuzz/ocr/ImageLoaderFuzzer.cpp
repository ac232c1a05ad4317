// Page images come from users' files: any bytes must give images or an
// ImageError, never a crash, and bounded work, whether a file's pages are
// decoded one at a time (as the image reading does) or all at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/image/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    // One way per input, chosen by its length, so that no input is decoded twice.
    if (size % 2 == 0) {
        try {
            for (const auto& frame : ImageLoader::decodeFrames(std::span(data, size)))
                (void)frame.grey();
        } catch (const ImageError&) {
        }
        return 0;
    }
    try {
        ImageLoader::ImagePages pages(std::string(reinterpret_cast<const char*>(data), size));
        // The last page first, then the first two: the reader may be asked for
        // any page, in any order.
        const int last = pages.count() - 1;
        std::vector<int> order{last};
        for (int index : {0, 1})
            if (index < last)
                order.push_back(index);
        for (int index : order) {
            try {
                (void)pages.page(index).grey();
            } catch (const ImageError&) {
            }
        }
    } catch (const ImageError&) {
    }
    return 0;
}
