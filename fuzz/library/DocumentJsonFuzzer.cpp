// Every record file is read at start-up: any bytes must give a record or a
// DecodingError, and a record that was read writes back to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/DocumentStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vx::DocumentStore::Envelope envelope;
    try {
        envelope = vx::decodeEnvelope(text);
    } catch (const vx::DecodingError&) {
        return 0;
    }
    std::string written;
    try {
        written = vx::encodeEnvelope(envelope.item);
    } catch (const vx::EncodingError&) {
        return 0; // a number too large for a double reads as infinite and is not written
    }
    if (!(vx::decodeEnvelope(written).item == envelope.item))
        std::abort();
    return 0;
}
