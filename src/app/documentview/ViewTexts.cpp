/*
 * Builds the strings and figures for the document views from a document, its tables and its cells,
 * keeping no state between calls. Small pieces feed larger ones: page lists pass through pageSpan
 * into captions, chips and the read route, and a cell's sources and confidence go into its
 * provenance line. Page and row numbers come in 0-based and gain one as they turn into text.
 * readCounts tallies one table in a single pass, and the percentage and ring fraction are worked
 * out from those tallies.
 */
#include "app/documentview/ViewTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Json.h"
#include "export/XLSXExporter.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

std::string plural(int count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace

// Reads just the first and last entry, so the list has to be in ascending order, and a gap does
// not show: {1, 4} gives "2–5".
std::string pageSpan(const std::vector<int>& pages) {
    if (pages.size() < 2)
        return std::to_string(pages.empty() ? 1 : pages.front() + 1);
    return std::to_string(pages.front() + 1) + "\u2013" + std::to_string(pages.back() + 1);
}

std::string pageWords(const std::vector<int>& pages) {
    return (pages.size() < 2 ? "page " : "pages ") + pageSpan(pages);
}

std::string documentKindLabel(const std::optional<DocumentType>& type) {
    if (!type)
        return "Document";
    std::string text(toRaw(*type));
    std::replace(text.begin(), text.end(), '_', ' ');
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

int tableCount(const Document& document) {
    int count = 0;
    for (const Page& page : document.pages)
        count += static_cast<int>(page.tables.size());
    return count;
}

std::string documentSubtitle(const Document& document, int issueCount) {
    std::string text = documentKindLabel(document.documentType) + " · " +
                       plural(static_cast<int>(document.pages.size()), "page") + " · " +
                       plural(tableCount(document), "table");
    if (issueCount > 0)
        text += " · " + std::to_string(issueCount) + " to check";
    return text;
}

// Counting runs on across pages in stored order: with two tables on the first page, the first one
// on the second page is number 3.
std::optional<int> tablePosition(const Document& document, const Uuid& table) {
    int position = 0;
    for (const Page& page : document.pages)
        for (const ExtractedTable& held : page.tables) {
            ++position;
            if (held.id == table)
                return position;
        }
    return std::nullopt;
}

std::string tableCaption(const Document& document, const std::optional<ExtractedTable>& table) {
    return tableCaption(document, table ? &*table : nullptr);
}

std::string tableCaption(const Document& document, const ExtractedTable* table) {
    std::string caption;
    for (const std::string& part : tableCaptionParts(document, table))
        caption += (caption.empty() ? "" : " · ") + part;
    return caption;
}

std::vector<std::string> tableCaptionParts(const Document& document, const ExtractedTable* table) {
    // A null table and a table whose id the document does not hold end the same way, so past the
    // check below `table` can be dereferenced.
    const auto position = table == nullptr ? std::nullopt : tablePosition(document, table->id);
    if (!position)
        return {"No tables"};
    // The place comes from the document's own tables, the size and pages from the table passed in,
    // which is matched by id alone.
    return {"Table " + std::to_string(*position) + " of " + std::to_string(tableCount(document)),
            std::to_string(table->rowCount()) + " rows × " + std::to_string(table->columnCount()) +
                " columns",
            pageWords(table->pages)};
}

std::string stagePageLabel(int currentPage, int pageCount, const std::vector<PageReport>& reports) {
    std::string text =
        "Page " + std::to_string(currentPage + 1) + " of " + std::to_string(std::max(pageCount, 1));
    // The first report for the page decides, and without one the label ends after the page count.
    // `rfind` at position 0 tests for the prefix, so a route that continues after "ocr" counts as
    // well.
    for (const auto& report : reports)
        if (report.page == currentPage) {
            text += report.route.rfind("ocr", 0) == 0 ? " · OCR" : " · Text layer";
            break;
        }
    return text;
}

std::string chipLabel(int position, const ExtractedTable& table) {
    // `position` is 0-based here, unlike the result of tablePosition, which already counts from 1.
    return "Table " + std::to_string(position + 1) + " · p" + pageSpan(table.pages);
}

std::string issueFilterLabel(CellState filter) {
    // A named label needs exactly one mark: a combined value such as 3 (1 and 2) ends in the
    // general wording.
    switch (filter.rawValue) {
    case 1:
        return "low confidence";
    case 2:
        return "re-read by OCR";
    case 4:
        return "edited by you";
    case 8:
        return "dates carried down";
    default:
        return "flagged cells";
    }
}

std::string reviewNoticeText(int count) {
    return plural(count, "cell") + (count == 1 ? " needs" : " need") + " a quick check";
}

std::string filterBannerText(CellState filter, int count) {
    return "Showing " + issueFilterLabel(filter) + " · " + plural(count, "cell");
}

std::string cellSourceLabel(const Cell& cell) {
    // The order of the tests is the ranking when a cell has several sources: one read by OCR and
    // then edited reads "Edited by you".
    const auto sources = cell.sources();
    if (sources.count(TextSource::userEdit))
        return "Edited by you";
    if (sources.count(TextSource::recovered))
        return "Recovered (re-read by OCR)";
    if (sources.count(TextSource::filledDown))
        return "Copied from the row above";
    if (sources.count(TextSource::ocr))
        return "OCR";
    return "Text layer";
}

std::string cellReference(int row, int column) {
    return XLSXExporter::columnLetter(column) + std::to_string(row + 1);
}

std::string cellAccessibleLabel(int row, int column, bool header) {
    return (header ? "Header row " : "Row ") + std::to_string(row + 1) + ", Column " +
           XLSXExporter::columnLetter(column);
}

std::string cellAccessibleValue(const std::string& text, CellState marks) {
    const char* const space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    // Blank text becomes "Empty" but still gets its marks below, as in "Empty, Edited".
    std::string value = first == std::string::npos
                            ? "Empty"
                            : text.substr(first, text.find_last_not_of(space) + 1 - first);
    const std::pair<CellState, const char*> names[] = {{CellState::lowConfidence, "Low confidence"},
                                                       {CellState::recovered, "Recovered"},
                                                       {CellState::edited, "Edited"},
                                                       {CellState::filledDown, "Carried down"}};
    for (const auto& [mark, name] : names)
        if (marks.contains(mark))
            value += std::string(", ") + name;
    return value;
}

std::string cellAccessibleHint(bool editing) {
    return editing ? "Editing cell value. Press Return to save or Escape to cancel"
                   : "Double-click, press F2, or type to edit";
}

std::optional<std::string> provenanceText(const Cell& cell) {
    if (cell.fragments.empty())
        return std::nullopt;
    return "· " + cellSourceLabel(cell) + " · page " +
           std::to_string(cell.fragments.front().provenance.page + 1) + " · " +
           confidenceText(cell.minimumConfidence());
}

bool provenanceIsLow(const Cell& cell) {
    const auto confidence = cell.minimumConfidence();
    // An edit outranks a low confidence, a cell without a confidence is not low, and neither is
    // one exactly at the threshold.
    return !cell.sources().count(TextSource::userEdit) && confidence &&
           *confidence < CellConfidence::lowConfidenceThreshold;
}

int ReadCounts::clean() const {
    // Cells filled down are not taken off. A cell that carries several marks is taken off more
    // than once: for a single cell both low and recovered, 1 - 1 - 1 gives -1, raised to 0.
    return std::max(nonEmpty - low - recovered - edited, 0);
}

int ReadCounts::percent() const {
    // A table without text counts as fully read, which also keeps zero out of the division. 199
    // clean of 200 gives 19900 / 200 = 99, so 100 needs all cells clean.
    return nonEmpty == 0 ? 100 : 100 * clean() / nonEmpty;
}

double ReadCounts::fraction() const {
    return nonEmpty == 0 ? 1.0 : static_cast<double>(clean()) / static_cast<double>(nonEmpty);
}

ReadCounts readCounts(const ExtractedTable& table) {
    ReadCounts counts;
    bool ocr = false;
    for (const auto& row : table.rows)
        for (const auto& cell : row) {
            // Tests for a missing text, so a cell holding an empty string still counts.
            if (!cell.text)
                continue;
            ++counts.nonEmpty;
            const CellState state = cellState(cell);
            counts.low += state.contains(CellState::lowConfidence) ? 1 : 0;
            counts.recovered += state.contains(CellState::recovered) ? 1 : 0;
            counts.edited += state.contains(CellState::edited) ? 1 : 0;
            counts.filled += state.contains(CellState::filledDown) ? 1 : 0;
            // One OCR cell is enough to name the whole table's route OCR.
            ocr = ocr || cell.sources().count(TextSource::ocr) > 0;
        }
    counts.route = std::string("Read via ") + (ocr ? "OCR" : "PDF text layer") + " (" +
                   pageWords(table.pages) + ")";
    return counts;
}

RingColour ringColour(double fraction) {
    if (fraction >= 0.98)
        return RingColour::green;
    if (fraction >= 0.9)
        return RingColour::secondary;
    return RingColour::orange;
}

double measuredColumnWidth(const ExtractedTable& table, int column, bool numericColumn,
                           const MeasureText& measure) {
    double widest = 0;
    bool any = false;
    const int rows = std::min(table.rowCount(), 400);
    for (int row = 0; row < rows; ++row) {
        const auto& cells = table.rows[static_cast<std::size_t>(row)];
        if (column >= static_cast<int>(cells.size()))
            continue;
        const auto& text = cells[static_cast<std::size_t>(column)].text;
        if (!text)
            continue;
        any = true;
        const bool header = row < table.headerRowCount;
        // A header cell is not measured as numeric even in a numeric column, while a lone number
        // or date in a text column is.
        const bool numeric = !header && (numericColumn || looksLikeNumberOrDate(*text));
        widest = std::max(widest, measure(*text, header, numeric));
    }
    if (!any)
        return 48;
    // A widest text of 100.3 gives 101 + 22 = 123; one of 300 is held at 280.
    return std::clamp(std::ceil(widest) + 22, 48.0, 280.0);
}

bool startsTyping(const std::u32string& text) {
    if (text.empty())
        return false;
    const char32_t c = text.front();
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return false;
    // Keys such as Escape (0x1B) and delete can deliver text too, yet must not open an editor.
    // 0xF700 to 0xF8FF are private-use code points, where macOS places arrow and function keys.
    if (c < 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF))
        return false;
    return c == U' ' || text::isLetter(c) || text::isNumeric(c) || text::isPunctuation(c) ||
           text::isSymbol(c);
}

} // namespace vx
