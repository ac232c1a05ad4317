/*
 * Holds the behaviour of table cells and extracted tables: building them from text fragments,
 * comparing and hashing their text, judging confidence, and turning them to and from JSON.
 * Fragments are joined into cells, and rows of cells are padded to one width when a table is
 * assembled; tables decoded from JSON skip that step, so the comparison code copes with uneven
 * rows. Text equality and text hashing both work on canonical Unicode forms and have to change
 * together. An absent text is kept distinct from an empty one, except in the plain text grid.
 */
#include "core/Table.h"

#include <algorithm>
#include <mutex>

#include "platform/text/Text.h"

namespace vx {

// Two absent texts are equal, but an absent text never equals an empty one. Present texts are
// compared by canonical equivalence, so an accented letter stored as one code point matches the
// same letter stored as base plus combining mark.
bool sameCanonicalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b)
        return !a && !b;
    return text::canonicallyEqual(*a, *b);
}

// Hashes the NFC form so that texts equal under sameCanonicalText get the same hash; hashing the
// raw bytes would break that. The leading 0 or 1 feeds presence into the hash, which separates an
// absent text from an empty one.
std::uint64_t canonicalTextHash(const std::optional<std::string>& text) {
    if (!text)
        return Hasher().add(std::uint64_t{0}).value();
    return Hasher().add(std::uint64_t{1}).add(text::nfc(*text)).value();
}

bool sameCanonicalTexts(const std::optional<std::vector<std::string>>& a,
                        const std::optional<std::vector<std::string>>& b) {
    if (!a || !b)
        return !a && !b;
    // Giving both end iterators makes lists of different lengths unequal instead of reading past
    // the shorter one. Order counts: the same texts in another order do not match.
    return std::equal(
        a->begin(), a->end(), b->begin(), b->end(),
        [](const std::string& x, const std::string& y) { return text::canonicallyEqual(x, y); });
}

std::uint64_t canonicalTextsHash(const std::optional<std::vector<std::string>>& texts) {
    Hasher hasher;
    if (!texts)
        return hasher.add(std::uint64_t{0}).value();
    // The count goes in after the presence mark, so an empty list is hashed differently from an
    // absent one.
    hasher.add(std::uint64_t{1}).add(static_cast<std::uint64_t>(texts->size()));
    for (const auto& text : *texts)
        hasher.add(text::nfc(text));
    return hasher.value();
}

// Compares field by field, with the rule names in rulesOff matched canonically instead of byte by
// byte. A field added to the table takes part in equality only once it is listed here.
bool operator==(const ExtractedTable& a, const ExtractedTable& b) {
    return a.id == b.id && a.pages == b.pages && a.bbox == b.bbox && a.rows == b.rows &&
           a.headerRowCount == b.headerRowCount && a.needsReview == b.needsReview &&
           a.geometry == b.geometry && a.spans == b.spans && a.columnRoles == b.columnRoles &&
           a.headerConfidence == b.headerConfidence && sameCanonicalTexts(a.rulesOff, b.rulesOff);
}

// One typed fragment is enough, even among recognised ones; a cell without fragments gives false.
bool Cell::typedByUser() const {
    return std::any_of(fragments.begin(), fragments.end(), [](const TextFragment& fragment) {
        return fragment.provenance.source == TextSource::userEdit;
    });
}

// The weakest fragment decides: 0.9, 0.4 and 0.7 give 0.4. Without fragments the result is
// nothing, not 0, so callers can tell "unknown" from "very low".
std::optional<double> Cell::minimumConfidence() const {
    std::optional<double> minimum;
    for (const auto& fragment : fragments) {
        const double confidence = fragment.provenance.confidence;
        if (!minimum || confidence < *minimum)
            minimum = confidence;
    }
    return minimum;
}

std::set<TextSource> Cell::sources() const {
    std::set<TextSource> result;
    for (const auto& fragment : fragments)
        result.insert(fragment.provenance.source);
    return result;
}

