/*
 * Checks the separate helpers behind statement verification: how neighbouring balances link, when
 * rows without a balance can be checked as a group of one day, and how dates, periods, text
 * sources and repairs are judged. Most tests pass small hand-made rows straight to a helper.
 * DayGroup supplies a matching table and transaction list for the helpers that need both, and its
 * rows are consistent until a test spoils one of them.
 */
#include "verification/VerifierChecks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using namespace StatementVerifier;
using StatementDate::YMD;

StatementTransaction row(double amount, std::optional<double> balance,
                         std::optional<std::string> date = std::nullopt, Uuid table = Uuid(),
                         int tableRow = 0) {
    return makeStatementTransaction({.date = std::move(date),
                                     .description = "x",
                                     .amount = amount,
                                     .balance = balance,
                                     .table = table,
                                     .row = tableRow,
                                     .page = 0});
}

TEST(LinkTests, ChooseTheConventionMostPairsFollow) {
    // Test 0 adds the amount to the previous balance: 100 - 10 = 90, then 90 - 20 = 70.
    EXPECT_EQ(chooseLinkTest({row(0, 100), row(-10, 90), row(-20, 70)}), (LinkChoice{0, true}));
    // Test 1 subtracts it, for statements that print money going out as positive: 100 - 10 = 90.
    EXPECT_EQ(chooseLinkTest({row(0, 100), row(10, 90), row(20, 70)}), (LinkChoice{1, true}));
    // Test 2 fits rows listed newest first, where the upper row's amount leads from the lower
    // balance to its own: 90 - 20 = 70.
    EXPECT_EQ(chooseLinkTest({row(-20, 70), row(-10, 90), row(0, 100)}), (LinkChoice{2, true}));
    // The middle row has no balance, so no neighbouring pair can be tested. The choice stays at
    // test 0 and the flag says that nothing supports it.
    EXPECT_EQ(chooseLinkTest({row(0, 100), row(5, std::nullopt), row(1, 3)}),
              (LinkChoice{0, false}));
    EXPECT_FALSE(linkHolds(chainLinkTests()[0], row(0, 100), row(-10, std::nullopt)));
    // 100 + 0.005 misses 100.01 by 0.005, so the tolerance excludes its own limit.
    EXPECT_FALSE(linkHolds(chainLinkTests()[0], row(0, 100), row(0.005, 100.01)))
        << "a difference of exactly 0.005 does not link";
}

// Two rows of one day without balance closed by a row with balance 50, all
// read from the text layer, then a row of a later day.
struct DayGroup {
    ExtractedTable table;
    std::vector<StatementTransaction> transactions;
    // Holds a pointer to this object's own table member. A copied DayGroup would still point at
    // the table of the original, so the tests build a new one for each case.
    TablesById tables;
    TextLayerByTable textLayer;
    std::unordered_map<Uuid, std::vector<int>> balanceColumns;

    DayGroup() {
        table.id = Uuid::random();
        auto cell = [](const std::string& text) {
            // A blank balance must be a truly empty cell, because a cell with unreadable text is
            // treated differently, as the misread case shows.
            return text.empty() ? emptyCell()
                                : cellFromFragments({testing::word(text, 0.1, 0.1, 0.05)});
        };
        table.rows = {{cell("Date"), cell("Amount"), cell("Balance")},
                      {cell("01 Mar"), cell("-10.00"), cell("100.00")},
                      {cell("02 Mar"), cell("-20.00"), cell("")},
                      {cell("02 Mar"), cell("-20.00"), cell("")},
                      {cell("02 Mar"), cell("-10.00"), cell("50.00")},
                      {cell("03 Mar"), cell("-5.00"), cell("45.00")}};
        // The amounts fit the balances: 100 - 20 - 20 - 10 = 50, then 50 - 5 = 45.
        const std::vector<std::pair<double, std::optional<double>>> money{
            {-10, 100}, {-20, std::nullopt}, {-20, std::nullopt}, {-10, 50}, {-5, 45}};
        for (std::size_t i = 0; i < money.size(); ++i)
            transactions.push_back(row(money[i].first, money[i].second, *table.rows[i + 1][0].text,
                                       table.id, int(i) + 1));
        tables[table.id] = &table;
        textLayer[table.id] = true;
        balanceColumns[table.id] = {2};
    }

    // Asks about transactions 1 and 2, which have no balance, closed by transaction 3. The days
    // are worked out on each call, so a date changed by a test takes effect.
    bool accepted(bool legacy = false) const {
        return isCheckableDayGroup(1, 2, 3, false, legacy, tables, transactions, textLayer,
                                   balanceColumns,
                                   transactionDays(transactions, false, std::nullopt));
    }
};

TEST(DayGroups, AcceptOnlyBlankBalancesOfOneDayClosedByThatDay) {
    EXPECT_TRUE(DayGroup().accepted());

    DayGroup misread;
    // Row 2, column 2 is the balance cell of transaction 1. The transaction itself still has no
    // balance, so the refusal comes from the text left in the cell.
    misread.table.rows[2][2] = cellFromFragments({testing::word("5O.0", 0.1, 0.1, 0.05)});
    EXPECT_FALSE(misread.accepted());
    EXPECT_TRUE(misread.accepted(true)) << "the legacy rule accepts every group";

    DayGroup ocr;
    ocr.textLayer[ocr.table.id] = false;
    EXPECT_FALSE(ocr.accepted());

    DayGroup unread;
    unread.transactions[2].date.reset();
    EXPECT_FALSE(unread.accepted());

    DayGroup sameDayAfter;
    // The row after the closing one now falls on the same day, so the balance of 50 no longer ends
    // that day.
    sameDayAfter.transactions[4].date = "02 Mar";
    EXPECT_FALSE(sameDayAfter.accepted());

    const DayGroup closing;
    // No closing row is given here; with the fourth argument true the group is accepted all the
    // same.
    EXPECT_TRUE(isCheckableDayGroup(1, 2, std::nullopt, true, false, closing.tables,
                                    closing.transactions, closing.textLayer, closing.balanceColumns,
                                    transactionDays(closing.transactions, false, std::nullopt)));
}

