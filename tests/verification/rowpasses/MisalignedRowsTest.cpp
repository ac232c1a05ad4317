/*
 * Checks which transactions the verifier reports because their date or description is printed away
 * from the line of their amount. Each case changes a page of four aligned transactions, by moving
 * or emptying cells and sometimes editing the transactions to match, and lists the indices
 * expected back. The amount's line is the point of reference: a transaction whose amount isn't
 * printed on its row is not judged at all. The last tests cover transactions without a usable row
 * and several tables read together.
 */
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "StatementSheet.h"
#include "core/RuleSwitch.h"
#include "verification/VerifierRowPasses.h"

namespace vx {
namespace {

using testing::StatementSheet;

using Page = testing::PrintedStatement;

struct AlignmentCase {
    std::string_view name;
    std::function<void(Page&)> change;
    // Indices into the transactions, one less than the sheet row: {1} means the transaction
    // printed in row 2.
    std::vector<int> expected;
    // Lets a case repeat a page with a rule off to show what the rule does. The page tilted by
    // 0.06 gives no reports, but {1, 2, 3} once verifierSkew is off.
    RuleSet rulesOff = {};
};

Cell noCell() {
    return emptyCell();
}

// A salary line whose description wraps over three lines ending on the amount
// line, with the date printed beside the first of them.
void wrapSalaryDescription(Page& page) {
    // Description lines are 0.018 apart, so the first of three starts 0.036 above the line on
    // which the third must end.
    const double top = StatementSheet::lineY(3) - 0.036;
    page.sheet.setCell(
        3, 1, StatementSheet::wrappedCellAt(1, top, {"Monthly", "salary from", "employer"}));
    page.sheet.moveCell(3, 0, top);
    // Has to match the words printed on the sheet, or the description would count as not found and
    // hide what the case is about.
    page.transactions[2].description = "Monthly salary from employer";
}

const std::vector<AlignmentCase> kAlignmentCases{
    {"AlignedRows", [](Page&) {}, {}},
    {"DateOnTheLineAbove",
     [](Page& page) { page.sheet.moveCell(2, 0, StatementSheet::lineY(1)); },
     {1}},
    {"DescriptionOnTheNextTransactionsLine",
     [](Page& page) { page.sheet.moveCell(2, 1, StatementSheet::lineY(3)); },
     {1}},
    {"AnotherDateOnTheAmountLine",
     [](Page& page) {
         // A date does stand beside the amount, but it is another day than the transaction's,
         // which is as wrong as a date printed elsewhere.
         page.sheet.setCell(2, 0,
                            StatementSheet::cellAt(0, StatementSheet::lineY(2), "09/01/2024"));
     },
     {1}},
    {"DatePrintedOncePerDay",
     [](Page& page) {
         // An empty date cell is accepted when the dated line above names the transaction's day,
         // as statements often print a date once per day.
         page.sheet.setCell(2, 0, noCell());
         page.transactions[1].date = "05/01/2024";
         page.transactions[1].printedDate = "05/01/2024";
     },
     {}},
    {"DatePrintedOnceOverSeveralLines",
     [](Page& page) {
         // Row 3 has to look past row 2, undated as well, to find its day in row 1.
         page.sheet.setCell(2, 0, noCell());
         page.sheet.setCell(3, 0, noCell());
         page.transactions[1].date = "05/01/2024";
         page.transactions[2].date = "05/01/2024";
     },
     {}},
    {"SecondUndatedLineBelowAnotherDay",
     [](Page& page) {
         // Transaction 1 now belongs to the day printed in row 1. Transaction 2 keeps its own
         // date, which the nearest dated line above doesn't name, so it alone is reported.
         page.sheet.setCell(2, 0, noCell());
         page.sheet.setCell(3, 0, noCell());
         page.transactions[1].date = "05/01/2024";
     },
     {2}},
    {"UndatedLineBelowAnotherDay", [](Page& page) { page.sheet.setCell(2, 0, noCell()); }, {1}},
    {"FirstLineUndated", [](Page& page) { page.sheet.setCell(1, 0, noCell()); }, {0}},
    {"UndatedLineAfterSameDateInTheList",
     [](Page& page) {
         // No dated line stands above either row. Transaction 1 is still accepted because the
         // transaction before it in the list has the same date; transaction 0 has nothing before
         // it.
         page.sheet.setCell(1, 0, noCell());
         page.sheet.setCell(2, 0, noCell());
         page.transactions[1].date = "05/01/2024";
     },
     {0}},
    {"AmountNotPrintedOnItsLineIsNeverFlagged",
     [](Page& page) {
         // Both moves get the transaction reported in cases above. Here -99.99 is not what row 2
         // prints, so there is no amount line to measure them against.
         page.sheet.moveCell(2, 0, StatementSheet::lineY(1));
         page.sheet.moveCell(2, 1, StatementSheet::lineY(3));
         page.transactions[1].amount = -99.99;
     },
     {}},
    {"BlankDateJudgedOnTheDescriptionAlone",
     [](Page& page) {
         // The moved date would be reported if the transaction had a date to compare. A blank one
         // counts as missing, and the description is still in place.
         page.sheet.moveCell(2, 0, StatementSheet::lineY(1));
         page.transactions[1].date = " ";
     },
     {}},
    {"DescriptionContinuesBelowTheAmountLine",
     [](Page& page) {
         // The words stand in a separate row without amounts, one description line below row 4,
         // and are accepted as the continuation of that row.
         page.sheet.setCell(4, 1, noCell());
         page.sheet.appendRow({"", "Rent transfer", "", ""}, StatementSheet::lineY(4) + 0.018);
     },
     {}},
    {"DescriptionOnlyOnTheNextTransactionsRow",
     [](Page& page) {
         // The words for transaction 1 exist on the page, but inside the cell of row 3, which has
         // an amount of its own, so they don't count as a continuation of row 2.
         page.sheet.setCell(2, 1, noCell());
         page.sheet.setCell(3, 1,
                            StatementSheet::wrappedCellAt(1, StatementSheet::lineY(3),
                                                          {"Salary payment", "Grocery store"}));
     },
     {1}},
    {"DescriptionNowhere", [](Page& page) { page.sheet.setCell(4, 1, noCell()); }, {3}},
    {"DescriptionOnlyAboveTheAmountLine",
     [](Page& page) {
         // Words below the amount may continue a row, as in an earlier case, but these stand with
         // the row above, so transaction 3 is reported.
         page.sheet.setCell(4, 1, noCell());
         page.sheet.setCell(3, 1,
                            StatementSheet::wrappedCellAt(1, StatementSheet::lineY(3),
                                                          {"Salary payment", "Rent transfer"}));
     },
     {3}},
    {"DescriptionWithoutLongWords",
     [](Page& page) {
         // The text is printed on the wrong line, yet nothing is reported: words this short are
         // too weak as evidence of where a description stands.
         page.sheet.setCell(2, 1, StatementSheet::cellAt(1, StatementSheet::lineY(3), "at 12"));
         page.transactions[1].description = "at 12";
     },
     {}},
    {"WrappedDescriptionCarriesItsDate", wrapSalaryDescription, {}},
    {"WrappedDescriptionWithoutWrappedAlignment",
     wrapSalaryDescription,
     {2},
     {Rule::wrappedRowAlignment}},
    // The day's second line, undated, whose description wraps below the
    // amounts onto a line naming the day again (a card payment's date): that
    // date is not printed on the amount line, so it is no other date there.
    {"UndatedLineWhoseWrappedDescriptionNamesItsDay",
     [](Page& page) {
         page.sheet.setCell(2, 0, noCell());
         page.sheet.setCell(2, 1,
                            StatementSheet::wrappedCellAt(1, StatementSheet::lineY(2),
                                                          {"Card payment on", "05-01-2024"}));
         page.transactions[1].date = "05/01/2024";
         page.transactions[1].printedDate = "05/01/2024";
         page.transactions[1].description = "Card payment on 05-01-2024";
     },
     {}},
    // The line after it, undated too, looks past that wrapped line for the
    // day's dated line.
    {"UndatedLineBelowAWrappedLineNamingTheDay",
     [](Page& page) {
         page.sheet.setCell(2, 0, noCell());
         page.sheet.setCell(3, 0, noCell());
         page.sheet.setCell(2, 1,
                            StatementSheet::wrappedCellAt(1, StatementSheet::lineY(2),
                                                          {"Card payment on", "05-01-2024"}));
         page.transactions[1].date = "05/01/2024";
         page.transactions[1].description = "Card payment on 05-01-2024";
         page.transactions[2].date = "05/01/2024";
     },
     {}},
    // A line that names its own day inside the description prints no other
    // date, and stands as the day's dated line for the undated line below.
    {"UndatedLinesBelowOneNamingTheDayOnItsAmountLine",
     [](Page& page) {
         // The description writes the day with hyphens and the transaction with slashes; both must
         // be understood as the same day for this line to pass.
         page.sheet.setCell(2, 0, noCell());
         page.sheet.setCell(3, 0, noCell());
         page.sheet.setCell(
             2, 1, StatementSheet::cellAt(1, StatementSheet::lineY(2), "Card payment 05-01-2024"));
         page.transactions[1].date = "05/01/2024";
         page.transactions[1].description = "Card payment 05-01-2024";
         page.transactions[2].date = "05/01/2024";
     },
     {}},
    // Amounts printed with the last line of a description, the date with its
    // first: the undated line below still finds that date as its day's.
    {"UndatedLineBelowADayWhoseAmountsStandLow",
     [](Page& page) {
         // One description line higher, so that the date stands beside "Grocery" and the amounts
         // beside "store".
         const double first = StatementSheet::lineY(2) - 0.018;
         page.sheet.moveCell(2, 0, first);
         page.sheet.setCell(2, 1, StatementSheet::wrappedCellAt(1, first, {"Grocery", "store"}));
         page.sheet.setCell(3, 0, noCell());
         page.transactions[2].date = "06/01/2024";
     },
     {}},
    {"UndatedLineNamingAnotherDayOnItsAmountLine",
     [](Page& page) {
         page.sheet.setCell(2, 0, noCell());
         // Like the case with 05-01-2024 on the amount line, except that the day named here
         // differs from the transaction's. That difference alone causes the report.
         page.sheet.setCell(
             2, 1, StatementSheet::cellAt(1, StatementSheet::lineY(2), "Card payment 09-01-2024"));
         page.transactions[1].date = "05/01/2024";
         page.transactions[1].printedDate = "05/01/2024";
         page.transactions[1].description = "Card payment 09-01-2024";
     },
     {1}},
    {"TiltedScan", [](Page& page) { page.sheet.tilt(0.06); }, {}},
    {"TiltedScanNotStraightened",
     [](Page& page) { page.sheet.tilt(0.06); },
     {1, 2, 3},
     {Rule::verifierSkew}},
};

class MisalignedRows : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(MisalignedRows, AreTheTransactionsPrintedAwayFromTheirAmounts) {
    Page page;
    GetParam().change(page);
    // The rules are off while the callback runs, so the search has to happen inside it; its result
    // is handed back through the switch.
    const auto flagged = RuleSwitch::withRulesOff(GetParam().rulesOff, [&] {
        return StatementVerifier::findMisalignedRows(page.transactions, {page.sheet.table()}, false,
                                                     std::nullopt);
    });
    EXPECT_EQ(flagged, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(RowPasses, MisalignedRows, ::testing::ValuesIn(kAlignmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MisalignedRows, TransactionsOutsideTheTablesAreLeftOut) {
    Page page;
    // This move alone gets transaction 1 reported, as a case above shows, so the empty result
    // below comes from the broken links to the table.
    page.sheet.moveCell(2, 0, StatementSheet::lineY(1));
    // Far beyond the last row of the sheet. Such a row number must be skipped, not used to read a
    // cell.
    page.transactions[0].row = 40;
    page.transactions[1].table = Uuid::random();
    EXPECT_TRUE(StatementVerifier::findMisalignedRows(page.transactions, {page.sheet.table()},
                                                      false, std::nullopt)
                    .empty());
    EXPECT_TRUE(
        StatementVerifier::findMisalignedRows(page.transactions, {}, false, std::nullopt).empty());
}

// Tables are worked through at once: every table's rows are still flagged as
// when it is read alone, in the order of the transactions.
TEST(MisalignedRows, EachTableOfSeveralIsFlaggedAsAlone) {
    std::vector<Page> pages(3);
    pages[0].sheet.moveCell(2, 0, StatementSheet::lineY(1));
    pages[2].sheet.moveCell(2, 1, StatementSheet::lineY(3));
    // Empties the date of the last row, which adds transaction 3 to the report for this page
    // beside transaction 1.
    pages[2].sheet.setCell(4, 0, noCell());
    std::vector<StatementTransaction> transactions;
    std::vector<ExtractedTable> tables;
    std::vector<int> expected;
    for (const Page& page : pages) {
        // Taken before this page's transactions are appended, so that it is the index its first
        // transaction gets in the joined list.
        const auto offset = static_cast<int>(transactions.size());
        for (const int k : StatementVerifier::findMisalignedRows(
                 page.transactions, {page.sheet.table()}, false, std::nullopt))
            expected.push_back(offset + k);
        transactions.insert(transactions.end(), page.transactions.begin(), page.transactions.end());
        tables.push_back(page.sheet.table());
    }
    // Four transactions per page give 0 + 1, 8 + 1 and 8 + 3. The fixed list also keeps the
    // comparison below from passing with two empty results.
    EXPECT_EQ(expected, (std::vector<int>{1, 9, 11}));
    EXPECT_EQ(StatementVerifier::findMisalignedRows(transactions, tables, false, std::nullopt),
              expected);
}

} // namespace
} // namespace vx
