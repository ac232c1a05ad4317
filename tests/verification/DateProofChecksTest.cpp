/*
 * Checks which dates of a statement may not be taken as proven, either because a misread digit
 * could hide in them or because they were carried down from the row above. Each test builds a
 * small statement from a list of date texts, hands its rows, tables and text sources to the check,
 * and compares the row indexes that come back. Dates are read day first throughout. Neighbouring
 * dates, account starts and the direction of the statement decide most outcomes, so the order of
 * the texts is part of each case.
 */
#include "verification/DateProofChecks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace StatementVerifier;
using StatementDate::Period;
using StatementDate::YMD;

// One table of transactions with the given date texts (day first); a date of
// "^" is carried down from the row above.
struct DatedStatement {
    ExtractedTable table;
    std::vector<StatementTransaction> transactions;
    // Points at the table member of this same object, so a copied statement would still refer to
    // the table of the one it was copied from.
    TablesById tables;
    // True for a table whose text comes from the text layer, false for one read by OCR.
    TextLayerByTable textLayer;

    // The first text must be a real date: a leading "^" has nothing to carry, and datedRows reads
    // the date of each row without testing that it is there.
    DatedStatement(const std::vector<std::string>& dates, bool readByOCR) {
        table.id = Uuid::random();
        std::optional<std::string> carried;
        for (std::size_t i = 0; i < dates.size(); ++i) {
            const bool down = dates[i] == "^";
            const auto date = down ? carried : std::optional<std::string>(dates[i]);
            // Carried dates are passed on as well, so in {"01/05/2024", "^", "^"} all three rows
            // get 1 May.
            carried = date;
            transactions.push_back(makeStatementTransaction({.date = date,
                                                             .description = "Payment",
                                                             .amount = 1.0,
                                                             .table = table.id,
                                                             .row = int(i) + 1,
                                                             .page = 0,
                                                             .dateFilledDown = down}));
        }
        tables[table.id] = &table;
        textLayer[table.id] = !readByOCR;
    }

    // Leaves out rows whose date does not parse but keeps each remaining row's index into
    // transactions, so results still name the right row.
    std::vector<DatedRow> datedRows() const {
        std::vector<DatedRow> rows;
        for (std::size_t i = 0; i < transactions.size(); ++i)
            if (const auto date =
                    StatementDate::parseStatementDate(*transactions[i].date, false, std::nullopt))
                rows.push_back({int(i), *date});
        return rows;
    }

    // Examines the single row at position. The rows and the transactions share positions only
    // while every date parses, as all dates in these tests do.
    std::vector<int> unprovenOCR(int position, OCRDateContext context = {}) const {
        const auto rows = datedRows();
        return unprovenOCRDates(position, position + 1, rows, tables, transactions, textLayer, {},
                                context);
    }

    // Covers the whole statement. No answers for single tables are passed, so repeats decides for
    // all rows.
    std::vector<int> unprovenFilled(bool repeats = false, std::vector<int> accountStarts = {},
                                    std::vector<RowMark> given = {}) const {
        return unprovenFilledDates(0, int(transactions.size()), transactions, tables, given,
                                   textLayer, accountStarts, repeats, {});
    }
};

TEST(DigitVariants, FollowTheConfusionTableInOrder) {
    // One digit is changed at a time, from left to right: the 1 gives 70 and 40, then the 0 gives
    // 18, 16 and 19. Letters have no variants and stay in place, so "a2" has just the one from its
    // digit.
    EXPECT_EQ(digitMisreadVariants("10"), (std::vector<std::string>{"70", "40", "18", "16", "19"}));
    EXPECT_TRUE(digitMisreadVariants("Mar").empty());
    EXPECT_EQ(digitMisreadVariants("a2").size(), 1u);
}

TEST(OCRDates, AVariantBetweenTheNeighboursLeavesTheDateUnproven) {
    // Between 1 and 10 May there is room for a misread of 3 May to fit as well, so the order of
    // rows cannot confirm it. Between 2 and 4 May no other reading fits.
    EXPECT_EQ(DatedStatement({"01/05/2024", "03/05/2024", "10/05/2024"}, true).unprovenOCR(1),
              std::vector<int>{1});
    EXPECT_TRUE(
        DatedStatement({"02/05/2024", "03/05/2024", "04/05/2024"}, true).unprovenOCR(1).empty());
    EXPECT_TRUE(
        DatedStatement({"01/05/2024", "03/05/2024", "10/05/2024"}, false).unprovenOCR(1).empty())
        << "text-layer dates are taken as read";
}

