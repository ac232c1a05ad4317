#pragma once

// Pages for the table-assembly tests, laid out in code: words at page
// positions, and tables whose cells hold those words, so that stages that look
// at geometry (furniture boxes, tops of tables, column extents) see a page.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"

namespace vx::testing {

inline TextFragment wordAt(std::string text, int page, double x, double y, double width = 0.12,
                           double height = 0.012) {
    TextFragment fragment;
    fragment.text = std::move(text);
    fragment.provenance =
        Provenance(page, BoundingBox{x, y, width, height}, TextSource::textLayer, 1);
    return fragment;
}

// Columns start at this x and lie `columnStep` apart; rows lie `rowStep` apart.
inline constexpr double firstColumnX = 0.06;
inline constexpr double columnStep = 0.22;
inline constexpr double rowStep = 0.025;

// The rows of texts laid out from `top` down; "" leaves a cell without text.
inline ExtractedTable laidOutTable(int page, double top,
                                   const std::vector<std::vector<std::string>>& texts,
                                   int headerRows) {
    std::vector<std::vector<Cell>> rows;
    double minX = 1, minY = 1, maxX = 0, maxY = 0;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<Cell> cells;
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            if (texts[r][c].empty()) {
                cells.push_back(emptyCell());
                continue;
            }
            TextFragment word = wordAt(texts[r][c], page, firstColumnX + columnStep * double(c),
                                       top + rowStep * double(r));
            const BoundingBox& box = word.bbox();
            minX = std::min(minX, box.x);
            minY = std::min(minY, box.y);
            maxX = std::max(maxX, box.maxX());
            maxY = std::max(maxY, box.y + box.height);
            cells.push_back(cellFromFragments({std::move(word)}));
        }
        rows.push_back(std::move(cells));
    }
    std::optional<BoundingBox> bbox;
    if (maxX > minX)
        bbox = BoundingBox{minX, minY, maxX - minX, maxY - minY};
    return makeExtractedTable(Uuid::random(), {page}, bbox, std::move(rows), headerRows, false,
                              std::nullopt);
}

inline std::vector<TextFragment> fragmentsOf(const ExtractedTable& table) {
    std::vector<TextFragment> fragments;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            fragments.insert(fragments.end(), cell.fragments.begin(), cell.fragments.end());
    return fragments;
}

// A text-layer page holding the tables' words and the loose words.
inline Page pageWith(int index, std::vector<ExtractedTable> tables,
                     const std::vector<TextFragment>& loose = {}) {
    std::vector<TextFragment> fragments = loose;
    for (const auto& table : tables) {
        const auto words = fragmentsOf(table);
        fragments.insert(fragments.end(), words.begin(), words.end());
    }
    return makePage(index, TextSource::textLayer, std::move(fragments), std::move(tables),
                    PageRole::unknown, {}, {});
}

// A running header and a page-number footer, as a statement prints them.
inline const std::string bankLine = "Northfield Bank Current Account Statement";
inline TextFragment runningHeader(int page) {
    return wordAt(bankLine, page, 0.06, 0.03, 0.5);
}
inline TextFragment pageNumberFooter(int page, int pageCount) {
    return wordAt("Page " + std::to_string(page + 1) + " of " + std::to_string(pageCount), page,
                  0.42, 0.95, 0.16);
}

inline const std::vector<std::string> statementHeader = {"Date", "Description", "Paid out",
                                                         "Balance"};

// Header (when asked) and `count` dated transaction rows starting at `first`.
inline std::vector<std::vector<std::string>> statementRows(bool header, int first, int count) {
    std::vector<std::vector<std::string>> rows;
    if (header)
        rows.push_back(statementHeader);
    for (int n = first; n < first + count; ++n) {
        const std::string day = (n + 1 < 10 ? "0" : "") + std::to_string(n + 1);
        rows.push_back({day + "/03/2026", "Card payment " + std::to_string(n),
                        std::to_string(10 + n) + ".50", std::to_string(2000 - 11 * n) + ".00"});
    }
    return rows;
}

} // namespace vx::testing