TEST(DateSteps, RisingAndFallingCompareAMissingYearAsZero) {
    // The days run 1, 2, 1, 3, which makes two rising steps and one falling step. Steps join
    // neighbours in this list, so the jump from row 2 to row 4 still counts.
    const std::vector<DatedRow> rows{
        {0, {2024, 3, 1}}, {1, {2024, 3, 2}}, {2, {2024, 3, 1}}, {4, {2024, 3, 3}}};
    EXPECT_EQ(risingDateSteps(rows).size(), 2u);
    ASSERT_EQ(fallingDateSteps(rows).size(), 1u);
    // A step holds its earlier and later row, and the row number is kept: the fall ends at row 2.
    EXPECT_EQ(fallingDateSteps(rows)[0].second.first, 2);
    // With the missing year as 0, 31 December sorts before 1 January 2024, so a turn of the year
    // counts as rising.
    EXPECT_EQ(risingDateSteps({{0, {std::nullopt, 12, 31}}, {1, {2024, 1, 1}}}).size(), 1u);
    // Entries without a date are left out, but the others keep their original indices, here 0 and
    // 2.
    EXPECT_EQ(datedRows({YMD{2024, 1, 1}, std::nullopt, YMD{2024, 1, 2}}),
              (std::vector<DatedRow>{{0, {2024, 1, 1}}, {2, {2024, 1, 2}}}));
}

TEST(PeriodWindow, SomeCandidateYearPutsTheDayInside) {
    const long lo = dayNumber(2023, 12, 25);
    const long hi = dayNumber(2024, 1, 7);
    // 2024 is a leap year, so 29 February lies between the two days.
    EXPECT_EQ(dayNumber(2024, 3, 1) - dayNumber(2024, 2, 28), 2);
    // 3 January fits the window only as 2024 and 30 December only as 2023, so both candidate years
    // are needed. With no candidates nothing can fit.
    EXPECT_TRUE(dayInWindowForSomeYear({2023, 2024}, lo, hi, 1, 3));
    EXPECT_TRUE(dayInWindowForSomeYear({2023, 2024}, lo, hi, 12, 30));
    EXPECT_FALSE(dayInWindowForSomeYear({2023, 2024}, lo, hi, 6, 1));
    EXPECT_FALSE(dayInWindowForSomeYear({}, lo, hi, 1, 3));
}

TEST(RepeatedDates, NeighboursThatShowOneDay) {
    const DayGroup group;
    const auto days = transactionDays(group.transactions, false, std::nullopt);
    EXPECT_TRUE(repeatsDatesOnNeighbourRows(0, 5, group.transactions, group.tables, {}, days));
    // Transactions 1 to 3 share 02 Mar, and both neighbour pairs, 1 with 2 and 2 with 3, involve a
    // listed index. The last call's range, from 2 to 2, holds no pair at all.
    EXPECT_FALSE(repeatsDatesOnNeighbourRows(0, 5, group.transactions, group.tables, {2, 3}, days));
    EXPECT_FALSE(repeatsDatesOnNeighbourRows(2, 2, group.transactions, group.tables, {}, days));
}

TEST(TablesAndRepairs, SourcesDateColumnsAndUnconfirmedRepairs) {
    ExtractedTable empty;
    empty.id = Uuid::random();
    ExtractedTable scanned = DayGroup().table;
    // A single OCR fragment is enough to stop the whole table from counting as text layer only.
    scanned.rows[1][0].fragments[0].provenance.source = TextSource::ocr;
    ExtractedTable unread = scanned;
    unread.id = Uuid::random();
    // The result follows the order of the tables, not of the ids, and leaves out the table that
    // was not asked for. A table without rows passes, as it has no fragment from another source.
    const auto flags = textLayerOnlyTables({empty, unread, scanned}, {scanned.id, empty.id},
                                           {TextSource::textLayer});
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0], std::pair(empty.id, true));
    EXPECT_EQ(flags[1], std::pair(scanned.id, false));
    EXPECT_TRUE(rowsFromTextLayer(empty.rows));
    EXPECT_FALSE(rowsFromTextLayer(scanned.rows));

    EXPECT_TRUE(someTableLacksDateColumn({empty}, {empty.id}));
    empty.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "test"}};
    EXPECT_FALSE(someTableLacksDateColumn({empty}, {empty.id}));
    // The id asked for is not among the given tables, and an id that is not found does not count
    // as lacking a date column.
    EXPECT_FALSE(someTableLacksDateColumn({scanned}, {empty.id}));

    EXPECT_EQ(balanceColumnIndices({ColumnRole::balance, ColumnRole::date, ColumnRole::balance}),
              (std::vector<int>{0, 2}));

    // Both repairs give 1234.5. The printed "1.234,50" has the same digits with other separators
    // and so confirms it, while "1,284.50" differs in a digit and stays unconfirmed.
    const std::vector<ChainRepair> repairs{{0, 1, "1.234,50", 1234.5, false},
                                           {1, 1, "1,284.50", 1234.5, false}};
    EXPECT_EQ(unconfirmedRepairs(repairs), std::vector<ChainRepair>{repairs[1]});
}

} // namespace
} // namespace vx