// Here the row before is the later bound. Without the swap nothing could lie between 10 and 1 May,
// and the date would wrongly pass as proven.
TEST(OCRDates, NewestFirstStatementsSwapTheBounds) {
    EXPECT_EQ(DatedStatement({"10/05/2024", "03/05/2024", "01/05/2024"}, true).unprovenOCR(1),
              std::vector<int>{1});
}

TEST(OCRDates, AConfirmedPeriodRulesOutVariantsFarOutsideIt) {
    // The neighbours lie two months apart, which leaves room for a variant in another month. Only
    // the confirmed period of May closes that gap.
    const DatedStatement statement({"29/05/2024", "30/05/2024", "31/07/2024"}, true);
    EXPECT_EQ(statement.unprovenOCR(1), std::vector<int>{1});
    OCRDateContext confirmed;
    confirmed.periodConfirmed = true;
    confirmed.statementPeriod = Period{YMD{2024, 5, 1}, YMD{2024, 5, 31}};
    EXPECT_TRUE(statement.unprovenOCR(1, confirmed).empty());
}

TEST(OCRDates, CarriedDatesAreExaminedOnlyWithoutProofAndLeftToTheCarriedCheck) {
    OCRDateContext lenient;
    lenient.filledDatesUnproven = false;
    // Row 2 takes its date from row 1, which comes from the text layer. The OCR check reports it
    // under neither context; carried rows are reported by unprovenFilledDates.
    const DatedStatement provenSource({"01/05/2024", "03/05/2024", "^", "10/05/2024"}, false);
    EXPECT_TRUE(provenSource.unprovenOCR(2, lenient).empty());
    EXPECT_TRUE(provenSource.unprovenOCR(2).empty());
}

TEST(FilledDates, ProvenOnlyByAnOwnSourceOnAStatementThatNeverRepeatsDates) {
    const DatedStatement statement({"01/05/2024", "^", "03/05/2024"}, false);
    // Row 1 repeats the date of row 0, which has its own date from the text layer, and that is
    // enough proof here. The next lines take away one condition at a time.
    EXPECT_TRUE(statement.unprovenFilled().empty());
    EXPECT_EQ(statement.unprovenFilled(true), std::vector<int>{1});
    // An account start at row 1 cuts it off from the row its date came from.
    EXPECT_EQ(statement.unprovenFilled(false, {1}), std::vector<int>{1});
    // A row already marked dateUnproven is not reported a second time.
    EXPECT_TRUE(statement.unprovenFilled(true, {}, {{1, Flag::dateUnproven}}).empty());
    EXPECT_EQ(DatedStatement({"01/05/2024", "^"}, true).unprovenFilled(), std::vector<int>{1});

    DatedStatement first({"01/05/2024", "03/05/2024"}, false);
    // Marks the first row as carried although no row above could have supplied its date.
    first.transactions[0].dateFilledDown = true;
    EXPECT_EQ(first.unprovenFilled(), std::vector<int>{0});

    DatedStatement differs({"01/05/2024", "^"}, false);
    // A carried date that differs from the one above did not come from there, so it has no source.
    differs.transactions[1].date = "02/05/2024";
    EXPECT_EQ(differs.unprovenFilled(), std::vector<int>{1});
}

