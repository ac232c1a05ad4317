#pragma once

// One-page statements built in code: free text lines at the top of the page
// (the summary box, the heading) and a transaction table below them. Every
// word is a text-layer fragment of the page, and the table's cells are made of
// the same fragments, as the text-layer reader leaves them.

#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "grid/FragmentBuilder.h"

namespace vx::testing {

using Grid = std::vector<std::vector<std::string>>;

struct StatementPage {
    std::vector<std::string> lines;
    Grid table; // header row first; an empty grid adds no table
    std::optional<std::vector<ColumnRole>> roles;
    int headerRows = 1;
};

inline constexpr double kLineTop = 0.04;
inline constexpr double kLinePitch = 0.02;
inline constexpr double kRowPitch = 0.03;

inline double statementColumnX(std::size_t column) {
    return 0.04 + 0.19 * static_cast<double>(column);
}

inline Page statementPage(const StatementPage& spec, int index = 0) {
    Page page;
    page.index = index;
    FragmentBuilder text(index);
    for (std::size_t i = 0; i < spec.lines.size(); ++i)
        text.at(0.04, kLineTop + kLinePitch * static_cast<double>(i), spec.lines[i]);
    page.fragments = text.fragments();
    if (spec.table.empty())
        return page;

    const double top = kLineTop + kLinePitch * static_cast<double>(spec.lines.size()) + 0.03;
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < spec.table.size(); ++r) {
        std::vector<Cell> cells;
        for (std::size_t c = 0; c < spec.table[r].size(); ++c) {
            FragmentBuilder cell(index);
            cell.at(statementColumnX(c), top + kRowPitch * static_cast<double>(r),
                    spec.table[r][c]);
            page.fragments.insert(page.fragments.end(), cell.fragments().begin(),
                                  cell.fragments().end());
            cells.push_back(cellFromFragments(cell.fragments()));
        }
        rows.push_back(std::move(cells));
    }
    const double height = kRowPitch * static_cast<double>(spec.table.size());
    ExtractedTable table =
        makeExtractedTable(Uuid::random(), {index}, BoundingBox{0.04, top, 0.92, height},
                           std::move(rows), spec.headerRows, false, std::nullopt);
    if (spec.roles) {
        std::vector<ColumnRoleGuess> guesses;
        for (const ColumnRole role : *spec.roles)
            guesses.push_back({role, 0.9, "header"});
        table.columnRoles = std::move(guesses);
    }
    page.tables.push_back(std::move(table));
    return page;
}

inline Document statementDocument(const std::vector<StatementPage>& pages) {
    Document document;
    document.id = Uuid::random();
    document.sourceName = "statement.pdf";
    document.documentType = DocumentType::bankStatement;
    for (std::size_t p = 0; p < pages.size(); ++p)
        document.pages.push_back(statementPage(pages[p], static_cast<int>(p)));
    return document;
}

// A card statement's lines over its transactions table: purchases printed
// positive, the payment negative, the card way.
inline const Grid cardTransactions{{"Date", "Description", "Amount"},
                                   {"03 Jan 2024", "BOOKSHOP", "20.00"},
                                   {"05 Jan 2024", "GROCER", "10.00"},
                                   {"07 Jan 2024", "PAYMENT THANK YOU", "-50.00"}};

inline Document cardDocument(std::vector<std::string> lines, Grid table = cardTransactions) {
    return statementDocument(
        {{std::move(lines), std::move(table),
          std::vector{ColumnRole::date, ColumnRole::description, ColumnRole::amount}}});
}

} // namespace vx::testing
