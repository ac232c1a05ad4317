/*
 * Declares plain value types that nest: a document owns its pages and optional metadata, and a
 * page owns its fragments and tables. Equality is memberwise throughout, and the std::hash
 * specialisations at the end combine the same fields, so the values can serve as keys in hashed
 * containers. Each enum that is stored has an EnumTraits table pairing its values with text. A new
 * field has to be carried through the make function, the JSON pair and the hash as well as the
 * struct.
 */
#pragma once

// The outer levels of the document model: pages, documents, statement facts,
// ruling lines, and the tolerance amounts are compared with.

#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "core/Table.h"
#include "platform/base/Date.h"
#include "platform/base/Uuid.h"

namespace vx {

enum class PageRole { tablePage, prose, cover, appendix, blankOrNoise, unknown };

template <> struct EnumTraits<PageRole> {
    // The count is spelled out: too many entries fail to compile, but a raised count with an entry
    // left out is filled with a value-initialised one, without an error.
    static constexpr std::array<EnumEntry<PageRole>, 6> entries{{
        {PageRole::tablePage, "tablePage"},
        {PageRole::prose, "prose"},
        {PageRole::cover, "cover"},
        {PageRole::appendix, "appendix"},
        {PageRole::blankOrNoise, "blankOrNoise"},
        {PageRole::unknown, "unknown"},
    }};
};

// Kept an aggregate, as makePage relies on brace initialisation in field order. Reordering fields
// here means reordering them there.
struct Page {
    int index = 0; // zero-based
    TextSource textSource = TextSource::textLayer;
    std::vector<TextFragment> fragments;
    std::vector<ExtractedTable> tables;
    PageRole role = PageRole::unknown;
    std::vector<BoundingBox> unreadableRegions;
    std::vector<DiscardedGlyph> discardedGlyphs;

    // Compares all the fields, nested lists included and in order, so the same fragments in
    // another sequence make a different page.
    friend bool operator==(const Page&, const Page&) = default;
};

Page makePage(int index, TextSource textSource, std::vector<TextFragment> fragments,
              std::vector<ExtractedTable> tables, PageRole role,
              std::vector<BoundingBox> unreadableRegions,
              std::vector<DiscardedGlyph> discardedGlyphs);

enum class DocumentType {
    invoice,
    receipt,
    bankStatement,
    financialStatement,
    payslip,
    contract,
    form,
    letter,
    other
};

template <> struct EnumTraits<DocumentType> {
    // The texts are not always the enumerator's spelling: bankStatement pairs with
    // "bank_statement" and financialStatement with "financial_statement". Changing a text changes
    // the name that goes with the value, so keep it apart from renaming an enumerator.
    static constexpr std::array<EnumEntry<DocumentType>, 9> entries{{
        {DocumentType::invoice, "invoice"},
        {DocumentType::receipt, "receipt"},
        {DocumentType::bankStatement, "bank_statement"},
        {DocumentType::financialStatement, "financial_statement"},
        {DocumentType::payslip, "payslip"},
        {DocumentType::contract, "contract"},
        {DocumentType::form, "form"},
        {DocumentType::letter, "letter"},
        {DocumentType::other, "other"},
    }};
};

// Facts about the account that a statement prints, and its running header and footer lines.
struct DocumentMetadata {
    // Each fact is optional so that one not found stays distinct from one found with empty text.
    std::optional<std::string> accountHolder;
    std::optional<std::string> account;
    std::optional<std::string> sortCode;
    std::optional<std::string> routingNumber;
    std::optional<std::string> statementPeriod;
    std::vector<std::string> headerLines;
    std::vector<std::string> footerLines;

    // True when no fact is present and both line lists are empty.
    bool isEmpty() const;
    // Holder, account and period joined by spaces, slashes made hyphens.
    std::optional<std::string> accountLabel() const;

    friend bool operator==(const DocumentMetadata&, const DocumentMetadata&) = default;
};

DocumentMetadata
makeDocumentMetadata(std::optional<std::string> accountHolder, std::optional<std::string> account,
                     std::optional<std::string> sortCode, std::optional<std::string> routingNumber,
                     std::optional<std::string> statementPeriod,
                     std::vector<std::string> headerLines, std::vector<std::string> footerLines);

// Equality includes id and createdAt, so two documents with identical pages are still unequal if
// either of those differs.
struct Document {
    Uuid id;
    std::string sourceName;
    std::vector<Page> pages;
    std::optional<DocumentType> documentType;
    Date createdAt;
    std::optional<DocumentMetadata> metadata;
    // An absent list and an empty one are different values: they compare unequal, and code that
    // reads this must test for presence before using the list.
    std::optional<std::vector<int>> ambiguousRows;
    std::optional<std::string> templateId;
    std::optional<std::string> extractionPath;
    std::optional<std::string> genericVerdict;

