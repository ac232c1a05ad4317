// Stored page reports are read back whenever the library loads: any bytes must
// give a report or a DecodingError, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/PageReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const vx::PageReport report = vx::json::decode<vx::PageReport>(text);
        (void)vx::json::encode(report);
    } catch (const vx::Error&) {
    }
    return 0;
}
