// Writes a workbook of awkward tables and, beside it, what every cell must
// read back as: {"t": text} for a string cell, {"n": value} for a typed
// number, null for an empty cell. check-with-libreoffice.sh converts the
// workbook with LibreOffice and compares. Run by hand, not in CI.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/Json.h"
#include "export/NumberParser.h"
#include "export/XLSXExporter.h"

namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

vx::ExtractedTable table(const Rows& rows, int headerRows, std::vector<vx::ColumnRole> roles = {}) {
    vx::ExtractedTable result;
    result.headerRowCount = headerRows;
    for (const auto& row : rows) {
        std::vector<vx::Cell> cells;
        // A missing text stays distinct from an empty one: the first is expected back as null, the
        // second goes through the same decision as other texts.
        for (const auto& text : row)
            cells.push_back(vx::Cell{text, {}});
        result.rows.push_back(std::move(cells));
    }
    // Without roles, columnRoles stays unset instead of becoming an empty list; expectedCells then
    // lets each column hold numbers.
    if (!roles.empty()) {
        std::vector<vx::ColumnRoleGuess> guesses;
        for (const auto role : roles)
            guesses.push_back({role, 1, "sample"});
        result.columnRoles = guesses;
    }
    return result;
}

// What each cell must read back as, decided as the writer decides it.
vx::Json expectedCells(const vx::ExtractedTable& t) {
    // The texts of all columns below the header go in, dates and references included, with a
    // missing cell as an empty string. Leaving some out could change the detected style and so the
    // expected numbers.
    std::vector<std::string> body;
    for (std::size_t r = static_cast<std::size_t>(t.headerRowCount); r < t.rows.size(); ++r)
        for (const auto& cell : t.rows[r])
            body.push_back(cell.text.value_or(""));
    // One style is chosen for the whole table, so an ambiguous text such as "12,50" is read by the
    // table's style and not by its own look.
    const auto style = vx::NumberParser::detectStyle(body);
    vx::Json rows = vx::Json::array();
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        vx::Json row = vx::Json::array();
        for (std::size_t c = 0; c < t.rows[r].size(); ++c) {
            const auto& text = t.rows[r][c].text;
            if (!text) {
                row.push_back(nullptr);
                continue;
            }
            // A column with no known role counts as an amount column. Dates, descriptions and
            // references stay text, so the reference "1.234" in the second table is expected as
            // that text and not as a number.
            const bool amountColumn = !t.columnRoles || c >= t.columnRoles->size() ||
                                      ((*t.columnRoles)[c].role != vx::ColumnRole::date &&
                                       (*t.columnRoles)[c].role != vx::ColumnRole::description &&
                                       (*t.columnRoles)[c].role != vx::ColumnRole::reference);
            // Header cells are text whatever they contain, and a body text that does not parse
            // falls through to the text branch below.
            const auto number = static_cast<int>(r) >= t.headerRowCount && amountColumn
                                    ? vx::NumberParser::parse(*text, style)
                                    : std::nullopt;
            if (number)
                row.push_back({{"n", number->value}});
            else
                row.push_back({{"t", *text}});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    // Both output paths are required; otherwise the program ends with status 2 before writing
    // anything.
    if (argc != 3) {
        std::cerr << "usage: workbook_sample OUT.xlsx OUT.expected.json\n";
        return 2;
    }
    using vx::ColumnRole;
    std::vector<vx::ExtractedTable> tables;
    // Hard cases for a workbook: two header rows with a missing and an empty cell, characters that
    // XML must escape, outer spaces, an emoji, a combining accent and a line break. The figures
    // include "007", numbers of 15 and 16 digits, a bracketed negative, a Unicode minus and
    // "12,50" among comma-grouped amounts.
    tables.push_back(table(
        {
            {"Posting", "Description", "Money out", "Money in", "Balance"},
            {"date", std::nullopt, "(GBP)", "(GBP)", ""},
            {"01/02/2024", "Caf\u00E9 \"Le Coin\", Paris & <Lyon>", "4.50", std::nullopt,
             "1,234.56"},
            {"02/02/2024", "Salary | ACME Ltd", std::nullopt, "2,500.00", "3,734.56"},
            {"03/02/2024", "  padded  ", "(1,000.00)", "", "\u22121,265.44"},
            {"04/02/2024", "\u65E5\u672C\u8A9E \U0001F600 \u00E9\u0301", "0.75", "007",
             "123456789012345"},
            {"05/02/2024", "Ref 1.234 / 12.03.2024", "1234567890123456", "12,50", "-0.01"},
            {"06/02/2024", "two\nlines", "1.5", "+3.00", "3 000.00"},
        },
        2,
        {ColumnRole::date, ColumnRole::description, ColumnRole::debit, ColumnRole::credit,
         ColumnRole::balance}));
    // The same checks with dots for thousands and commas for decimals. "1.234" stands in a
    // reference column, where it must not turn into a number.
    tables.push_back(table(
        {
            {"Datum", "Betrag", "Saldo", "Referenz"},
            {"01.02.2024", "1.234,56", "10.000,00", "1.234"},
            {"02.02.2024", "-12,50", "9.987,50", "A/B/7"},
            {"03.02.2024", "(0,99)", "1.234.567,89", std::nullopt},
        },
        1, {ColumnRole::date, ColumnRole::amount, ColumnRole::balance, ColumnRole::reference}));
    Rows wide(3);
    // Thirty columns run past Z to AD, so two-letter column names are covered too. Even indexes
    // have no text in the last row, which leaves a gap between each pair of filled cells.
    for (int c = 0; c < 30; ++c) {
        wide[0].push_back("Column " + std::to_string(c + 1));
        wide[1].push_back(std::to_string(c * 1000 + 7));
        wide[2].push_back(c % 2 == 0 ? std::optional<std::string>() : "x" + std::to_string(c));
    }
    tables.push_back(table(wide, 1));

    // The names follow the order of the tables, one for each of the three.
    const auto workbook = vx::XLSXExporter{true}.xlsxData(
        tables, std::vector<std::string>{"Current account", "Girokonto", "Wide"});
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(workbook.data()),
               static_cast<std::streamsize>(workbook.size()));
    // The outer array has one element per table in workbook order, so a sheet and its expected
    // cells are matched by position.
    vx::Json expected = vx::Json::array();
    for (const auto& t : tables)
        expected.push_back(expectedCells(t));
    std::ofstream(argv[2]) << vx::json::dump(expected, 1);
    return 0;
}
