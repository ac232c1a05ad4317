#pragma once

// An extracted table and its parts: cells, merged spans, the measured grid,
// column roles and the cell boxes document OCR reports.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "platform/base/Uuid.h"

namespace vx {

// The texts of tables compare and hash by canonical equivalence: a letter
// with its accent built in equals the letter followed by a combining accent,
// however the reader that made the text composed it.
bool sameCanonicalText(const std::optional<std::string>& a, const std::optional<std::string>& b);
// The canonical form's hash, with a presence marker as Hasher gives optionals.
std::uint64_t canonicalTextHash(const std::optional<std::string>& text);
bool sameCanonicalTexts(const std::optional<std::vector<std::string>>& a,
                        const std::optional<std::vector<std::string>>& b);
std::uint64_t canonicalTextsHash(const std::optional<std::vector<std::string>>& texts);

struct Cell {
    // Absent means nothing was read or entered; the empty string is a text.
    std::optional<std::string> text;
    std::vector<TextFragment> fragments;

    bool isEmpty() const { return !text.has_value(); }
    // The smallest confidence of the fragments; nothing without fragments.
    std::optional<double> minimumConfidence() const;
    // Whether any of the cell's text was typed by the user.
    bool typedByUser() const;
    std::set<TextSource> sources() const;

    friend bool operator==(const Cell& a, const Cell& b) {
        return sameCanonicalText(a.text, b.text) && a.fragments == b.fragments;
    }
};

// Joins the fragments' texts with single spaces and trims the ends; a blank
// result is a cell with no text and no fragments.
Cell cellFromFragments(std::vector<TextFragment> fragments);
// The shared empty cell: no text, no fragments.
Cell emptyCell();

namespace CellConfidence {
inline constexpr double lowConfidenceThreshold = 0.3;
// Low when the smallest fragment confidence is below the threshold and no
// fragment is a user edit; a cell without fragments is never low.
bool isLowConfidence(const Cell& cell);
} // namespace CellConfidence

// A merged area: rows row...row+rowSpan-1 and columns column...column+columnSpan-1.
struct CellSpan {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;

    friend bool operator==(const CellSpan&, const CellSpan&) = default;
};

// A closed range lower...upper; lower <= upper.
struct ClosedRange {
    double lower = 0;
    double upper = 0;

    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

// The column and row bands of a table as measured on the page.
struct GridGeometry {
    std::vector<ClosedRange> columns;
    std::vector<ClosedRange> rows;
    double skewRadians = 0;
    double aspectRatio = 1;

    friend bool operator==(const GridGeometry&, const GridGeometry&) = default;
};

enum class ColumnRole { date, description, debit, credit, amount, balance, reference, other };

template <> struct EnumTraits<ColumnRole> {
    static constexpr std::array<EnumEntry<ColumnRole>, 8> entries{{
        {ColumnRole::date, "date"},
        {ColumnRole::description, "description"},
        {ColumnRole::debit, "debit"},
        {ColumnRole::credit, "credit"},
        {ColumnRole::amount, "amount"},
        {ColumnRole::balance, "balance"},
        {ColumnRole::reference, "reference"},
        {ColumnRole::other, "other"},
    }};
};

// A column of transaction amounts: debit, credit or a signed amount.
bool isAmountRole(ColumnRole role) noexcept;
// A column of money: an amount column or the running balance.
bool isMoneyRole(ColumnRole role) noexcept;
// The role of `column` in `roles`; none outside the list.
std::optional<ColumnRole> roleAt(const std::vector<ColumnRole>& roles, int column);

struct ColumnRoleGuess {
    ColumnRole role = ColumnRole::other;
    double confidence = 0;
    std::string source; // the stage or decider that made the guess

    friend bool operator==(const ColumnRoleGuess& a, const ColumnRoleGuess& b) {
        return a.role == b.role && a.confidence == b.confidence &&
               sameCanonicalText(a.source, b.source);
    }
};

// One cell of a table recognised by document OCR.
struct VisionCell {
    int row = 0;
    int column = 0;
    BoundingBox box;

