// A statement over three pages, built in code, taken through the stages that
// join its pieces: the continuation regrid, role inheritance and orphan lines.

#include <gtest/gtest.h>

#include "columns/ContinuationRegrid.h"
#include "columns/OrphanLines.h"
#include "columns/RoleInheritance.h"
#include "columns/StatementSketch.h"

namespace vx {
namespace {

using namespace vx::testing;

// Page 3: columns line up with page 1, roles guessed from content alone.
ExtractedTable thirdPage(double top, const std::vector<std::vector<std::string>>& rows) {
    // Page index 2 is the third page. Both money columns are guessed as plain amounts, so only
    // inheritance can tell debit from credit here.
    auto table = gridTable(2, top, kStatementXs, rows);
    table.columnRoles = guesses({ColumnRole::date, ColumnRole::description, ColumnRole::amount,
                                 ColumnRole::amount, ColumnRole::balance},
                                "content", 0.5);
    return table;
}

// Copies the fragments in table, row and cell order. The page lists built from it hold what the
// tables already own, so the orphan step has to tell those fragments from the loose ones.
std::vector<TextFragment> fragmentsOf(const std::vector<ExtractedTable>& tables) {
    std::vector<TextFragment> out;
    for (const auto& table : tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row)
                out.insert(out.end(), cell.fragments.begin(), cell.fragments.end());
    return out;
}

TEST(StatementContinuation, ContinuationsTakeTheFirstPagesColumnsRolesAndOrphanLines) {
    const auto first = firstStatementPage();
    const auto second = secondPage();
    const auto thirdTop = thirdPage(0.30, {{"08/04/2024", "Gym", "25.00", "", "1,032.50"},
                                           {"10/04/2024", "Lunch", "9.50", "", "1,023.00"},
                                           {"11/04/2024", "Bonus", "", "100.00", "1,123.00"}});
    const auto thirdBottom = thirdPage(0.70, {{"20/04/2024", "Savings", "", "5.00", "205.00"},
                                              {"22/04/2024", "Interest", "", "1.00", "206.00"},
                                              {"25/04/2024", "Transfer", "6.00", "", "200.00"}});
    // The tables stand in page order with the headed one first, since the later ones take their
    // columns and roles from it.
    std::vector<ExtractedTable> tables{first, second, thirdTop, thirdBottom};

    // Only the second page is re-cut. The check is an ASSERT because the rest of the test builds
    // on the regridded table.
    ASSERT_EQ(ContinuationRegrid::regridContinuationTables(tables, std::nullopt), 1);
    EXPECT_EQ(tables[0], first);
    const auto& regridded = tables[1];
    // Identity and pages survive, so the table is re-cut in its own place and references to its id
    // stay valid.
    EXPECT_EQ(regridded.id, second.id);
    EXPECT_EQ(regridded.pages, second.pages);
    EXPECT_EQ(regridded.headerRowCount, 0);
    EXPECT_EQ(texts(regridded), (std::vector<std::vector<std::string>>{
                                    {"05/04/2024", "Books", "20.00", "", "1,067.50"},
                                    {"06/04/2024", "Refund", "", "30.00", "1,097.50"},
                                    {"07/04/2024", "Fuel", "40.00", "", "1,057.50"}}));
    // The regrid already hands over the roles at 0.8. That is why the inheritance step below
    // counts 10, five columns for each of the two page-3 tables, and not 15.
    EXPECT_EQ(regridded.columnRoles, guesses(kStatementRoles, "inherited", 0.8));
    EXPECT_EQ(tables[2], thirdTop) << "as wide as the reference, with money roles: not re-cut";

    // Both page-3 tables inherit all five header roles from page 1.
    ASSERT_EQ(RoleInheritance::inheritColumnRoles(tables, std::nullopt), 10);
    EXPECT_EQ(tables[1].columnRoles, guesses(kStatementRoles, "inherited", 0.8));
    EXPECT_EQ(tables[2].columnRoles, guesses(kStatementRoles, "inherited", 0.8));
    EXPECT_EQ(tables[3].columnRoles, guesses(kStatementRoles, "inherited", 0.8));

    // Page 3 also holds two transaction lines outside both tables, a total line,
    // and a footer that carries a role.
    std::vector<std::vector<ExtractedTable>> pageTables{
        {tables[0]}, {tables[1]}, {tables[2], tables[3]}};
    // One list per page, at the same index as in pageTables; the two must stay in step.
    std::vector<std::vector<TextFragment>> pageFragments(3);
    for (std::size_t p = 0; p < 3; ++p)
        pageFragments[p] = fragmentsOf(pageTables[p]);
    auto& page3 = pageFragments[2];
    // The line at y 0.31 belongs just under the first row of the table that starts at 0.30. Its
    // amount at x 0.50 falls in the debit column; the Cashback line below has its amount at 0.62
    // and lands in credit.
    for (const auto& [text, x] :
         CellSketch{{"09/04/2024", 0.05}, {"Cinema", 0.15}, {"15.00", 0.50}, {"1,008.00", 0.76}})
        page3.push_back(piece(text, x, 0.31, 2));
    for (const auto& [text, x] :
         CellSketch{{"21/04/2024", 0.05}, {"Cashback", 0.15}, {"2.00", 0.62}, {"207.00", 0.76}})
        page3.push_back(piece(text, x, 0.71, 2));
    // This line has a date, a word and two amounts at the same x positions as a transaction, and
    // it stands between the two tables. The expected count of 2 leaves it out.
    for (const auto& [text, x] :
         CellSketch{{"30/04/2024", 0.05}, {"TOTAL", 0.15}, {"55.00", 0.50}, {"1,123.00", 0.76}})
        page3.push_back(piece(text, x, 0.50, 2));
    // The text is a plain date at the x of the date column, so the role is what marks it as page
    // furniture.
    auto footer = piece("12/04/2024", 0.05, 0.95, 2);
    footer.role = TextRole::pageFooter;
    page3.push_back(footer);

    // The two lines go into different tables, and each is inserted between the first and second
    // row, not appended, which keeps the rows in printed order.
    ASSERT_EQ(OrphanLines::attachOrphanLines(pageTables, pageFragments, std::nullopt, {}), 2);
    EXPECT_EQ(texts(pageTables[2][0]), (std::vector<std::vector<std::string>>{
                                           {"08/04/2024", "Gym", "25.00", "", "1,032.50"},
                                           {"09/04/2024", "Cinema", "15.00", "", "1,008.00"},
                                           {"10/04/2024", "Lunch", "9.50", "", "1,023.00"},
                                           {"11/04/2024", "Bonus", "", "100.00", "1,123.00"}}));
    EXPECT_EQ(texts(pageTables[2][1]), (std::vector<std::vector<std::string>>{
                                           {"20/04/2024", "Savings", "", "5.00", "205.00"},
                                           {"21/04/2024", "Cashback", "", "2.00", "207.00"},
                                           {"22/04/2024", "Interest", "", "1.00", "206.00"},
                                           {"25/04/2024", "Transfer", "6.00", "", "200.00"}}));
    // pageTables holds copies, so tables still shows the state before the orphan lines were
    // attached and can serve as the reference for the untouched pages.
    EXPECT_EQ(pageTables[0][0], tables[0]);
    EXPECT_EQ(pageTables[1][0], tables[1]);
}

} // namespace
} // namespace vx
