// Cache entries are read back from disk: any bytes must decode to a value of
// the consumer's shape or be a miss, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ocr/OCRPageResult.h"
#include "ocr/PPOCRLines.h"

namespace {

template <typename T> void tryDecode(std::string_view text) {
    try {
        const T value = vx::json::decode<T>(text);
        (void)vx::json::encode(value);
    } catch (const vx::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tryDecode<vx::OCRPageResult>(text);
    tryDecode<std::vector<vx::PPOCRLine>>(text);
    tryDecode<std::vector<std::vector<vx::TextFragment>>>(text);
    return 0;
}
