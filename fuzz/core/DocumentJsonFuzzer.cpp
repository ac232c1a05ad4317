// Stored document records are read back from disk: any bytes must give a
// document or a DecodingError, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const vx::Document document = vx::json::decode<vx::Document>(text);
        (void)vx::json::encode(document);
    } catch (const vx::Error&) {
    }
    return 0;
}
