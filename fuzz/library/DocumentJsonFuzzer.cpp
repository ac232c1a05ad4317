// Every record file is read at start-up: any bytes must give a record or a
// DecodingError, and a record that was read writes back to the same record.
// The direct decoder that start-up uses must give nothing or exactly the
// record the tree decoder gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "library/DirectDecoding.h"
#include "library/DocumentStore.h"

namespace {

// Equal records, and equal down to what record equality leaves out (a
// fragment's alternatives) and the sign of a zero.
bool sameRecordFile(const vx::DocumentStore::Envelope& a, const vx::DocumentStore::Envelope& b) {
    const auto text = [](const vx::StoredDocument& record) {
        return vx::Json(record).dump(-1, ' ', false, vx::Json::error_handler_t::replace);
    };
    return a.version == b.version && a.item == b.item && text(a.item) == text(b.item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<vx::DocumentStore::Envelope> reference;
    try {
        reference = vx::decodeEnvelope(text);
    } catch (const vx::DecodingError&) {
    }
    const auto direct = vx::decodeEnvelopeDirectly(text);
    if (direct && !(reference && sameRecordFile(*direct, *reference)))
        std::abort();
    if (!reference)
        return 0;

    std::string written;
    try {
        written = vx::encodeEnvelope(reference->item);
    } catch (const vx::EncodingError&) {
        return 0; // a number too large for a double reads as infinite and is not written
    }
    if (!(vx::decodeEnvelope(written).item == reference->item))
        std::abort();
    return 0;
}
