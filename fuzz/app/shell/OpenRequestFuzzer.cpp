// The message a later start of the program sends to the running one: any
// bytes decode to waiting, refused or a list of absolute paths within the
// limits, and a decoded list encodes back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/handover/OpenRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = vx::OpenRequest::decode(bytes);
    if (decoded.status != vx::OpenRequest::Decoded::Status::complete)
        return 0;
    if (decoded.files.size() > vx::OpenRequest::maximumFiles)
        std::abort();
    for (const auto& file : decoded.files)
        if (!file.is_absolute() || file.native().size() > vx::OpenRequest::maximumPathBytes)
            std::abort();
    if (vx::OpenRequest::encode(decoded.files) != bytes)
        std::abort();
    return 0;
}
