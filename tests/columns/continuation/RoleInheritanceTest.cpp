// Role inheritance: the column mapping by overlap and the conditions under
// which header roles pass to a header-less table.

#include <gtest/gtest.h>

#include "columns/RoleInheritance.h"
#include "columns/StatementSketch.h"
#include "core/RuleSwitch.h"

namespace vx::RoleInheritance {
namespace {

using namespace vx::testing;

// One row whose cells hold one fragment spanning each given x range.
ExtractedTable spans(const std::vector<std::pair<double, double>>& ranges) {
    // The rectangle takes a width, not a right edge, hence hi - lo. Each range becomes its own
    // cell in the order given, so its place in the list is its column index.
    std::vector<Cell> row;
    for (const auto& [lo, hi] : ranges)
        row.push_back(cellFromFragments(
            {TextFragment{"w", Provenance(0, {lo, 0.1, hi - lo, 0.01}, TextSource::textLayer, 1),
                          std::nullopt, std::nullopt, std::nullopt}}));
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, {row}, 0, false, std::nullopt);
}

TEST(ColumnMapByOverlap, HalfTheNarrowerWidthMapsUnlessTwoColumnsReachIt) {
    // The first reference column shares 0.375 to 0.5 with the target, 0.125 of its 0.25 width.
    // That is exactly half, so the limit itself counts as a match. These fractions are exact in
    // binary, so rounding cannot tip the case.
    const auto target = spans({{0.25, 0.5}});
    EXPECT_EQ(mapColumns(target, spans({{0.375, 0.75}})), (std::vector<std::optional<int>>{0}));
    // Both reference columns cover 0.125 of the target, half its width. The tie gives no mapping,
    // not the first or the wider column.
    EXPECT_EQ(mapColumns(target, spans({{0.125, 0.375}, {0.375, 0.75}})),
              (std::vector<std::optional<int>>{std::nullopt}));
    // The first range ends where the target begins, an overlap of 0. The second shares 0.4 to 0.5,
    // and 0.1 / 0.25 = 0.4 is under one half.
    EXPECT_EQ(mapColumns(target, spans({{0.0, 0.25}, {0.4, 0.75}})),
              (std::vector<std::optional<int>>{std::nullopt}))
        << "a touching column and a 0.4 overlap both fall short";
    // The reference's header rows are left out when it has body rows.
    auto reference = spans({{0.25, 0.5}});
    // The header lies at 0.25 to 0.5 and the body at 0.6 to 0.7, so the two lookups below tell
    // which row supplied the column's extent.
    reference.rows.push_back(spans({{0.6, 0.7}}).rows.front());
    reference.headerRowCount = 1;
    EXPECT_EQ(columnMapByOverlap(spans({{0.6, 0.7}}), reference),
              (std::vector<std::optional<int>>{0}));
    EXPECT_EQ(columnMapByOverlap(target, reference),
              (std::vector<std::optional<int>>{std::nullopt}));
}

// A header-less table on page 2 lined up with the first page's columns.
ExtractedTable continuation(const std::vector<ColumnRoleGuess>& roles) {
    // Pages count from 0, so 1 is the second page. Debit and credit are filled by turns, which
    // gives each of the five columns text in at least one row to be mapped by.
    auto table = gridTable(1, 0.1, kStatementXs,
                           {{"05/04/2024", "Books", "20.00", "", "1,067.50"},
                            {"06/04/2024", "Refund", "", "30.00", "1,097.50"}});
    table.columnRoles = roles;
    return table;
}

TEST(RoleInheritance, OnlyContentGuessesTakeOnlyHeaderRoles) {
    // Column 1 of the reference stops being a header role, so the continuation keeps its own guess
    // there. Column 2 is kept for another reason: its guess comes from "laya", not from content.
    // Columns 0, 3 and 4 remain, hence the count of 3.
    auto reference = firstStatementPage();
    (*reference.columnRoles)[1].source = "content";
    const std::vector<ColumnRoleGuess> own{{ColumnRole::date, 0.7, "content"},
                                           {ColumnRole::other, 0.4, "content"},
                                           {ColumnRole::amount, 0.95, "laya"},
                                           {ColumnRole::amount, 0.5, "content"},
                                           {ColumnRole::balance, 0.5, "content"}};
    std::vector<ExtractedTable> tables{reference, continuation(own)};
    EXPECT_EQ(inheritColumnRoles(tables, std::nullopt), 3);
    // Inheriting replaces the whole guess: the date keeps its role, but its confidence goes from
    // 0.7 to 0.8 and its source changes.
    EXPECT_EQ(tables[1].columnRoles,
              (std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.8, "inherited"},
                                            {ColumnRole::other, 0.4, "content"},
                                            {ColumnRole::amount, 0.95, "laya"},
                                            {ColumnRole::credit, 0.8, "inherited"},
                                            {ColumnRole::balance, 0.8, "inherited"}}));
}

