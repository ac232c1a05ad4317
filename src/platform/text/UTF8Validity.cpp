#include "platform/text/UTF8Validity.h"

#include <unicode/utf8.h>

namespace vx {

bool isValidUTF8(std::string_view bytes) noexcept {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 scalar = 0;
        U8_NEXT(data, offset, length, scalar);
        if (scalar < 0)
            return false;
    }
    return true;
}

} // namespace vx
