/*
 * Turns extracted tables into the export's JSON in three steps: jsonEnvelope copies them into
 * plain DTOs, the to_json functions turn the DTOs into a Json value, and encoded sorts its keys
 * and prints it. The from_json functions read the same keys back into the DTOs, so the writer and
 * the reader of a type have to agree on key names and on which members may be absent. Page numbers
 * are shifted to count from 1 while the DTOs are filled, and the readers return them still
 * shifted.
 */
#include "export/JSONExporter.h"

#include <algorithm>

namespace vx::JSONExporter {

namespace {

// The value with the members of every object in ascending key order, at every depth.
Json withSortedKeys(Json value) {
    // The members are taken out, sorted and inserted again in ascending order, which gives sorted
    // output whether the Json object keeps insertion order or sorts by itself. Keys compare byte
    // by byte, so pages, headerRows, rows comes out as headerRows, pages, rows.
    if (value.is_object()) {
        std::vector<std::pair<std::string, Json>> members;
        members.reserve(value.size());
        // The children can be moved out because value is this call's own copy.
        for (auto& item : value.items())
            members.emplace_back(item.key(), withSortedKeys(std::move(item.value())));
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        Json sorted = Json::object();
        for (auto& [key, member] : members)
            sorted[key] = std::move(member);
        return sorted;
    }
    if (value.is_array()) {
        // Array elements keep their order, since it carries meaning such as row and column
        // position; only the objects inside them are sorted.
        for (auto& element : value)
            element = withSortedKeys(std::move(element));
    }
    return value;
}

CellDTO cellDTO(const Cell& cell) {
    CellDTO dto;
    dto.text = cell.text;
    dto.provenance.reserve(cell.fragments.size());
    for (const auto& fragment : cell.fragments) {
        const Provenance& provenance = fragment.provenance;
        // Provenance counts pages from 0, so page 0 is exported as 1; widening before the addition
        // keeps it from overflowing int.
        dto.provenance.push_back({static_cast<std::int64_t>(provenance.page) + 1, provenance.bbox,
                                  provenance.source, provenance.confidence});
    }
    dto.confidence = cell.minimumConfidence();
    // lowConfidence is set only along with a confidence, and a cell at exactly 0.3 is not low
    // while one at 0.29 is.
    if (dto.confidence)
        dto.lowConfidence = *dto.confidence < lowConfidenceThreshold;
    return dto;
}

TableDTO tableDTO(const ExtractedTable& table) {
    TableDTO dto;
    for (const int page : table.pages)
        dto.pages.push_back(static_cast<std::int64_t>(page) + 1);
    dto.headerRows = table.headerRowCount;
    dto.needsReview = table.needsReview;
    dto.rows.reserve(table.rows.size());
    // Rows are copied at their own length, so a short row isn't padded.
    for (const auto& row : table.rows) {
        std::vector<CellDTO> cells;
        cells.reserve(row.size());
        for (const auto& cell : row)
            cells.push_back(cellDTO(cell));
        dto.rows.push_back(std::move(cells));
    }
    // A table without roles leaves the member unset, whereas an empty list of roles is carried
    // over as an empty list.
    if (table.columnRoles) {
        std::vector<std::string> roles;
        for (const auto& guess : *table.columnRoles)
            roles.emplace_back(toRaw(guess.role));
        dto.columnRoles = std::move(roles);
    }
    return dto;
}

} // namespace

Envelope jsonEnvelope(const std::vector<ExtractedTable>& tables, std::string_view source,
                      const std::optional<DocumentMetadata>& metadata) {
    Envelope envelope;
    envelope.schema = std::string(schema);
    envelope.source = std::string(source);
    envelope.tables.reserve(tables.size());
    for (const auto& table : tables)
        envelope.tables.push_back(tableDTO(table));
    // Metadata that is present but empty is treated like none, so that readers see one form for
    // both.
    if (metadata && !metadata->isEmpty())
        envelope.metadata = metadata;
    return envelope;
}

Bytes jsonData(const std::vector<ExtractedTable>& tables, std::string_view source,
               const std::optional<DocumentMetadata>& metadata) {
    // Converting the envelope to Json calls to_json for it, and through it for its tables, cells
    // and provenances.
    return encoded(Json(jsonEnvelope(tables, source, metadata)));
}

Bytes encoded(const Json& value) {
    return bytesOf(json::dump(withSortedKeys(value), 2));
}

void to_json(Json& json, const ProvenanceDTO& provenance) {
    json = Json::object();
    json::put(json, "page", provenance.page);
    json::put(json, "bbox", provenance.bbox);
    json::put(json, "source", provenance.source);
    json::put(json, "confidence", provenance.confidence);
}

void from_json(const Json& json, ProvenanceDTO& provenance) {
    json::expectObject(json, "a provenance");
    provenance.page = json::required<std::int64_t>(json, "page");
    provenance.bbox = json::required<BoundingBox>(json, "bbox");
    provenance.source = json::required<TextSource>(json, "source");
    provenance.confidence = json::required<double>(json, "confidence");
}

void to_json(Json& json, const CellDTO& cell) {
    json = Json::object();
    json::putOptional(json, "text", cell.text);
    json::put(json, "provenance", cell.provenance);
    json::putOptional(json, "confidence", cell.confidence);
    json::putOptional(json, "lowConfidence", cell.lowConfidence);
}

void from_json(const Json& json, CellDTO& cell) {
    json::expectObject(json, "a cell");
    cell.text = json::optional<std::string>(json, "text");
    // A cell without fragments still needs this key, with an empty list as its value.
    cell.provenance = json::required<std::vector<ProvenanceDTO>>(json, "provenance");
    cell.confidence = json::optional<double>(json, "confidence");
    cell.lowConfidence = json::optional<bool>(json, "lowConfidence");
}

void to_json(Json& json, const TableDTO& table) {
    json = Json::object();
    json::put(json, "pages", table.pages);
    json::put(json, "headerRows", table.headerRows);
    json::put(json, "needsReview", table.needsReview);
    json::put(json, "rows", table.rows);
    json::putOptional(json, "columnRoles", table.columnRoles);
}

void from_json(const Json& json, TableDTO& table) {
    json::expectObject(json, "a table");
    table.pages = json::required<std::vector<std::int64_t>>(json, "pages");
    table.headerRows = json::required<std::int64_t>(json, "headerRows");
    table.needsReview = json::required<bool>(json, "needsReview");
    table.rows = json::required<std::vector<std::vector<CellDTO>>>(json, "rows");
    table.columnRoles = json::optional<std::vector<std::string>>(json, "columnRoles");
}

void to_json(Json& json, const Envelope& envelope) {
    json = Json::object();
    json::put(json, "schema", envelope.schema);
    json::put(json, "source", envelope.source);
    json::put(json, "tables", envelope.tables);
    json::putOptional(json, "metadata", envelope.metadata);
}

void from_json(const Json& json, Envelope& envelope) {
    json::expectObject(json, "an export");
    envelope.schema = json::required<std::string>(json, "schema");
    envelope.source = json::required<std::string>(json, "source");
    envelope.tables = json::required<std::vector<TableDTO>>(json, "tables");
    envelope.metadata = json::optional<DocumentMetadata>(json, "metadata");
}

} // namespace vx::JSONExporter
