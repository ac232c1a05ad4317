#pragma once

// Statement tables sketched in code: each cell is one or more pieces of text
// placed at an x on its row's line, one fragment per piece, 0.006 of the page
// width per character. The columns of the usual sketch start at the xs below.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Table.h"
#include "platform/text/Text.h"

namespace vx::testing {

inline constexpr double kCharacterWidth = 0.006;
inline constexpr double kLineHeight = 0.01;

// Date, Description, Paid out, Paid in, Balance.
inline const std::vector<double> kStatementXs{0.05, 0.15, 0.50, 0.62, 0.76};

inline TextFragment piece(std::string text, double x, double y, int page,
                          TextSource source = TextSource::textLayer) {
    const double width = kCharacterWidth * text::graphemeCount(text);
    return TextFragment{std::move(text), Provenance(page, {x, y, width, kLineHeight}, source, 1.0),
                        std::nullopt, std::nullopt, std::nullopt};
}

// One cell: its pieces as (text, x).
using CellSketch = std::vector<std::pair<std::string, double>>;

inline Cell cellOf(const CellSketch& pieces, double y, int page) {
    std::vector<TextFragment> fragments;
    for (const auto& [text, x] : pieces)
        fragments.push_back(piece(text, x, y, page));
    return cellFromFragments(std::move(fragments));
}

// Rows of cell sketches, one line every 0.02 from `top`.
inline ExtractedTable sketchTable(int page, double top,
                                  const std::vector<std::vector<CellSketch>>& rows,
                                  int headerRowCount = 0) {
    std::vector<std::vector<Cell>> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& row = cells.emplace_back();
        for (const auto& cell : rows[r])
            row.push_back(cellOf(cell, top + 0.02 * static_cast<double>(r), page));
    }
    return makeExtractedTable(Uuid::random(), {page}, std::nullopt, std::move(cells),
                              headerRowCount, false, std::nullopt);
}

// A grid of texts laid out at the given column xs; "" leaves a cell empty.
inline ExtractedTable gridTable(int page, double top, const std::vector<double>& xs,
                                const std::vector<std::vector<std::string>>& texts,
                                int headerRowCount = 0) {
    std::vector<std::vector<CellSketch>> rows;
    for (const auto& textRow : texts) {
        auto& row = rows.emplace_back();
        for (std::size_t c = 0; c < textRow.size(); ++c) {
            if (textRow[c].empty())
                row.push_back({});
            else
                row.push_back({{textRow[c], xs[c]}});
        }
    }
    return sketchTable(page, top, rows, headerRowCount);
}

inline std::vector<ColumnRoleGuess> guesses(const std::vector<ColumnRole>& roles,
                                            const std::string& source, double confidence = 0.9) {
    std::vector<ColumnRoleGuess> out;
    for (const auto role : roles)
        out.push_back({role, confidence, source});
    return out;
}

// The table with the given roles, as read from its header.
inline ExtractedTable withHeaderRoles(ExtractedTable table, const std::vector<ColumnRole>& roles) {
    table.columnRoles = guesses(roles, "header");
    return table;
}

inline const std::vector<ColumnRole> kStatementRoles{ColumnRole::date, ColumnRole::description,
                                                     ColumnRole::debit, ColumnRole::credit,
                                                     ColumnRole::balance};

// The first page of a statement: a header row and four transactions.
inline ExtractedTable firstStatementPage() {
    auto table = gridTable(0, 0.20, kStatementXs,
                           {{"Date", "Description", "Paid out", "Paid in", "Balance"},
                            {"01/04/2024", "Opening", "", "", "1,000.00"},
                            {"02/04/2024", "Salary", "", "500.00", "1,500.00"},
                            {"03/04/2024", "Rent", "400.00", "", "1,100.00"},
                            {"04/04/2024", "Coffee", "12.50", "", "1,087.50"}},
                           1);
    table.columnRoles = guesses(kStatementRoles, "header");
    return table;
}

// Page 2: the grid builder glued "Paid out" onto the description column.
inline ExtractedTable secondPage() {
    auto table = sketchTable(
        1, 0.10,
        {{{{"05/04/2024", 0.05}}, {{"Books", 0.15}, {"20.00", 0.50}}, {}, {{"1,067.50", 0.76}}},
         {{{"06/04/2024", 0.05}}, {{"Refund", 0.15}}, {{"30.00", 0.62}}, {{"1,097.50", 0.76}}},
         {{{"07/04/2024", 0.05}}, {{"Fuel", 0.15}, {"40.00", 0.50}}, {}, {{"1,057.50", 0.76}}}});
    table.columnRoles = guesses(
        {ColumnRole::date, ColumnRole::description, ColumnRole::credit, ColumnRole::balance},
        "content", 0.5);
    return table;
}

inline std::vector<std::vector<std::string>> texts(const ExtractedTable& table) {
    return table.textGrid();
}

} // namespace vx::testing