    friend bool operator==(const Document&, const Document&) = default;
};

// Three neighbouring parameters have the same optional string type, so check their order at each
// call: template, path, verdict.
Document makeDocument(Uuid id, std::string sourceName, std::vector<Page> pages,
                      std::optional<DocumentType> documentType, Date createdAt,
                      std::optional<DocumentMetadata> metadata,
                      std::optional<std::vector<int>> ambiguousRows,
                      std::optional<std::string> templateId,
                      std::optional<std::string> extractionPath,
                      std::optional<std::string> genericVerdict);

// The tables of every page, page after page.
std::vector<ExtractedTable> allTables(const Document& document);

// A horizontal or vertical line segment reduced to one fixed coordinate and a range. A horizontal
// line at y = 100 from x = 20 to x = 300 has position 100, start 20 and end 300.
struct RulingLine {
    enum class Axis { horizontal, vertical };

    Axis axis = Axis::horizontal;
    double position = 0; // across the line's direction
    double start = 0;    // along it; start <= end for lines made by makeRulingLine
    double end = 0;

    // Whether a coordinate along the line lies on it within the tolerance.
    bool covers(double coordinate, double tolerance) const;

    friend bool operator==(const RulingLine&, const RulingLine&) = default;
};

template <> struct EnumTraits<RulingLine::Axis> {
    static constexpr std::array<EnumEntry<RulingLine::Axis>, 2> entries{{
        {RulingLine::Axis::horizontal, "horizontal"},
        {RulingLine::Axis::vertical, "vertical"},
    }};
};

// Orders the two ends; when they cannot be ordered (NaN), both take the first.
RulingLine makeRulingLine(RulingLine::Axis axis, double position, double end1, double end2);

namespace Money {
// Two amounts agree when they differ by less than half a cent.
inline constexpr double tolerance = 0.005;
// The difference must be strictly below the tolerance: 10.00 and 10.004 agree, 10.00 and 10.01 do
// not.
bool areEqual(double a, double b);
bool isZero(double amount);
} // namespace Money

// These stay in the namespace of their types so that argument-dependent lookup can find them from
// generic JSON code.
void to_json(Json& json, const Page& page);
void from_json(const Json& json, Page& page);
void to_json(Json& json, const DocumentMetadata& metadata);
void from_json(const Json& json, DocumentMetadata& metadata);
void to_json(Json& json, const Document& document);
void from_json(const Json& json, Document& document);
void to_json(Json& json, const RulingLine& line);
void from_json(const Json& json, RulingLine& line);

} // namespace vx

// Fields may be left out of a hash without breaking it, but a field that equality ignores must not
// be added, because equal values have to give equal hashes.
template <> struct std::hash<vx::Page> {
    std::size_t operator()(const vx::Page& p) const noexcept {
        return vx::Hasher()
            .add(p.index)
            .add(p.textSource)
            .add(p.fragments)
            .add(p.tables)
            .add(p.role)
            .add(p.unreadableRegions)
            .add(p.discardedGlyphs)
            .value();
    }
};

template <> struct std::hash<vx::DocumentMetadata> {
    std::size_t operator()(const vx::DocumentMetadata& m) const noexcept {
        return vx::Hasher()
            .add(m.accountHolder)
            .add(m.account)
            .add(m.sortCode)
            .add(m.routingNumber)
            .add(m.statementPeriod)
            .add(m.headerLines)
            .add(m.footerLines)
            .value();
    }
};

// Stands below the specialisations for Page and DocumentMetadata, so that both are declared before
// any use that hashing the nested values makes of them.
template <> struct std::hash<vx::Document> {
    std::size_t operator()(const vx::Document& d) const noexcept {
        return vx::Hasher()
            .add(d.id)
            .add(d.sourceName)
            .add(d.pages)
            .add(d.documentType)
            .add(d.createdAt.secondsSinceReferenceDate)
            .add(d.metadata)
            .add(d.ambiguousRows)
            .add(d.templateId)
            .add(d.extractionPath)
            .add(d.genericVerdict)
            .value();
    }
};

template <> struct std::hash<vx::RulingLine> {
    std::size_t operator()(const vx::RulingLine& l) const noexcept {
        return vx::Hasher().add(l.axis).add(l.position).add(l.start).add(l.end).value();
    }
};
