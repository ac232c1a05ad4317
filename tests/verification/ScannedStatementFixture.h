#pragma once

// Bank statements as page recognition leaves them: every word an OCR fragment
// of its page, one transaction table per page (or one table running over
// several pages), columns Date, Description, Paid out, Paid in, Balance with
// their roles. Readings of one statement that differ in a few cells are made
// by editing the rows before the document is built.

#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "platform/text/Text.h"

namespace vx::testing {

using ScannedRows = std::vector<std::vector<std::string>>;

inline constexpr double scannedRowPitch = 0.03;
inline constexpr double scannedTableTop = 0.12;

inline std::vector<TextFragment> scannedWords(const std::string& text, double x, double y,
                                              int page) {
    std::vector<TextFragment> words;
    for (const auto piece : text::splitWhitespace(text)) {
        const double width = 0.006 * static_cast<double>(text::graphemeCount(piece));
        words.push_back(TextFragment{std::string(piece),
                                     Provenance(page, {x, y, width, 0.01}, TextSource::ocr, 0.92),
                                     std::nullopt, std::nullopt, std::nullopt});
        x += width + 0.006;
    }
    return words;
}

inline double scannedColumnX(std::size_t column) {
    static constexpr double xs[] = {0.04, 0.2, 0.55, 0.68, 0.82};
    return column < 5 ? xs[column] : 0.9;
}

inline std::vector<ColumnRoleGuess> scannedStatementRoles() {
    std::vector<ColumnRoleGuess> roles;
    for (const auto role : {ColumnRole::date, ColumnRole::description, ColumnRole::debit,
                            ColumnRole::credit, ColumnRole::balance})
        roles.push_back({role, 0.9, "header"});
    return roles;
}

// One table row of OCR cells on `page`, its fragments also added to the page.
inline std::vector<Cell> scannedRow(const std::vector<std::string>& texts, double y, Page& page) {
    std::vector<Cell> cells;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        auto words = scannedWords(texts[c], scannedColumnX(c), y, page.index);
        page.fragments.insert(page.fragments.end(), words.begin(), words.end());
        cells.push_back(cellFromFragments(std::move(words)));
    }
    return cells;
}

inline ExtractedTable scannedTable(std::vector<int> pages, std::vector<std::vector<Cell>> rows) {
    ExtractedTable table = makeExtractedTable(Uuid::random(), std::move(pages),
                                              BoundingBox{0.04, scannedTableTop, 0.92, 0.6},
                                              std::move(rows), 1, false, std::nullopt);
    table.columnRoles = scannedStatementRoles();
    return table;
}

inline const std::vector<std::string>& scannedHeader() {
    static const std::vector<std::string> header{"Date", "Description", "Paid out", "Paid in",
                                                 "Balance"};
    return header;
}

// One page per entry of `pages`, each with its own table under a header row.
inline Document scannedStatement(const std::vector<ScannedRows>& pages) {
    Document document;
    document.id = Uuid::random();
    document.sourceName = "scan.png";
    document.documentType = DocumentType::bankStatement;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        Page page;
        page.index = static_cast<int>(p);
        page.textSource = TextSource::ocr;
        page.role = PageRole::tablePage;
        auto heading = scannedWords("Current account statement page " + std::to_string(p + 1), 0.04,
                                    0.05, page.index);
        page.fragments = heading;
        std::vector<std::vector<Cell>> rows{scannedRow(scannedHeader(), scannedTableTop, page)};
        for (std::size_t r = 0; r < pages[p].size(); ++r)
            rows.push_back(scannedRow(
                pages[p][r], scannedTableTop + scannedRowPitch * static_cast<double>(r + 1), page));
        page.tables.push_back(scannedTable({page.index}, std::move(rows)));
        document.pages.push_back(std::move(page));
    }
    return document;
}

// Ten transactions over three pages that balance from an opening 1,000.00.
inline std::vector<ScannedRows> threePageStatementRows() {
    return {{{"01 Mar 2024", "Balance brought forward", "", "", "1,000.00"},
             {"02 Mar 2024", "CARD PAYMENT SHOP", "25.50", "", "974.50"},
             {"03 Mar 2024", "DIRECT DEBIT GAS", "60.00", "", "914.50"},
             {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00", "2,414.50"}},
            {{"05 Mar 2024", "TRANSFER TO SAVINGS", "400.00", "", "2,014.50"},
             {"06 Mar 2024", "CARD PAYMENT CAFE", "12.40", "", "2,002.10"},
             {"07 Mar 2024", "REFUND STORE", "", "30.00", "2,032.10"}},
            {{"08 Mar 2024", "DIRECT DEBIT PHONE", "45.00", "", "1,987.10"},
             {"09 Mar 2024", "CARD PAYMENT BOOKS", "19.99", "", "1,967.11"},
             {"10 Mar 2024", "INTEREST PAID", "", "0.89", "1,968.00"}}};
}

} // namespace vx::testing
