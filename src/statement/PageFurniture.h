#pragma once

// Page furniture: the running headers and footers, page numbers and
// boilerplate lines that repeat on a statement's pages outside its tables. It
// is found line by line, the statement facts are read out of it, and it is
// cleared out of tables that swallowed some of it.
//
// Small print beside larger text in the footer stays a line of its own
// (Rule::footerFontSplit).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::PageFurniture {

// One text line of a page.
struct Line {
    int page = 0;                        // position in the list given to findPageFurniture
    std::vector<TextFragment> fragments; // by x ascending
    std::string text;                    // fragment texts joined by one space
    BoundingBox bbox;                    // union of the fragment boxes
    TextRole role = TextRole::body;      // pageHeader or pageFooter once judged furniture

    friend bool operator==(const Line&, const Line&) = default;
};

// The lines of every page (one list of fragments per page, in page order), with
// the furniture among them marked. `band` is the height of the top and bottom
// zones, as a fraction of the page, where furniture may stand.
std::vector<std::vector<Line>>
findPageFurniture(const std::vector<std::vector<TextFragment>>& pages, double band = 0.13);

// Sort code, routing number, account, statement period and holder read from
// the furniture lines, and each distinct running header and footer once.
// Nothing when no line is furniture or nothing was found.
std::optional<DocumentMetadata> furnitureMetadata(const std::vector<Line>& lines);

// The table without the text inside the boxes; nothing when taking that text
// out leaves fewer than two rows, which means the table is to be dropped. A
// table with no text inside the boxes comes back as it is, however few its rows.
std::optional<ExtractedTable> stripFurnitureFromTable(const ExtractedTable& table,
                                                      const std::vector<BoundingBox>& boxes);

// The lines of one page, before any judgement: fragments grouped by height,
// cut at wide gaps, with leading dates and trailing page numbers split off.
std::vector<Line> buildPageLines(const std::vector<TextFragment>& fragments, int page);

// "page 3", "Page 3 of 7", "3/7", "- 3 -", "12".
bool isPageNumberText(std::string_view text);

// The text with digit runs as "#" and other non-letters as single spaces, so
// that "Page 2 of 12" and "Page 3 of 12" share one key.
std::string furnitureKey(std::string_view text);

// Equal non-empty keys, or keys sharing at least 70% of their distinct words.
bool isSimilarFurnitureText(std::string_view key, std::string_view otherKey);

} // namespace vx::PageFurniture
