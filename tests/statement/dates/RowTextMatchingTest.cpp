/*
 * Exercises the helpers that look for a transaction's date, words and amount in the cells of a
 * table row, on cells built in memory from plain words. Rows are lists of such cells, paired by
 * position with column roles, and the money roles are handed in separately so that the date
 * helpers can pass over those columns. In the date test the calls build on each other: the printed
 * text found first goes into the needle that the later column lookups search with.
 */
#include "statement/RowTextMatching.h"

#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using namespace StatementVerifier;

// Words become one fragment each, placed left to right in steps of 0.06, so three words start at
// 0.05, 0.11 and 0.17. One source applies to the whole cell; filledDown makes a cell whose text
// was carried into it.
Cell cellOf(const std::vector<std::string>& words, TextSource source = TextSource::textLayer) {
    std::vector<TextFragment> fragments;
    double x = 0.05;
    for (const auto& text : words) {
        fragments.push_back(testing::word(text, x, 0.5, 0.05, 0.01, 0, source));
        x += 0.06;
    }
    return cellFromFragments(std::move(fragments));
}

const std::vector<ColumnRole> kMoney{ColumnRole::debit, ColumnRole::credit, ColumnRole::amount,
                                     ColumnRole::balance};

TEST(RowTextMatching, DateCellsReadInEitherOrderButNotWhenCarried) {
    const Cell numeric = cellOf({"05/01"});
    EXPECT_TRUE(cellReadsAsDate(numeric.text, numeric.fragments));
    const Cell leading = cellOf({"12", "Jan", "Coffee", "shop"});
    EXPECT_TRUE(cellReadsAsDate(leading.text, leading.fragments));
    const Cell alone = cellOf({"12", "Jan"});
    EXPECT_TRUE(cellReadsAsDate(alone.text, alone.fragments));
    // The text is the same as in the first cell, so only the filledDown source can turn the answer
    // to false.
    const Cell carried = cellOf({"05/01"}, TextSource::filledDown);
    EXPECT_FALSE(cellReadsAsDate(carried.text, carried.fragments));
    EXPECT_FALSE(cellReadsAsDate(std::nullopt, {}));
    const Cell words = cellOf({"Card", "payment"});
    EXPECT_FALSE(cellReadsAsDate(words.text, words.fragments));

    const std::vector<ColumnRole> roles{ColumnRole::description, ColumnRole::amount};
    EXPECT_FALSE(rowHasDateCell({cellOf({"Coffee"}), cellOf({"05/01"})}, roles, kMoney))
        << "money cells are passed over";
    // Two roles cover three cells: 1.00 falls under amount, while 05/01 at index 2 has no role and
    // so is not taken for money.
    EXPECT_TRUE(
        rowHasDateCell({cellOf({"Coffee"}), cellOf({"1.00"}), cellOf({"05/01"})}, roles, kMoney))
        << "cells beyond the roles are looked at";
}

TEST(RowTextMatching, PrintedDateOfTheSameDayFindsItsColumnAndFragments) {
    std::vector<StatementTransaction> transactions(1);
    transactions[0].date = "2024-01-05";
    transactions[0].printedDate = "05 JAN";
    transactions[0].dateYearInferred = true; // the year came from the statement period
    const StatementDate::YMD day{2024, 1, 5};
    const auto printed =
        printedDateTextOfSameDay(transactions, 0, false, std::nullopt, day, "2024-01-05");
    // The printed text comes back in lower case, the form in which the lookups below are given it.
    EXPECT_EQ(printed, "05 jan");
    std::vector<StatementTransaction> printedWithYear(1);
    printedWithYear[0].printedDate = "05/01/2024";
    // The last argument is no date here, so the match has to come from the day: read day first,
    // 05/01/2024 is 5 January 2024.
    EXPECT_EQ(printedDateTextOfSameDay(printedWithYear, 0, false, std::nullopt, day, "x"),
              "05/01/2024");
    EXPECT_EQ(printedDateTextOfSameDay(printedWithYear, 0, true, std::nullopt, day, "x"),
              std::nullopt)
        << "month first it names May 1";

    const DateNeedle needle{"2024-01-05", printed, day, false, std::nullopt, true};
    const std::vector<ColumnRole> roles{ColumnRole::date, ColumnRole::description,
                                        ColumnRole::amount};
    const std::vector<Cell> row{cellOf({"05", "Jan"}), cellOf({"Card", "payment"}),
                                cellOf({"4.00"})};
    EXPECT_EQ(dateColumnOfRow(0, 3, roles, kMoney, row, needle), 0);
    const std::vector<Cell> carried{cellOf({"05", "Jan"}, TextSource::filledDown),
                                    cellOf({"05", "Jan", "Card", "payment", "Tesco"}),
                                    cellOf({"4.00"})};
    // Column 0 holds the right words but only as a carried value, so the date printed at the start
    // of the description wins.
    EXPECT_EQ(dateColumnOfRow(0, 3, roles, kMoney, carried, needle), 1);
    // Column 1 has five fragments, and the first two already cover "05 jan"; the description words
    // after them must stay out.
    const auto fragments = fragmentsUpToText(1, roles, carried, "05 jan", std::nullopt);
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[1].text, "Jan");
    EXPECT_EQ(fragmentsUpToText(0, roles, row, "05 jan", std::nullopt).size(), 2u);

    // A cell reading as the same day, in another form.
    const std::vector<Cell> isoRow{cellOf({"5/1/2024"}), cellOf({"x"}), cellOf({"4.00"})};
    EXPECT_EQ(dateColumnOfRow(0, 3, roles, kMoney, isoRow, needle), 0);
    const ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, std::nullopt,
                                                    {row, isoRow}, 0, false, std::nullopt);
    // The second table row writes the day as 5/1/2024, which differs from the needle's printed
    // text and still counts; its amount cell, 4.00, does not.
    EXPECT_TRUE(cellMentionsTransactionDate(0, roles, kMoney, needle, table, 1));
    EXPECT_FALSE(cellMentionsTransactionDate(2, roles, kMoney, needle, table, 1));
}

