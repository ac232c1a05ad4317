#pragma once

// Start-up reads every record file of the library. decodeEnvelope builds the
// ordered JSON tree of a file and then the record from it; building and freeing
// the tree costs most of the time. The direct decoder fills the record straight
// from the text.
//
// It takes the plain form this program writes: each key at most once, and
// "createdAt" present in the document (a record without it takes the moment
// of reading). For any other text, and for every fault, it gives nothing, and
// decodeEnvelope decides. Whatever it gives equals what decodeEnvelope gives
// for the same text; tests and the record fuzzer hold the two to that.

#include <optional>
#include <string_view>

#include "library/DocumentStore.h"

namespace vx {

std::optional<DocumentStore::Envelope> decodeEnvelopeDirectly(std::string_view text);

// The direct decoder, and decodeEnvelope where it gives nothing. Throws DecodingError.
DocumentStore::Envelope decodeRecordFile(std::string_view text);

} // namespace vx