// Joins the fragment texts in the given order with one space between them and trims only the outer
// ends, so " 12" and "50 " become "12 50". The fragments themselves keep their untrimmed text.
Cell cellFromFragments(std::vector<TextFragment> fragments) {
    std::string joined;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (i > 0)
            joined.push_back(' ');
        joined += fragments[i].text;
    }
    // This view points into joined, which must stay unchanged until the text is copied into the
    // cell.
    const std::string_view trimmed = text::trimWhitespace(joined);
    // Blank fragments are dropped along with the text, so the cell has neither.
    if (trimmed.empty())
        return Cell{};
    return Cell{std::string(trimmed), std::move(fragments)};
}

Cell emptyCell() {
    static const Cell shared = cellFromFragments({});
    return shared;
}

bool CellConfidence::isLowConfidence(const Cell& cell) {
    // A user's edit outranks the numbers: a cell with one typed fragment is not flagged, however
    // low its other fragments score.
    if (cell.typedByUser())
        return false;
    const auto minimum = cell.minimumConfidence();
    // The comparison is strict, so a confidence exactly at the threshold is not low, and neither
    // is a cell without fragments.
    return minimum && *minimum < lowConfidenceThreshold;
}

std::vector<std::vector<std::string>> ExtractedTable::textGrid() const {
    std::vector<std::vector<std::string>> grid;
    grid.reserve(rows.size());
    for (const auto& row : rows) {
        auto& texts = grid.emplace_back();
        texts.reserve(row.size());
        // Absent and empty texts both come out as "" here. Rows keep their own lengths.
        for (const auto& cell : row)
            texts.push_back(cell.text.value_or(std::string()));
    }
    return grid;
}

// Only cells with a text are checked, and an empty string counts as one. A table without rows
// passes.
bool ExtractedTable::allTextCellsHaveFragments() const {
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            if (cell.text && cell.fragments.empty())
                return false;
        }
    }
    return true;
}

// Pads every row with blank cells to the longest row's width and cuts none: rows of 3, 5 and 4
// cells all end up with 5. The header row count is stored as given, and spans, column roles,
// header confidence and rulesOff keep their defaults for the caller to fill.
ExtractedTable makeExtractedTable(Uuid id, std::vector<int> pages, std::optional<BoundingBox> bbox,
                                  std::vector<std::vector<Cell>> rows, int headerRowCount,
                                  bool needsReview, std::optional<GridGeometry> geometry) {
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    if (width > 0) {
        const Cell blank = emptyCell();
        for (auto& row : rows) {
            if (row.size() < width)
                row.resize(width, blank);
        }
    }
    ExtractedTable table;
    table.id = id;
    table.pages = std::move(pages);
    table.bbox = bbox;
    table.rows = std::move(rows);
    table.headerRowCount = headerRowCount;
    table.needsReview = needsReview;
    table.geometry = std::move(geometry);
    return table;
}

namespace {

bool sameText(const Cell& a, const Cell& b) {
    return sameCanonicalText(a.text, b.text);
}

// A cell of a row, or nothing when a row read from storage is shorter than the first.
const Cell* cellAt(const std::vector<Cell>& row, std::size_t column) {
    // The pointer refers into the row and is valid only while the row is not resized.
    return column < row.size() ? &row[column] : nullptr;
}

bool sameTextAt(const std::vector<Cell>& a, std::size_t columnA, const std::vector<Cell>& b,
                std::size_t columnB) {
    const Cell* left = cellAt(a, columnA);
    const Cell* right = cellAt(b, columnB);
    // Reached with at least one cell missing, so the pointers are equal only when both are. A
    // missing cell therefore differs from a present blank one.
    if (!left || !right)
        return left == right;
    return sameText(*left, *right);
}

} // namespace