TEST(RoleInheritance, TargetsWithAHeaderOrMismatchedGuessesStayAsTheyAre) {
    EXPECT_EQ(
        [] {
            std::vector<ExtractedTable> none;
            return inheritColumnRoles(none, std::nullopt);
        }(),
        0);
    const auto content = guesses({ColumnRole::date, ColumnRole::description, ColumnRole::amount,
                                  ColumnRole::amount, ColumnRole::balance},
                                 "content", 0.5);
    auto headed = continuation(content);
    headed.headerRowCount = 1;
    auto shortGuesses = continuation(content);
    // Four guesses are left for five columns, so guesses and cells no longer pair up by index.
    shortGuesses.columnRoles->pop_back();
    std::vector<ExtractedTable> tables{firstStatementPage(), headed, shortGuesses};
    // The roles are written into the vector passed in, so the copy has to be taken before the
    // call. Comparing whole tables also catches changes outside the roles.
    const auto before = tables;
    EXPECT_EQ(inheritColumnRoles(tables, std::nullopt), 0);
    EXPECT_EQ(tables, before);
}

TEST(RoleInheritance, ADateRoleIsNotWrittenOntoAmounts) {
    // Amounts printed where the first page had its dates.
    auto table = gridTable(
        1, 0.1, kStatementXs,
        {{"20.00", "Books", "", "", "1,067.50"}, {"30.00", "Refund", "", "", "1,097.50"}});
    table.columnRoles = guesses({ColumnRole::amount, ColumnRole::description, ColumnRole::other,
                                 ColumnRole::other, ColumnRole::balance},
                                "content", 0.5);
    std::vector<ExtractedTable> tables{firstStatementPage(), table};
    // Two columns take a role, and the first is not one of them: it lines up with the dates of
    // page 1 but holds 20.00 and 30.00.
    EXPECT_EQ(inheritColumnRoles(tables, std::nullopt), 2);
    EXPECT_EQ(tables[1].columnRoles->at(0), (ColumnRoleGuess{ColumnRole::amount, 0.5, "content"}));
}

TEST(RoleInheritance, TheFallbackAloneMustMapADateColumn) {
    auto fallback = firstStatementPage();
    fallback.rows.resize(1); // a heading line: header row only
    auto undated =
        continuation(guesses({ColumnRole::other, ColumnRole::description, ColumnRole::amount,
                              ColumnRole::amount, ColumnRole::balance},
                             "content", 0.5));
    // The date column is guessed as "other" in both runs; only its cells differ. Without them
    // nothing is inherited, with them all five roles are, so the cells decide and not the guess.
    for (auto& row : undated.rows)
        row[0] = emptyCell();
    std::vector<ExtractedTable> tables{undated};
    EXPECT_EQ(inheritColumnRoles(tables, fallback), 0);
    std::vector<ExtractedTable> dated{continuation(*undated.columnRoles)};
    EXPECT_EQ(inheritColumnRoles(dated, fallback), 5);
}

// Inheriting would leave the table without a debit, credit or amount column.
std::vector<ExtractedTable> amountLosingCase() {
    // Column 2 is at stake: the reference calls it balance, and for the continuation it is the
    // only amount column.
    auto reference = firstStatementPage();
    reference.columnRoles = guesses({ColumnRole::date, ColumnRole::description, ColumnRole::balance,
                                     ColumnRole::other, ColumnRole::other},
                                    "header");
    return {reference,
            continuation(guesses({ColumnRole::date, ColumnRole::description, ColumnRole::amount,
                                  ColumnRole::other, ColumnRole::other},
                                 "content", 0.5))};
}

TEST(RoleInheritance, AmountRolesArePreservedWhileTheRuleIsOn) {
    const auto before = amountLosingCase();
    auto tables = before;
    // The refusal covers the whole table: date and description would lose nothing, yet they are
    // not inherited either.
    EXPECT_EQ(inheritColumnRoles(tables, std::nullopt), 0);
    EXPECT_EQ(tables, before);
    tables = before;
    const int count = RuleSwitch::withRulesOff(
        {Rule::preserveAmountRoles}, [&] { return inheritColumnRoles(tables, std::nullopt); });
    // The count is of columns written, not of roles that differ: four columns keep the role they
    // had and are still counted with column 2.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(tables[1].columnRoles->at(2).role, ColumnRole::balance);
}

} // namespace
} // namespace vx::RoleInheritance
