#pragma once

// The "vellumark.v1" JSON export: a reader-friendly view of a document's
// tables with the provenance and confidence of every cell. Page numbers count
// from 1; everything internal to extraction and review is left out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "core/Json.h"
#include "core/Table.h"
#include "export/Bytes.h"

namespace vx::JSONExporter {

inline constexpr std::string_view schema = "vellumark.v1";

struct ProvenanceDTO {
    std::int64_t page = 1; // counting from 1
    BoundingBox bbox;
    TextSource source = TextSource::textLayer;
    double confidence = 0;

    friend bool operator==(const ProvenanceDTO&, const ProvenanceDTO&) = default;
};

struct CellDTO {
    std::optional<std::string> text;
    std::vector<ProvenanceDTO> provenance;
    std::optional<double> confidence;  // the lowest of the fragments
    std::optional<bool> lowConfidence; // present exactly with confidence

    friend bool operator==(const CellDTO&, const CellDTO&) = default;
};

struct TableDTO {
    std::vector<std::int64_t> pages; // counting from 1
    std::int64_t headerRows = 0;
    bool needsReview = false;
    std::vector<std::vector<CellDTO>> rows;
    std::optional<std::vector<std::string>> columnRoles;

    friend bool operator==(const TableDTO&, const TableDTO&) = default;
};

struct Envelope {
    std::string schema;
    std::string source;
    std::vector<TableDTO> tables;
    std::optional<DocumentMetadata> metadata; // absent when empty

    friend bool operator==(const Envelope&, const Envelope&) = default;
};

// A cell is marked low when its lowest confidence is strictly below this.
inline constexpr double lowConfidenceThreshold = 0.3;

Envelope jsonEnvelope(const std::vector<ExtractedTable>& tables, std::string_view source,
                      const std::optional<DocumentMetadata>& metadata);
// The envelope as pretty-printed JSON with sorted keys. Throws EncodingError
// when a confidence or box coordinate is not a finite number.
Bytes jsonData(const std::vector<ExtractedTable>& tables, std::string_view source,
               const std::optional<DocumentMetadata>& metadata);
// Any JSON value in the export's encoding: pretty-printed, keys sorted in
// every object, slashes and non-ASCII characters written as they are.
// Throws EncodingError for a number that is not finite. Used for the array of
// envelopes of several documents and for other exports that share the form.
Bytes encoded(const Json& value);

void to_json(Json& json, const ProvenanceDTO& provenance);
void from_json(const Json& json, ProvenanceDTO& provenance);
void to_json(Json& json, const CellDTO& cell);
void from_json(const Json& json, CellDTO& cell);
void to_json(Json& json, const TableDTO& table);
void from_json(const Json& json, TableDTO& table);
void to_json(Json& json, const Envelope& envelope);
void from_json(const Json& json, Envelope& envelope);

} // namespace vx::JSONExporter