// Compares cell texts only; ids, pages and fragments play no part. Tables of equal width are
// compared cell by cell, headers included. With different widths, the wider table's textless
// columns are left out and the remaining ones are paired with the narrower table's in order.
bool sameRows(const ExtractedTable& a, const ExtractedTable& b) {
    if (a.rows.size() != b.rows.size())
        return false;
    if (a.rows.empty())
        return true;
    const auto widthA = a.rows.front().size();
    const auto widthB = b.rows.front().size();
    if (widthA == widthB) {
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            for (std::size_t c = 0; c < widthA; ++c) {
                if (!sameTextAt(a.rows[r], c, b.rows[r], c))
                    return false;
            }
        }
        return true;
    }
    const ExtractedTable& narrow = widthA < widthB ? a : b;
    const ExtractedTable& wide = widthA < widthB ? b : a;
    const std::size_t narrowWidth = std::min(widthA, widthB);
    const std::size_t wideWidth = std::max(widthA, widthB);
    const int larger = std::max(a.headerRowCount, b.headerRowCount);
    // Rows before start are skipped in both tables, using the larger header count: counts of 1 and
    // 2 in ten rows start at row 2. A count that would leave no body row, such as 10 of 10, falls
    // back to comparing from row 0.
    std::size_t start = larger >= 1 && static_cast<std::size_t>(larger) < narrow.rows.size()
                            ? static_cast<std::size_t>(larger)
                            : 0;
    // Columns of the wide table with a text at or below start, in ascending order. If column 2 of
    // 4 has none, kept is 0, 1, 3, and narrow column 2 is compared with wide column 3. A text only
    // in the skipped header rows does not keep a column.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < wideWidth; ++c) {
        for (std::size_t r = start; r < wide.rows.size(); ++r) {
            const Cell* cell = cellAt(wide.rows[r], c);
            if (cell && cell->text) {
                kept.push_back(c);
                break;
            }
        }
    }
    // Equal counts also make every index into kept a column of the narrow table in the loop below.
    if (kept.size() != narrowWidth)
        return false;
    for (std::size_t r = start; r < narrow.rows.size(); ++r) {
        for (std::size_t n = 0; n < kept.size(); ++n) {
            if (!sameTextAt(narrow.rows[r], n, wide.rows[r], kept[n]))
                return false;
        }
    }
    return true;
}

void to_json(Json& json, const Cell& cell) {
    json = Json::object();
    json::putOptional(json, "text", cell.text);
    json::put(json, "fragments", cell.fragments);
}

// The stored text is taken as it is and not rebuilt from the fragments.
void from_json(const Json& json, Cell& cell) {
    json::expectObject(json, "a cell");
    cell.text = json::optional<std::string>(json, "text");
    cell.fragments = json::required<std::vector<TextFragment>>(json, "fragments");
}

void to_json(Json& json, const CellSpan& span) {
    json = Json::object();
    json::put(json, "row", span.row);
    json::put(json, "column", span.column);
    json::put(json, "rowSpan", span.rowSpan);
    json::put(json, "columnSpan", span.columnSpan);
}

void from_json(const Json& json, CellSpan& span) {
    json::expectObject(json, "a cell span");
    span.row = json::required<int>(json, "row");
    span.column = json::required<int>(json, "column");
    span.rowSpan = json::required<int>(json, "rowSpan");
    span.columnSpan = json::required<int>(json, "columnSpan");
}

void to_json(Json& json, const ClosedRange& range) {
    json = Json::array({range.lower, range.upper});
}

void from_json(const Json& json, ClosedRange& range) {
    // Array and size are tested first, so the elements are read only when both exist.
    if (!json.is_array() || json.size() != 2 || !json[0].is_number() || !json[1].is_number())
        throw DecodingError("", "expected a range of two numbers");
    range.lower = json[0].get<double>();
    range.upper = json[1].get<double>();
    // Equal bounds are accepted: 0.2 to 0.2 reads, while 0.5 to 0.2 throws. The range already
    // holds the rejected numbers by then, so it must not be used after the error.
    if (range.lower > range.upper)
        throw DecodingError("", "the range's lower bound exceeds its upper bound");
}

