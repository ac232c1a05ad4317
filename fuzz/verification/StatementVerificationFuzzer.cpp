// A statement's verification is stored with its reading and read back from
// disk: any bytes must give a record or a DecodingError, and a record that was
// read must come back unchanged through its own JSON.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "verification/StatementVerification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vx::StatementVerification verification;
    try {
        verification = vx::json::decode<vx::StatementVerification>(text);
    } catch (const vx::Error&) {
        return 0;
    }
    const std::string encoded = vx::json::encode(verification);
    if (vx::json::decode<vx::StatementVerification>(encoded) != verification)
        __builtin_trap();
    return 0;
}
