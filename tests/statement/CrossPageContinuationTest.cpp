/*
 * Checks when a table on one page counts as the continuation of the table before it, and what
 * joining the two yields. continuationVerdict weighs a previous table, a next table and a flag,
 * and answers continuation, newTable or undecided; a continuation carries dropRepeatedHeader,
 * which the caller hands on to mergeContinuation. The three-page test runs that loop as a caller
 * would, feeding the merged table back in as the previous one. The last test shows why section
 * signs have to be applied before the verdict is asked: they turn a continuation into a new table.
 */
#include "statement/CrossPageContinuation.h"

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "TableFixtures.h"
#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "statement/SectionSigns.h"

namespace vx {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in vx beside the
// type; inside the unnamed namespace below it would not be found. The flag prints as 1 or 0.
void PrintTo(const ContinuationVerdict& verdict, std::ostream* out) {
    if (const auto* continuation = std::get_if<ContinuationVerdict::Continuation>(&verdict.value))
        *out << "continuation(dropRepeatedHeader: " << continuation->dropRepeatedHeader << ")";
    else if (std::holds_alternative<ContinuationVerdict::NewTable>(verdict.value))
        *out << "newTable";
    else
        *out << "undecided";
}

namespace {

using CrossPageRules::continuationVerdict;
using CrossPageRules::mergeContinuation;
using testing::tableOfTexts;

const std::vector<std::string> kHeader{"Date", "Details", "Amount", "Balance"};

// Pages built here share one bounding box, so verdicts in these tests differ by page number,
// cells, roles and header count. The default of one header row means that a lone row passed in is
// a header, not data.
ExtractedTable statementPage(int page, std::vector<std::vector<std::string>> rows,
                             int headerRowCount = 1) {
    return tableOfTexts(rows, headerRowCount, {page}, BoundingBox{0.05, 0.1, 0.9, 0.8});
}

TEST(ContinuationVerdict, TablesOnFollowingPagesWithTheSameColumnsContinue) {
    const auto first = statementPage(0, {kHeader, {"01/03", "Rent", "-900.00", "1,100.00"}});
    const auto repeated = statementPage(1, {kHeader, {"02/03", "Salary", "2,000.00", "3,100.00"}});
    const auto plain = statementPage(1, {{"02/03", "Salary", "2,000.00", "3,100.00"}}, 0);

    EXPECT_EQ(continuationVerdict(first, repeated, true), ContinuationVerdict::continuation(true));
    EXPECT_EQ(continuationVerdict(first, plain, true), ContinuationVerdict::continuation(false));
    // The pair that has just continued is left undecided once the third argument is false: equal
    // columns on the next page are not enough without it.
    EXPECT_EQ(continuationVerdict(first, repeated, false), ContinuationVerdict::undecided());

    // A previous table without header rows offers nothing for the next header to repeat, so the
    // join stands but the next page's first row is kept.
    auto headerless = first;
    headerless.headerRowCount = 0;
    EXPECT_EQ(continuationVerdict(headerless, repeated, true),
              ContinuationVerdict::continuation(false));
}

// A page that prints no money where the statement's table prints it (a
// payment slip of sort codes and account numbers in as many columns) is a
// table of its own.
TEST(ContinuationVerdict, APageWithoutMoneyInTheMoneyColumnsIsATableOfItsOwn) {
    auto first = statementPage(0, {kHeader, {"01/03", "Rent", "-900.00", "1,100.00"}});
    // The money columns are known by role: amount at index 2 and balance at index 3. The slip
    // below is judged by what it prints there.
    first.columnRoles = testing::rolesOf(
        {ColumnRole::date, ColumnRole::description, ColumnRole::amount, ColumnRole::balance});
    // Four columns on the following page would be enough for a join. What speaks against it are
    // the cells at indexes 2 and 3: a label, an account number and another plain run of digits,
    // none of them an amount.
    const auto slip = statementPage(1,
                                    {{"Sort code", "40-12-76", "Account number", "94582870"},
                                     {"15/04/2026", "40-12-76", "94582870", "9458287"}},
                                    0);
    EXPECT_EQ(continuationVerdict(first, slip, true), ContinuationVerdict::newTable());
    // One amount in one money column is enough. The blank amount cell does not count against the
    // page, since 1,100.00 stands under the balance.
    const auto carried = statementPage(1, {{"", "Balance carried forward", "", "1,100.00"}}, 0);
    EXPECT_EQ(continuationVerdict(first, carried, true), ContinuationVerdict::continuation(false));
    // With the rule off the same slip is joined, which shows that the newTable above comes from
    // this rule and not from the shape of the tables.
    RuleSwitch::withRulesOff({Rule::continuationNeedsMoney}, [&] {
        EXPECT_EQ(continuationVerdict(first, slip, true), ContinuationVerdict::continuation(false));
    });
}

TEST(ContinuationVerdict, PagesThatDoNotFollowOrSectionTablesAreTablesOfTheirOwn) {
    const auto first = statementPage(0, {kHeader});
    // The next table has to start exactly one page on: from page 0 both a jump to page 2 and a
    // second table on page 0 itself are new tables, although the headers are equal.
    EXPECT_EQ(continuationVerdict(first, statementPage(2, {kHeader}), true),
              ContinuationVerdict::newTable());
    EXPECT_EQ(continuationVerdict(first, statementPage(0, {kHeader}), true),
              ContinuationVerdict::newTable());
    // A table without pages has no last or first page to compare, so the answer is newTable on
    // whichever side it stands.
    auto pageless = statementPage(1, {kHeader});
    pageless.pages.clear();
    EXPECT_EQ(continuationVerdict(first, pageless, true), ContinuationVerdict::newTable());
    EXPECT_EQ(continuationVerdict(pageless, first, true), ContinuationVerdict::newTable());

    auto section = statementPage(1, {kHeader});
    // The column count and header texts still match those of the first table. The difference is
    // the credit role whose source is "section-heading": a table signed by its own heading is kept
    // apart.
    section.columnRoles = std::vector<ColumnRoleGuess>{
        {ColumnRole::date, 0.9, "header"},
        {ColumnRole::description, 0.9, "header"},
        {ColumnRole::credit, 0.95, "section-heading"},
        {ColumnRole::balance, 0.9, "header"},
    };
    EXPECT_EQ(continuationVerdict(first, section, true), ContinuationVerdict::newTable());
    // The same holds with the signed table in front, so the check has to look at both sides.
    auto sectionFirst = section;
    sectionFirst.pages = {0};
    EXPECT_EQ(continuationVerdict(sectionFirst, statementPage(1, {kHeader}), true),
              ContinuationVerdict::newTable());

    // The previous table's last page counts: a table spanning pages 0 and 1 goes on on page 2.
    auto spanning = first;
    spanning.pages = {0, 1};
    EXPECT_EQ(continuationVerdict(spanning, statementPage(2, {kHeader}), true),
              ContinuationVerdict::continuation(true));
    // The largest int has no next page. Adding one to it would overflow, and a wrapped sum would
    // equal the smallest int used as the next page here, so the pages must be compared without
    // that addition.
    auto last = first;
    last.pages = {2147483647};
    EXPECT_EQ(continuationVerdict(last, statementPage(-2147483647 - 1, {kHeader}), true),
              ContinuationVerdict::newTable());
}

// The pages follow each other, but five columns against six gives undecided rather than newTable:
// the question stays open instead of being answered with no.
TEST(ContinuationVerdict, ADifferentColumnCountLeavesItUndecided) {
    const auto five = statementPage(0, {{"Date", "Details", "Out", "In", "Balance"}});
    const auto six = statementPage(1, {{"Date", "Details", "Ref", "Out", "In", "Balance"}});
    EXPECT_EQ(continuationVerdict(five, six, true), ContinuationVerdict::undecided());
}

TEST(ContinuationVerdict, AHeaderIsRepeatedOnlyWhenEveryCellReadsTheSame) {
    // Header cells are compared as they stand. The trailing space in "Details " or one blank cell
    // is enough to make the row no repeat; the tables still continue, and the row then stays among
    // the data.
    const auto first = statementPage(0, {kHeader});
    EXPECT_EQ(continuationVerdict(
                  first, statementPage(1, {{"Date", "Details ", "Amount", "Balance"}}), true),
              ContinuationVerdict::continuation(false));
    EXPECT_EQ(
        continuationVerdict(first, statementPage(1, {{"Date", "Details", "", "Balance"}}), true),
        ContinuationVerdict::continuation(false));

    // Edge shapes: tables without rows.
    const auto empty = statementPage(1, {});
    auto emptyFirst = statementPage(0, {});
    // Four columns against none is a difference in column count, hence undecided. Two tables
    // without columns agree in count and have no header cell that differs, so they count as a
    // continuation with a repeated header.
    EXPECT_EQ(continuationVerdict(first, empty, true), ContinuationVerdict::undecided());
    EXPECT_EQ(continuationVerdict(emptyFirst, empty, true),
              ContinuationVerdict::continuation(true));
    EXPECT_EQ(continuationVerdict(emptyFirst, statementPage(1, {{}}), true),
              ContinuationVerdict::continuation(true));
}

TEST(MergeContinuation, AppendsTheRowsAndLeavesTheRepeatedHeaderOut) {
    auto first = statementPage(0, {kHeader, {"01/03", "Rent", "-900.00", "1,100.00"}});
    // Roles and geometry are set here so that their absence from the merged table below means
    // something.
    first.columnRoles = std::vector<ColumnRoleGuess>(4, {ColumnRole::other, 0.5, "header"});
    first.geometry = GridGeometry{};
    auto next = statementPage(1, {kHeader, {"02/03", "Salary", "2,000.00", "3,100.00"}});
    // The flag and the different box are set on the later table alone: the flag has to carry over
    // to the result, while the box has to stay that of the first table.
    next.needsReview = true;
    next.bbox = BoundingBox{0.05, 0.05, 0.9, 0.5};

    const auto merged = mergeContinuation(first, next, true);
    EXPECT_EQ(merged.id, first.id);
    EXPECT_EQ(merged.pages, (std::vector<int>{0, 1}));
    EXPECT_EQ(merged.bbox, first.bbox);
    EXPECT_EQ(merged.headerRowCount, 1);
    EXPECT_TRUE(merged.needsReview);
    EXPECT_EQ(merged.textGrid(),
              (std::vector<std::vector<std::string>>{kHeader,
                                                     {"01/03", "Rent", "-900.00", "1,100.00"},
                                                     {"02/03", "Salary", "2,000.00", "3,100.00"}}));
    EXPECT_FALSE(merged.columnRoles);
    EXPECT_FALSE(merged.geometry);
    EXPECT_FALSE(merged.spans);
    EXPECT_FALSE(merged.headerConfidence);
    EXPECT_FALSE(merged.rulesOff);

    // Without dropping, the second header stays as a row: two rows and two rows make four.
    EXPECT_EQ(mergeContinuation(first, next, false).rowCount(), 4);
}

TEST(MergeContinuation, DropsAtLeastOneRowAndPadsShortRows) {
    // The previous table has no header rows, yet asking for the drop still takes one row off the
    // next table. The row "x" goes and the three-cell row is padded to four, giving 1 + 1 = 2
    // rows.
    auto headerless = statementPage(3, {{"01/03", "Rent", "-900.00", "1,100.00"}}, 0);
    const auto next = statementPage(3, {{"x"}, {"02/03", "Salary", "2,000.00"}});
    const auto merged = mergeContinuation(headerless, next, true);
    // Page lists are put one after the other without removing duplicates, so page 3 appears twice.
    EXPECT_EQ(merged.pages, (std::vector<int>{3, 3}));
    ASSERT_EQ(merged.rowCount(), 2);
    EXPECT_EQ(merged.rows[1].size(), 4u);
    EXPECT_EQ(merged.rows[1][3], emptyCell());

    // Two header rows would be dropped from a table that has one row. The drop has to stop at the
    // end of the rows, which leaves the first table's two.
    auto twoHeaderRows = statementPage(0, {{"Statement"}, kHeader}, 2);
    EXPECT_EQ(mergeContinuation(twoHeaderRows, statementPage(1, {{"Statement"}}), true).rowCount(),
              2); // fewer rows than the header: nothing left to take
}

TEST(CrossPageContinuation, AThreePageStatementBecomesOneTable) {
    const std::vector<ExtractedTable> pages{
        statementPage(0, {kHeader,
                          {"01/03", "Opening", "", "1,000.00"},
                          {"02/03", "Rent", "-900.00", "100.00"}}),
        statementPage(1, {kHeader, {"05/03", "Salary", "2,000.00", "2,100.00"}}),
        statementPage(2, {{"09/03", "Coffee", "-3.50", "2,096.50"}}, 0),
    };
    ExtractedTable joined = pages[0];
    for (std::size_t index = 1; index < pages.size(); ++index) {
        // The joined table must be the one compared, because its last page moves on with each
        // merge; measured against page 0 alone, page 2 would not follow.
        const auto verdict = continuationVerdict(joined, pages[index], true);
        const auto* continuation = std::get_if<ContinuationVerdict::Continuation>(&verdict.value);
        // The assertion leaves the test on a null pointer, before the next line reads through it.
        ASSERT_NE(continuation, nullptr) << index;
        joined = mergeContinuation(joined, pages[index], continuation->dropRepeatedHeader);
    }
    EXPECT_EQ(joined.pages, (std::vector<int>{0, 1, 2}));
    // Three rows from page 0, one from page 1 after its header is dropped and one from page 2 make
    // five, so Salary is row 3 and Coffee row 4.
    EXPECT_EQ(joined.rowCount(), 5);
    EXPECT_EQ(joined.textGrid()[3][1], "Salary");
    EXPECT_EQ(joined.textGrid()[4][1], "Coffee");
}

TEST(CrossPageContinuation, ASectionSignedByItsHeadingIsNotJoinedToThePageBefore) {
    // Both tables start with a plain amount column, so nothing but the heading applied later can
    // tell them apart.
    const auto withRoles = [](ExtractedTable table) {
        table.columnRoles =
            testing::rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
        return table;
    };
    const auto purchases =
        withRoles(tableOfTexts({{"Date", "Description", "Amount"}, {"03/01", "Grocer", "25.00"}}, 1,
                               {0}, BoundingBox{0.1, 0.6, 0.8, 0.3}));
    std::vector<ExtractedTable> nextPage{withRoles(
        tableOfTexts({{"Date", "Description", "Amount"}, {"05/01", "Payment, thank you", "500.00"}},
                     1, {1}, BoundingBox{0.1, 0.12, 0.8, 0.2}))};
    // The heading lies at y = 0.09 on page 1, just above the table that starts at y = 0.12.
    const auto heading = testing::FragmentBuilder(1).at(0.1, 0.09, "Payments and Credits");

    EXPECT_EQ(continuationVerdict(purchases, nextPage[0], true),
              ContinuationVerdict::continuation(true));
    // The tables are changed in place: the amount column becomes credit. The same pair that
    // continued two lines earlier is then refused.
    SectionTableSigns::applySectionSigns(nextPage, heading.fragments());
    ASSERT_EQ(nextPage[0].columnRoles->at(2).role, ColumnRole::credit);
    EXPECT_EQ(continuationVerdict(purchases, nextPage[0], true), ContinuationVerdict::newTable());
}

} // namespace
} // namespace vx