void to_json(Json& json, const GridGeometry& geometry) {
    json = Json::object();
    json::put(json, "columns", geometry.columns);
    json::put(json, "rows", geometry.rows);
    json::put(json, "skewRadians", geometry.skewRadians);
    json::put(json, "aspectRatio", geometry.aspectRatio);
}

void from_json(const Json& json, GridGeometry& geometry) {
    json::expectObject(json, "a grid geometry");
    geometry.columns = json::required<std::vector<ClosedRange>>(json, "columns");
    geometry.rows = json::required<std::vector<ClosedRange>>(json, "rows");
    geometry.skewRadians = json::required<double>(json, "skewRadians");
    geometry.aspectRatio = json::required<double>(json, "aspectRatio");
}

void to_json(Json& json, const ColumnRoleGuess& guess) {
    json = Json::object();
    json::put(json, "role", guess.role);
    json::put(json, "confidence", guess.confidence);
    json::put(json, "source", guess.source);
}

void from_json(const Json& json, ColumnRoleGuess& guess) {
    json::expectObject(json, "a column-role guess");
    guess.role = json::required<ColumnRole>(json, "role");
    guess.confidence = json::required<double>(json, "confidence");
    guess.source = json::required<std::string>(json, "source");
}

void to_json(Json& json, const VisionCell& cell) {
    json = Json::object();
    json::put(json, "row", cell.row);
    json::put(json, "column", cell.column);
    json::put(json, "box", cell.box);
}

void from_json(const Json& json, VisionCell& cell) {
    json::expectObject(json, "a recognised cell");
    cell.row = json::required<int>(json, "row");
    cell.column = json::required<int>(json, "column");
    cell.box = json::required<BoundingBox>(json, "box");
}

void to_json(Json& json, const ExtractedTable& table) {
    json = Json::object();
    json::put(json, "id", table.id);
    json::put(json, "pages", table.pages);
    json::putOptional(json, "bbox", table.bbox);
    json::put(json, "rows", table.rows);
    json::put(json, "headerRowCount", table.headerRowCount);
    json::put(json, "needsReview", table.needsReview);
    json::putOptional(json, "geometry", table.geometry);
    json::putOptional(json, "spans", table.spans);
    json::putOptional(json, "columnRoles", table.columnRoles);
    json::putOptional(json, "headerConfidence", table.headerConfidence);
    json::putOptional(json, "rulesOff", table.rulesOff);
}

void from_json(const Json& json, ExtractedTable& table) {
    json::expectObject(json, "a table");
    table.id = json::required<Uuid>(json, "id");
    table.pages = json::required<std::vector<int>>(json, "pages");
    table.bbox = json::optional<BoundingBox>(json, "bbox");
    // Rows are not padded here, unlike in makeExtractedTable, so they may differ in length.
    table.rows = json::required<std::vector<std::vector<Cell>>>(json, "rows");
    table.headerRowCount = json::required<int>(json, "headerRowCount");
    table.needsReview = json::required<bool>(json, "needsReview");
    table.geometry = json::optional<GridGeometry>(json, "geometry");
    table.spans = json::optional<std::vector<CellSpan>>(json, "spans");
    table.columnRoles = json::optional<std::vector<ColumnRoleGuess>>(json, "columnRoles");
    table.headerConfidence = json::optional<double>(json, "headerConfidence");
    table.rulesOff = json::optional<std::vector<std::string>>(json, "rulesOff");
}

// A balance is left out here; isMoneyRole adds it.
bool isAmountRole(ColumnRole role) noexcept {
    return role == ColumnRole::debit || role == ColumnRole::credit || role == ColumnRole::amount;
}

bool isMoneyRole(ColumnRole role) noexcept {
    return isAmountRole(role) || role == ColumnRole::balance;
}

// Gives nothing outside the list: with three roles, columns -1 and 3 have none.
std::optional<ColumnRole> roleAt(const std::vector<ColumnRole>& roles, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= roles.size())
        return std::nullopt;
    return roles[static_cast<std::size_t>(column)];
}

} // namespace vx