TEST(RowTextMatching, WordsTextsAndAmounts) {
    // ABC and Ltd both have three letters, so the earlier one is returned; TO is too short and 12
    // has no letters.
    EXPECT_EQ(firstLongWord({"TO", "12", "ABC", "Ltd"}), "ABC");
    EXPECT_EQ(firstLongWord({"TO", "12"}), std::nullopt);
    EXPECT_TRUE(hasNoLettersOrDigits("--"));
    EXPECT_TRUE(hasNoLettersOrDigits(""));
    EXPECT_FALSE(hasNoLettersOrDigits("#1"));
    EXPECT_EQ(normalisedText("  Card\tPAYMENT  x "), "card payment x");
    EXPECT_EQ(normalisedText("\r\nA\v\fB\x1f"), "a b\x1f") << "0x1F is no white space";
    // The no-break space and the em space count as white space too, and the capital letters with
    // accents are lowered like plain ones.
    EXPECT_EQ(normalisedText(" Caf\u00C9\u00A0\u00C9T\u00C9\u2003x"), "caf\u00E9 \u00E9t\u00E9 x");

    const std::vector<Cell> cells{cellOf({"Card", "Payment"}), emptyCell()};
    EXPECT_TRUE(cellsContainText(cells, "card payment"));
    EXPECT_FALSE(cellsContainText(cells, "tesco"));
    const std::vector<Cell> twice{emptyCell(), cellOf({"Card", "Payment"}), cellOf({"Pay"})};
    const TextFragment* hit = firstFragmentContainingText(twice, "pay");
    ASSERT_NE(hit, nullptr);
    // Comparing addresses shows that the result points into the caller's cells, so it can be used
    // only while they live. "Pay" in the last cell would match as well, but comes later.
    EXPECT_EQ(hit, &twice[1].fragments[1]) << "the first in cell order";
    EXPECT_EQ(firstFragmentContainingText(twice, "tesco"), nullptr);

    std::vector<StatementTransaction> transactions(2);
    const Uuid table = Uuid::random();
    transactions[0].table = table;
    transactions[0].amount = -1234.56;
    transactions[1].table = Uuid::random();
    // The true entry for the table lets 1.234,56 read as 1234.56, and the minus sign of the amount
    // does not matter. Without an entry the same text fails below.
    EXPECT_TRUE(showsTransactionAmount("1.234,56", {{table, true}}, table, transactions, 0));
    EXPECT_FALSE(showsTransactionAmount("1.234,57", {{table, true}}, table, transactions, 0));
    EXPECT_FALSE(showsTransactionAmount("1.234,56", {}, table, transactions, 0));
    EXPECT_FALSE(isLaterRowOfSameTable(1, 0, transactions, table));
    // Transaction 0 lies in another table and the answer is still true: the table passed in is
    // compared with that of the later transaction, not of the earlier one.
    EXPECT_TRUE(isLaterRowOfSameTable(1, 0, transactions, transactions[1].table));
}

} // namespace
} // namespace vx