TEST(FilledDates, TablesThatRepeatADateMakeTheirCarriedDatesUnproven) {
    const DatedStatement statement({"01/05/2024", "01/05/2024", "^", "03/05/2024"}, false);
    // Holds one entry for each transaction, empty where a date does not parse, so positions match;
    // datedRows would leave such rows out.
    std::vector<std::optional<YMD>> parsed;
    for (const auto& transaction : statement.transactions)
        parsed.push_back(StatementDate::parseStatementDate(*transaction.date, false, std::nullopt));
    // Rows 0 and 1 each have their own 1 May, which counts as a repeat.
    const auto repeating = tablesWithRepeatedDates({statement.table}, statement.transactions,
                                                   statement.tables, {}, parsed);
    EXPECT_TRUE(repeating.at(statement.table.id));
    // With an account start at row 1 that pair no longer counts, and the carried row 2 does not
    // count as a repeat of row 1 either.
    EXPECT_FALSE(tablesWithRepeatedDates({statement.table}, statement.transactions,
                                         statement.tables, {1}, parsed)
                     .at(statement.table.id))
        << "the second row starts a new account";
    // The general repeats argument is false, so it is the answer for this table that makes row 2
    // unproven.
    EXPECT_EQ(unprovenFilledDates(0, 4, statement.transactions, statement.tables, {},
                                  statement.textLayer, {}, false, repeating),
              std::vector<int>{2});
}

// A carried date is checked against the own dates around it, in the
// statement's direction; a new account between them breaks the comparison.
TEST(FilledDates, CarriedDatesOutOfOrderWithTheirNeighboursAreFound) {
    struct Case {
        const char* name;
        std::vector<std::string> dates; // "^" carries the date above down
        std::string carried;            // replaces the carried rows' date when not empty
        std::vector<int> accountStarts;
        std::vector<int> expected;
    };
    // In the second case row 2 carries 4 May but 2 May follows, so it is reported. Newest first
    // the test turns round: a carried 2 May before 5 May is the one out of order. With an account
    // start at row 3, the same dates as in the second case give nothing, since rows 2 and 3 are no
    // longer compared.
    const Case cases[] = {
        {"in order", {"01/05/2024", "04/05/2024", "^", "05/05/2024"}, "", {}, {}},
        {"later than the row after",
         {"01/05/2024", "04/05/2024", "^", "02/05/2024", "06/05/2024"},
         "",
         {},
         {2}},
        {"earlier than the row before",
         {"01/05/2024", "04/05/2024", "^", "05/05/2024"},
         "03/05/2024",
         {},
         {2}},
        {"newest first, in order", {"09/05/2024", "06/05/2024", "^", "05/05/2024"}, "", {}, {}},
        {"newest first, older than the row after",
         {"09/05/2024", "06/05/2024", "^", "05/05/2024"},
         "02/05/2024",
         {},
         {2}},
        {"the row after opens another account",
         {"01/05/2024", "04/05/2024", "^", "02/05/2024", "06/05/2024"},
         "",
         {3},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatedStatement statement(c.dates, false);
        // Replaces the date after building, so the row keeps its carried mark while its date
        // disagrees with the row above.
        if (!c.carried.empty())
            for (auto& transaction : statement.transactions)
                if (transaction.dateFilledDown)
                    transaction.date = c.carried;
        // The dated rows are taken only now, so that they include the replaced dates.
        EXPECT_EQ(carriedDatesOutOfOrder(statement.datedRows(), statement.transactions,
                                         statement.tables, c.accountStarts),
                  c.expected);
    }
    // The same dates report row 2 in the table above; with the rule switched off for the length of
    // the call, nothing is reported.
    const DatedStatement late({"01/05/2024", "04/05/2024", "^", "02/05/2024", "06/05/2024"}, false);
    EXPECT_TRUE(RuleSwitch::withRulesOff(RuleSet{Rule::carriedDateOrder}, [&] {
                    return carriedDatesOutOfOrder(late.datedRows(), late.transactions, late.tables,
                                                  {});
                }).empty());
}

TEST(DatedRowsOrder, MostlyDescendingCountsFallingPairs) {
    // Of the three neighbouring pairs, 3 to 2 and 4 to 1 fall and 2 to 4 rises, so falling pairs
    // prevail. Two equal dates are not a fall, so they do not make a list descending.
    EXPECT_TRUE(isMostlyDescending(
        {{0, {2024, 5, 3}}, {1, {2024, 5, 2}}, {2, {2024, 5, 4}}, {3, {2024, 5, 1}}}));
    EXPECT_FALSE(isMostlyDescending({{0, {2024, 5, 3}}, {1, {2024, 5, 3}}}));
}

} // namespace
} // namespace vx
