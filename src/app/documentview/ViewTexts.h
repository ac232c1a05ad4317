#pragma once

// The texts and figures the document views show, worked out from the stored
// record and the workspace's state without any widget: captions, chip labels,
// banners, the status bar's parts, the read-quality counts and the grid's
// measured column widths.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/common/CellMarks.h"
#include "core/Document.h"
#include "core/PageReport.h"
#include "core/Table.h"

namespace vx {

// "p5", "p5–6"; an empty list reads as page 1.
std::string pageSpan(const std::vector<int>& pages);
// "page 3" or "pages 1–4".
std::string pageWords(const std::vector<int>& pages);

// "Bank statement"; "Document" without a type.
std::string documentKindLabel(const std::optional<DocumentType>& type);
// The number of tables on all pages.
int tableCount(const Document& document);
// "Bank statement · 3 pages · 2 tables · 5 to check".
std::string documentSubtitle(const Document& document, int issueCount);
// The table's 1-based place in the document, found by id; none when it is not there.
std::optional<int> tablePosition(const Document& document, const Uuid& table);
// "Table 2 of 3 · 41 rows × 5 columns · pages 2–3"; "No tables".
std::string tableCaption(const Document& document, const std::optional<ExtractedTable>& table);
std::string tableCaption(const Document& document, const ExtractedTable* table);
// The caption's parts, in the order they show: the table's place, its size,
// its pages ("No tables" alone without a table).
std::vector<std::string> tableCaptionParts(const Document& document, const ExtractedTable* table);
// "Page 2 of 5 · OCR".
std::string stagePageLabel(int currentPage, int pageCount, const std::vector<PageReport>& reports);
// "Table 1 · p2–3".
std::string chipLabel(int position, const ExtractedTable& table);
// "low confidence" … "flagged cells".
std::string issueFilterLabel(CellState filter);
// "1 cell needs a quick check".
std::string reviewNoticeText(int count);
// "Showing edited by you · 1 cell".
std::string filterBannerText(CellState filter, int count);

// Where a cell's text came from: "Edited by you", "Text layer" …
std::string cellSourceLabel(const Cell& cell);
// "B3".
std::string cellReference(int row, int column);
// A grid cell as an accessible element: "Header row 1, Column B" or "Row 3,
// Column A"; its value, the text trimmed ("Empty" when none) followed by the
// names of its marks ("12.50, Recovered, Carried down"); and its hint.
std::string cellAccessibleLabel(int row, int column, bool header);
std::string cellAccessibleValue(const std::string& text, CellState marks);
std::string cellAccessibleHint(bool editing);
// "· Text layer · page 2 · Good (0.87)"; none for a cell without fragments.
std::optional<std::string> provenanceText(const Cell& cell);
// Whether the provenance shows in orange: low and not edited by the user.
bool provenanceIsLow(const Cell& cell);

// The figures of the read-quality badge.
struct ReadCounts {
    int nonEmpty = 0;
    int low = 0;
    int recovered = 0;
    int edited = 0;
    int filled = 0;
    std::string route;

    int clean() const;
    // Whole percent read cleanly, rounded down, computed in integers; 100 without cells.
    int percent() const;
    // The ring's fraction of a full turn.
    double fraction() const;
};
ReadCounts readCounts(const ExtractedTable& table);
enum class RingColour { green, secondary, orange };
RingColour ringColour(double fraction);

// The grid's column widths: stored widths first, else the width measured
// over the first 400 rows with `measure(text, header, numeric)`: ceil + 22,
// within 48 and 280.
using MeasureText = std::function<double(const std::string& text, bool header, bool numeric)>;
double measuredColumnWidth(const ExtractedTable& table, int column, bool numericColumn,
                           const MeasureText& measure);

// Whether a key's text starts typing into a cell: a letter, number,
// punctuation mark, symbol or space, and no line break.
bool startsTyping(const std::u32string& text);

} // namespace vx
