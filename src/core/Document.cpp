/*
 * Builds, compares and stores the outer document model. The make functions move their arguments
 * into plain aggregates, and the to_json and from_json pairs carry the same values to and from
 * records under matching keys, nesting from document to page and metadata. Gathering the tables is
 * the one parallel step: it lays out all destinations on the calling thread first, then fills
 * their rows on the pool. The remaining functions are small tests on metadata, ruling lines and
 * amounts.
 */
#include "core/Document.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/concurrency/Tasks.h"

namespace vx {

Page makePage(int index, TextSource textSource, std::vector<TextFragment> fragments,
              std::vector<ExtractedTable> tables, PageRole role,
              std::vector<BoundingBox> unreadableRegions,
              std::vector<DiscardedGlyph> discardedGlyphs) {
    // The initialisers are matched to the fields by position, so their order must follow the
    // declaration of Page.
    return Page{index,
                textSource,
                std::move(fragments),
                std::move(tables),
                role,
                std::move(unreadableRegions),
                std::move(discardedGlyphs)};
}

bool DocumentMetadata::isEmpty() const {
    // Tests whether each value is present, not what it holds: an account holder set to an empty
    // string still makes the metadata non-empty.
    return !accountHolder && !account && !sortCode && !routingNumber && !statementPeriod &&
           headerLines.empty() && footerLines.empty();
}

std::optional<std::string> DocumentMetadata::accountLabel() const {
    // Sort code and routing number take no part in the label, so metadata holding just those gives
    // no label although isEmpty() is false.
    if (!accountHolder && !account && !statementPeriod)
        return std::nullopt;
    std::string label;
    // Pointers to the members avoid copying the strings; the order of this list is the order in
    // the label.
    for (const auto* part : {&accountHolder, &account, &statementPeriod}) {
        if (!*part)
            continue;
        // The space depends on what has been written so far, so a missing holder leaves no leading
        // space: account "12" and period "01/02" give "12 01-02".
        if (!label.empty())
            label.push_back(' ');
        label += **part;
    }
    for (auto& c : label) {
        if (c == '/')
            c = '-';
    }
    return label;
}

DocumentMetadata
makeDocumentMetadata(std::optional<std::string> accountHolder, std::optional<std::string> account,
                     std::optional<std::string> sortCode, std::optional<std::string> routingNumber,
                     std::optional<std::string> statementPeriod,
                     std::vector<std::string> headerLines, std::vector<std::string> footerLines) {
    // Five neighbouring fields share one type, and so do the two line lists, so a swapped pair
    // here would compile without complaint.
    return DocumentMetadata{std::move(accountHolder),   std::move(account),
                            std::move(sortCode),        std::move(routingNumber),
                            std::move(statementPeriod), std::move(headerLines),
                            std::move(footerLines)};
}

Document makeDocument(Uuid id, std::string sourceName, std::vector<Page> pages,
                      std::optional<DocumentType> documentType, Date createdAt,
                      std::optional<DocumentMetadata> metadata,
                      std::optional<std::vector<int>> ambiguousRows,
                      std::optional<std::string> templateId,
                      std::optional<std::string> extractionPath,
                      std::optional<std::string> genericVerdict) {
    return Document{id,
                    std::move(sourceName),
                    std::move(pages),
                    documentType,
                    createdAt,
                    std::move(metadata),
                    std::move(ambiguousRows),
                    std::move(templateId),
                    std::move(extractionPath),
                    std::move(genericVerdict)};
}

std::vector<ExtractedTable> allTables(const Document& document) {
    // A long statement is mostly the rows of one table continued over its
    // pages: they are copied a slice at a time on the pool, each slice into
    // memory it touches for the first time.
    constexpr std::size_t rowsPerSlice = 256;
    std::vector<ExtractedTable> tables;
    // These point into the caller's document, which must stay unchanged until the copying is done.
    std::vector<const ExtractedTable*> sources;
    std::vector<std::pair<std::size_t, std::size_t>> slices; // a table, its first row
    for (const auto& page : document.pages) {
        for (const ExtractedTable& source : page.tables) {
            // This reference is good for the current iteration only, since the next emplace_back
            // may move the vector's elements. The pool therefore works with table indices.
            ExtractedTable& copy = tables.emplace_back();
            // Everything but the rows is copied here, field by field. A field added to
            // ExtractedTable needs a line here too, or the copies would silently keep its default.
            copy.id = source.id;
            copy.pages = source.pages;
            copy.bbox = source.bbox;
            copy.headerRowCount = source.headerRowCount;
            copy.needsReview = source.needsReview;
            copy.geometry = source.geometry;
            copy.spans = source.spans;
            copy.columnRoles = source.columnRoles;
            copy.headerConfidence = source.headerConfidence;
            copy.rulesOff = source.rulesOff;
            // The rows get their final count before the parallel part, so that the slices assign
            // to existing elements and never resize a shared vector.
            copy.rows.resize(source.rows.size());
            // sources.size() is the index of the current table because the table itself is pushed
            // after this loop. A table of 600 rows gives slices starting at 0, 256 and 512; one
            // without rows gives no slice but still appears in the result.
            for (std::size_t row = 0; row < source.rows.size(); row += rowsPerSlice)
                slices.emplace_back(sources.size(), row);
            sources.push_back(&source);
        }
    }
    // No lock is needed: slices cover disjoint rows, and neither vector of tables changes size any
    // more. The lambda refers to locals, so all slices must have finished before the return.
    parallelFor(0, static_cast<int>(slices.size()), [&](int s) {
        const auto [table, first] = slices[static_cast<std::size_t>(s)];
        const auto& from = sources[table]->rows;
        auto& to = tables[table].rows;
        // The last slice is cut to the table's end: from row 512 of 600 it stops at 600, not 768.
        const std::size_t end = std::min(first + rowsPerSlice, from.size());
        for (std::size_t row = first; row < end; ++row)
            to[row] = from[row];
    });
    return tables;
}

bool RulingLine::covers(double coordinate, double tolerance) const {
    // Both ends count, widened by the tolerance: a line from 10 to 20 with tolerance 0.5 covers
    // 9.5 and 20.5. A NaN on either side makes the comparison false.
    return start - tolerance <= coordinate && coordinate <= end + tolerance;
}

RulingLine makeRulingLine(RulingLine::Axis axis, double position, double end1, double end2) {
    // Handled apart because std::min and std::max give results that depend on argument order when
    // one is NaN. If end1 is the NaN, both ends become NaN and covers() is false for every
    // coordinate.
    if (std::isnan(end1) || std::isnan(end2))
        return RulingLine{axis, position, end1, end1};
    return RulingLine{axis, position, std::min(end1, end2), std::max(end1, end2)};
}

bool Money::areEqual(double a, double b) {
    // Not transitive: 0 agrees with 0.004 and 0.004 with 0.008, but 0 does not agree with 0.008.
    // Compare against one reference amount rather than along a chain. NaN agrees with nothing,
    // itself included.
    return std::abs(a - b) < tolerance;
}
bool Money::isZero(double amount) {
    return std::abs(amount) < tolerance;
}

void to_json(Json& json, const Page& page) {
    json = Json::object();
    // The parameter json does not get in the way of the namespace json: a name before :: is looked
    // up among namespaces and types, not variables.
    json::put(json, "index", page.index);
    json::put(json, "textSource", page.textSource);
    json::put(json, "fragments", page.fragments);
    json::put(json, "tables", page.tables);
    json::put(json, "role", page.role);
    json::put(json, "unreadableRegions", page.unreadableRegions);
    json::put(json, "discardedGlyphs", page.discardedGlyphs);
}

void from_json(const Json& json, Page& page) {
    json::expectObject(json, "a page");
    page.index = json::required<int>(json, "index");
    page.textSource = json::required<TextSource>(json, "textSource");
    // From here on each field has a default, so a record that lacks these keys still loads, with
    // empty lists and an unknown role.
    page.fragments = json::orDefault<std::vector<TextFragment>>(json, "fragments", {});
    page.tables = json::orDefault<std::vector<ExtractedTable>>(json, "tables", {});
    page.role = json::orDefault<PageRole>(json, "role", PageRole::unknown);
    page.unreadableRegions =
        json::orDefault<std::vector<BoundingBox>>(json, "unreadableRegions", {});
    page.discardedGlyphs =
        json::orDefault<std::vector<DiscardedGlyph>>(json, "discardedGlyphs", {});
}

void to_json(Json& json, const DocumentMetadata& metadata) {
    json = Json::object();
    json::putOptional(json, "accountHolder", metadata.accountHolder);
    json::putOptional(json, "account", metadata.account);
    json::putOptional(json, "sortCode", metadata.sortCode);
    json::putOptional(json, "routingNumber", metadata.routingNumber);
    json::putOptional(json, "statementPeriod", metadata.statementPeriod);
    json::put(json, "headerLines", metadata.headerLines);
    json::put(json, "footerLines", metadata.footerLines);
}

void from_json(const Json& json, DocumentMetadata& metadata) {
    json::expectObject(json, "the document metadata");
    metadata.accountHolder = json::optional<std::string>(json, "accountHolder");
    metadata.account = json::optional<std::string>(json, "account");
    metadata.sortCode = json::optional<std::string>(json, "sortCode");
    metadata.routingNumber = json::optional<std::string>(json, "routingNumber");
    metadata.statementPeriod = json::optional<std::string>(json, "statementPeriod");
    // Unlike the facts above, the two line lists are read as required, which fits to_json writing
    // them even when empty.
    metadata.headerLines = json::required<std::vector<std::string>>(json, "headerLines");
    metadata.footerLines = json::required<std::vector<std::string>>(json, "footerLines");
}

void to_json(Json& json, const Document& document) {
    json = Json::object();
    json::put(json, "id", document.id);
    json::put(json, "sourceName", document.sourceName);
    json::put(json, "pages", document.pages);
    json::putOptional(json, "documentType", document.documentType);
    json::put(json, "createdAt", document.createdAt);
    json::putOptional(json, "metadata", document.metadata);
    json::putOptional(json, "ambiguousRows", document.ambiguousRows);
    json::putOptional(json, "templateId", document.templateId);
    json::putOptional(json, "extractionPath", document.extractionPath);
    json::putOptional(json, "genericVerdict", document.genericVerdict);
}

// The fallback for createdAt is the current time, and createdAt takes part in equality, so reading
// one record without that key twice can give two unequal documents.
void from_json(const Json& json, Document& document) {
    json::expectObject(json, "a document");
    document.id = json::required<Uuid>(json, "id");
    document.sourceName = json::required<std::string>(json, "sourceName");
    document.pages = json::required<std::vector<Page>>(json, "pages");
    document.documentType = json::optional<DocumentType>(json, "documentType");
    // Records from before the creation date was stored take the moment of reading.
    document.createdAt = json::optional<Date>(json, "createdAt").value_or(Date::now());
    document.metadata = json::optional<DocumentMetadata>(json, "metadata");
    document.ambiguousRows = json::optional<std::vector<int>>(json, "ambiguousRows");
    document.templateId = json::optional<std::string>(json, "templateId");
    document.extractionPath = json::optional<std::string>(json, "extractionPath");
    document.genericVerdict = json::optional<std::string>(json, "genericVerdict");
}

void to_json(Json& json, const RulingLine& line) {
    json = Json::object();
    json::put(json, "axis", line.axis);
    json::put(json, "position", line.position);
    json::put(json, "start", line.start);
    json::put(json, "end", line.end);
}

void from_json(const Json& json, RulingLine& line) {
    json::expectObject(json, "a ruling line");
    // The ends are taken as stored, without going through makeRulingLine, so start <= end holds if
    // it held in the record.
    line.axis = json::required<RulingLine::Axis>(json, "axis");
    line.position = json::required<double>(json, "position");
    line.start = json::required<double>(json, "start");
    line.end = json::required<double>(json, "end");
}

} // namespace vx