    friend bool operator==(const VisionCell&, const VisionCell&) = default;
};

struct ExtractedTable {
    Uuid id;
    std::vector<int> pages;
    std::optional<BoundingBox> bbox;
    std::vector<std::vector<Cell>> rows; // header rows first
    int headerRowCount = 0;
    bool needsReview = false;
    std::optional<GridGeometry> geometry;
    std::optional<std::vector<CellSpan>> spans;
    std::optional<std::vector<ColumnRoleGuess>> columnRoles;
    std::optional<double> headerConfidence;
    std::optional<std::vector<std::string>> rulesOff;

    int rowCount() const { return static_cast<int>(rows.size()); }
    // The number of cells in the first row; 0 without rows.
    int columnCount() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    // Each cell's text, or "" for a cell without text; same shape as rows.
    std::vector<std::vector<std::string>> textGrid() const;
    // False as soon as one cell has a text but no fragments.
    bool allTextCellsHaveFragments() const;

    friend bool operator==(const ExtractedTable& a, const ExtractedTable& b);
};

// The table initialiser: pads every row with empty cells to the longest row.
ExtractedTable makeExtractedTable(Uuid id, std::vector<int> pages, std::optional<BoundingBox> bbox,
                                  std::vector<std::vector<Cell>> rows, int headerRowCount,
                                  bool needsReview, std::optional<GridGeometry> geometry);

// Whether two readings of a table hold the same cell texts. A reading that
// dropped columns the other left empty below the header rows still counts as the same.
bool sameRows(const ExtractedTable& a, const ExtractedTable& b);

void to_json(Json& json, const Cell& cell);
void from_json(const Json& json, Cell& cell);
void to_json(Json& json, const CellSpan& span);
void from_json(const Json& json, CellSpan& span);
void to_json(Json& json, const ClosedRange& range);
void from_json(const Json& json, ClosedRange& range);
void to_json(Json& json, const GridGeometry& geometry);
void from_json(const Json& json, GridGeometry& geometry);
void to_json(Json& json, const ColumnRoleGuess& guess);
void from_json(const Json& json, ColumnRoleGuess& guess);
void to_json(Json& json, const VisionCell& cell);
void from_json(const Json& json, VisionCell& cell);
void to_json(Json& json, const ExtractedTable& table);
void from_json(const Json& json, ExtractedTable& table);

} // namespace vx

template <> struct std::hash<vx::Cell> {
    std::size_t operator()(const vx::Cell& cell) const noexcept {
        return vx::Hasher().add(vx::canonicalTextHash(cell.text)).add(cell.fragments).value();
    }
};

template <> struct std::hash<vx::CellSpan> {
    std::size_t operator()(const vx::CellSpan& s) const noexcept {
        return vx::Hasher().add(s.row).add(s.column).add(s.rowSpan).add(s.columnSpan).value();
    }
};

template <> struct std::hash<vx::ClosedRange> {
    std::size_t operator()(const vx::ClosedRange& r) const noexcept {
        return vx::Hasher().add(r.lower).add(r.upper).value();
    }
};

template <> struct std::hash<vx::GridGeometry> {
    std::size_t operator()(const vx::GridGeometry& g) const noexcept {
        return vx::Hasher()
            .add(g.columns)
            .add(g.rows)
            .add(g.skewRadians)
            .add(g.aspectRatio)
            .value();
    }
};

template <> struct std::hash<vx::ColumnRoleGuess> {
    std::size_t operator()(const vx::ColumnRoleGuess& g) const noexcept {
        return vx::Hasher()
            .add(g.role)
            .add(g.confidence)
            .add(vx::canonicalTextHash(g.source))
            .value();
    }
};

template <> struct std::hash<vx::VisionCell> {
    std::size_t operator()(const vx::VisionCell& c) const noexcept {
        return vx::Hasher().add(c.row).add(c.column).add(c.box).value();
    }
};

template <> struct std::hash<vx::ExtractedTable> {
    std::size_t operator()(const vx::ExtractedTable& t) const noexcept {
        return vx::Hasher()
            .add(t.id)
            .add(t.pages)
            .add(t.bbox)
            .add(t.rows)
            .add(t.headerRowCount)
            .add(t.needsReview)
            .add(t.geometry)
            .add(t.spans)
            .add(t.columnRoles)
            .add(t.headerConfidence)
            .add(vx::canonicalTextsHash(t.rulesOff))
            .value();
    }
};
