/*
 * Checks the pass that mends misread amounts and balances in a running balance, where each balance
 * is the previous one plus the row's amount. Hand-written chains first pin down when a value is
 * replaced, when it stays, and how a chain runs over tables and accounts. The repair tests pass a
 * Chain to repairAll and compare both the returned records and the transactions, which are changed
 * in place. The last part generates statements from fixed seeds, changes one digit, and requires
 * each repair to restore the true text.
 */
#include "statement/BalanceChainRepair.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChainFixture.h"
#include "core/RuleSwitch.h"
#include "statement/CandidateReadings.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::Chain;
using testing::Line;

// Runs the repair pass table by table in document order, as extraction does.
std::vector<ChainRepair> repairAll(Chain& chain, const AccountStartTables& starts = {},
                                   const CandidatesByRow& amountCandidates = {},
                                   const CandidatesByRow& balanceCandidates = {},
                                   std::vector<ChainRepair> repairs = {}) {
    for (const auto& entry : chain.tables) {
        const auto rows = fragmentRows(chain.transactions, entry.table.id);
        const ChainLinks links = chainLinks(chain.transactions, rows, starts);
        const auto made =
            repairChainReadings(chain.transactions, entry.table, false, chain.sources,
                                amountCandidates, balanceCandidates, false, links, starts, repairs);
        // The records made so far go into the next call, since a row mended earlier may not serve
        // as evidence for the row after it. Links are likewise worked out anew once the earlier
        // tables are done, so the table order matters.
        repairs.insert(repairs.end(), made.begin(), made.end());
    }
    return repairs;
}

// 925.00 - 10.00 = 915.00, but OCR read the amount as 18.00.
const std::vector<Line> misreadAmount{{"-5.00", "1000.00"}, {"-50.00", "950.00"},
                                      {"-25.00", "925.00"}, {"-18.00", "915.00"},
                                      {"-5.00", "910.00"},  {"-5.00", "905.00"}};

// Only the step into row 3 fails: 925.00 - 18.00 = 907.00, not 915.00. Reading the 8 as a 0 makes
// it fit, and 915.00 is upheld by the next row, 915.00 - 5.00 = 910.00. In the record, column 1 is
// the amount and column 2 the balance.
TEST(BalanceChainRepair, FixesAMisreadDigitWhereExactlyOneReadingBalances) {
    Chain chain;
    chain.add(misreadAmount);
    const auto repairs = repairAll(chain);
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], (ChainRepair{3, 1, "-18.00", -10.0, false}));
    EXPECT_DOUBLE_EQ(chain.transactions[3].amount, -10.0);
    EXPECT_DOUBLE_EQ(*chain.transactions[3].balance, 915.0);
}

TEST(BalanceChainRepair, TextLayerDigitsAreNeverGuessed) {
    // Text from the PDF's own text layer has no one-digit readings: what is
    // printed there is what the bank wrote.
    Chain chain;
    chain.add(misreadAmount, TextSource::textLayer);
    const auto before = chain.transactions;
    EXPECT_TRUE(repairAll(chain).empty());
    EXPECT_EQ(chain.transactions, before);
}

TEST(BalanceChainRepair, LeavesTheValueAloneWhereTwoReadingsBalance) {
    Chain chain;
    chain.add(misreadAmount);
    const auto before = chain.transactions;
    // -10.00 and -10.004 both make 925.00 + a = 915.00 within half a cent.
    EXPECT_TRUE(repairAll(chain, {}, {{3, {-18.0, -10.0, -10.004}}}).empty());
    EXPECT_EQ(chain.transactions, before);

    // With -10.004 taken away, -10.00 is the one candidate that fits, so it was the tie that held
    // the repair back. The printed -18.00 may stay in the list because it doesn't reconcile.
    Chain single;
    single.add(misreadAmount);
    const auto repairs = repairAll(single, {}, {{3, {-18.0, -10.0}}});
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_DOUBLE_EQ(repairs[0].repaired, -10.0);
}

// 925.00 - 10.00 = 915.00 and 915.00 - 5.00 = 910.00, but OCR read 975.00.
const std::vector<Line> misreadBalance{
    {"-5.00", "1000.00"}, {"-50.00", "950.00"}, {"-25.00", "925.00"}, {"-10.00", "975.00"},
    {"-5.00", "910.00"},  {"-5.00", "905.00"},  {"-5.00", "900.00"}};

// Both 915.00 and 915.003 lie within half a cent of 925.00 - 10.00, so neither wins. The misread
// breaks two of six steps, and the four that hold keep the chain above the 60% a repair needs.
TEST(BalanceChainRepair, TwoReconcilingBalanceReadingsLeaveTheBalance) {
    Chain chain;
    chain.add(misreadBalance);
    const auto before = chain.transactions;
    EXPECT_TRUE(repairAll(chain, {}, {}, {{3, {975.0, 915.0, 915.003}}}).empty());
    EXPECT_EQ(chain.transactions, before);
}

// The new balance satisfies two steps at once: 925.00 - 10.00 = 915.00 into the row and 915.00 -
// 5.00 = 910.00 out of it. The amounts are right as printed, so the row's -10.00 must stay.
TEST(BalanceChainRepair, RepairsAMisreadBalanceThatBreaksBothItsSteps) {
    Chain chain;
    chain.add(misreadBalance);
    const auto repairs = repairAll(chain);
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], (ChainRepair{3, 2, "975.00", 915.0, true}));
    EXPECT_DOUBLE_EQ(chain.transactions[3].amount, -10.0);
}

// These columns print magnitudes, so the sign comes from the role. In the debit chain 950.00 -
// 10.00 = 940.00 gives a repaired value of -10.00, while the transaction's debit field holds a
// positive 10.00. In the credit chain 1050.00 + 10.00 = 1060.00 keeps both positive.
TEST(BalanceChainRepair, DebitAndCreditColumnsSignTheirReadings) {
    Chain debit;
    debit.add({{"5.00", "1000.00"}, {"50.00", "950.00"}, {"18.00", "940.00"}, {"5.00", "935.00"}},
              TextSource::ocr, ColumnRole::debit);
    auto repairs = repairAll(debit);
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_DOUBLE_EQ(repairs[0].repaired, -10.0);
    EXPECT_DOUBLE_EQ(*debit.transactions[2].debit, 10.0);

    Chain credit;
    credit.add(
        {{"5.00", "1000.00"}, {"50.00", "1050.00"}, {"18.00", "1060.00"}, {"5.00", "1065.00"}},
        TextSource::ocr, ColumnRole::credit);
    repairs = repairAll(credit);
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_DOUBLE_EQ(repairs[0].repaired, 10.0);
    EXPECT_DOUBLE_EQ(*credit.transactions[2].credit, 10.0);
}

TEST(BalanceChainRepair, AMostlyBrokenChainIsNotRepaired) {
    // Two of five steps hold: below 60%, nothing is trusted enough to repair.
    Chain chain;
    chain.add({{"-5.00", "1000.00"},
               {"-50.00", "950.00"},
               {"-25.00", "925.00"},
               {"-18.00", "915.00"},
               {"-5.00", "800.00"},
               {"-5.00", "700.00"}});
    EXPECT_TRUE(repairAll(chain).empty());
}

TEST(BalanceChainRepair, NoAmountIsSolvedFromAnUnconfirmedBalance) {
    // The opening balance 1000.00 was read as 1100.00. The amount -150.00 is
    // right, yet its reading -250.00 would make 1100.00 reach 850.00: a correct
    // amount must not be traded for one that fits a misread balance.
    Chain start;
    // Three of the four steps hold, so the chain as a whole is sound enough to repair. What must
    // stop the change is that row 0 has no row before it to confirm 1100.00.
    start.add({{"-5.00", "1100.00"},
               {"-150.00", "850.00"},
               {"-50.00", "800.00"},
               {"-25.00", "775.00"},
               {"-5.00", "770.00"}});
    const auto before = start.transactions;
    EXPECT_TRUE(repairAll(start).empty());
    EXPECT_EQ(start.transactions, before);

    // Likewise after a misread balance that no reading settles: 875.00 could be
    // 815.00 or 870.00 for all its readings know, so the next amount stays too.
    Chain middle;
    // The true balance of row 3 is 915.00, from which -150.00 leads to 765.00. From the misread
    // 875.00 the one-digit reading -110.00 would reach 765.00 as well, and so pass for a repair.
    middle.add({{"-5.00", "1000.00"},
                {"-50.00", "950.00"},
                {"-25.00", "925.00"},
                {"-10.00", "875.00"},
                {"-150.00", "765.00"},
                {"-5.00", "760.00"},
                {"-5.00", "755.00"}});
    const auto amountsBefore = middle.transactions;
    for (const ChainRepair& repair : repairAll(middle, {}, {}, {{3, {875.0}}}))
        EXPECT_TRUE(repair.isBalance) << repair.index;
    EXPECT_DOUBLE_EQ(middle.transactions[4].amount, -150.0);
}

// Row 1 has the same misreading that is mended in the six-row chain. Here it sits in the only
// step, so no step that holds vouches for either balance.
TEST(BalanceChainRepair, ATableOfTwoRowsStandingAloneIsNotRepaired) {
    Chain chain;
    chain.add({{"-25.00", "925.00"}, {"-18.00", "915.00"}});
    EXPECT_TRUE(repairAll(chain).empty());
}

// Every step already adds up, yet a record comes back whose repaired value equals the printed one.
// Of the recorded candidates only -10.00 takes 925.00 to 915.00. A record is therefore no proof
// that a value changed.
TEST(BalanceChainRepair, RecordedCandidateAlreadyInPlaceIsConfirmed) {
    Chain chain;
    chain.add({{"-5.00", "1000.00"},
               {"-50.00", "950.00"},
               {"-25.00", "925.00"},
               {"-10.00", "915.00"},
               {"-5.00", "910.00"}});
    const auto repairs = repairAll(chain, {}, {{3, {-10.0, -16.0}}});
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], (ChainRepair{3, 1, "-10.00", -10.0, false}));
}

TEST(BalanceChainRepair, FirstRowBalanceConfirmedByTheRowAfterIt) {
    Chain chain;
    chain.add(
        {{"-5.00", "1090.00"}, {"-50.00", "950.00"}, {"-25.00", "925.00"}, {"-5.00", "920.00"}});
    const auto repairs = repairAll(chain, {}, {}, {{0, {1090.0, 1000.0}}});
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], (ChainRepair{0, 2, "1090.00", 1000.0, true}));
}

// Page 1 holds the end of account 11111111 (two rows, continuing page 0's
// table) and the start of account 22222222.
struct TwoPagesTwoAccounts {
    Chain chain;
    AccountStartTables starts;

    TwoPagesTwoAccounts() {
        chain.add({{"-5.00", "1000.00"},
                   {"-50.00", "950.00"},
                   {"-25.00", "925.00"},
                   {"-10.00", "915.00"}},
                  TextSource::ocr, ColumnRole::amount, 0);
        // Row 4 is the misread one. Its right amount, -10.00, follows only from the last balance
        // of the table before: 915.00 - 10.00 = 905.00.
        chain.add({{"-18.00", "905.00"}, {"-5.00", "900.00"}}, TextSource::ocr, ColumnRole::amount,
                  1, 0.1);
        chain.add({{"-5.00", "5000.00"}, {"-100.00", "4900.00"}, {"-50.00", "4850.00"}},
                  TextSource::ocr, ColumnRole::amount, 1, 0.6);
        // Index 2 is the table added last, with rows 6 to 8. The table of rows 4 and 5 is not
        // listed and so counts as a continuation.
        starts.insert(chain.tables[2].table.id);
    }
};

TEST(BalanceChainRepair, ChainRunsAcrossPagesAndStopsAtANewAccount) {
    TwoPagesTwoAccounts statement;
    auto& chain = statement.chain;
    const auto continued = chainLinks(chain.transactions, {4, 5}, statement.starts);
    EXPECT_FALSE(continued.startsChain);
    // Row 3 ends page 0, and its 915.00 is the balance that the continuation's first amount is
    // applied to.
    EXPECT_EQ(continued.previousRow, 3);
    EXPECT_FALSE(continued.continuesToNext); // the next table starts another account
    EXPECT_EQ(continued.segmentLinks, 4);
    EXPECT_TRUE(chainLinks(chain.transactions, {6, 7, 8}, statement.starts).startsChain);

    const auto repairs = repairAll(chain, statement.starts);
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], (ChainRepair{4, 1, "-18.00", -10.0, false}));
    // 900.00 - 5.00 is not 5000.00, yet the second account's first row is no
    // broken link: nothing there is touched.
    EXPECT_DOUBLE_EQ(chain.transactions[6].amount, -5.0);
    EXPECT_DOUBLE_EQ(*chain.transactions[6].balance, 5000.0);
}

// With the rule off, rows 4 and 5 are judged without row 3. The step between them holds, 905.00 -
// 5.00 = 900.00, so nothing shows that -18.00 is wrong.
TEST(BalanceChainRepair, WithoutCrossFragmentChainAShortContinuationStandsAlone) {
    RuleSwitch::withRulesOff({Rule::crossFragmentChain}, [] {
        TwoPagesTwoAccounts statement;
        EXPECT_TRUE(repairAll(statement.chain, statement.starts).empty());
    });
}

// Row 4 would be mended from row 3's balance, but the seeded record marks row 3 as repaired, and
// one guess must not rest on another. repairAll returns the seeded records followed by new ones,
// so equality means that nothing was added.
TEST(BalanceChainRepair, NoRepairAgainstARowThatWasItselfRepaired) {
    TwoPagesTwoAccounts statement;
    const std::vector<ChainRepair> earlier{{3, 1, "-16.00", -10.0, false}};
    const auto repairs = repairAll(statement.chain, statement.starts, {}, {}, earlier);
    EXPECT_EQ(repairs, earlier);
}

// An account starts at the first row of a listed table, so row 6 qualifies and row 7 of the same
// table does not. For rows 4 and 5 the only start lies after them, and the result is empty rather
// than row 0.
TEST(AccountSegment, StartsAtTheLastAccountStartNotAfterTheFragment) {
    TwoPagesTwoAccounts statement;
    const auto& t = statement.chain.transactions;
    const int count = static_cast<int>(t.size());
    EXPECT_EQ(accountSegmentStart(0, count, {6, 7, 8}, t, statement.starts), 6);
    EXPECT_EQ(accountSegmentStart(0, count, {4, 5}, t, statement.starts), std::nullopt);
    EXPECT_TRUE(startsAccount(6, t, statement.starts));
    EXPECT_FALSE(startsAccount(7, t, statement.starts));
}

// ---- The safety property, over many generated chains -------------------------

std::string money(long cents) {
    // The sign is printed apart from the digits because whole-number division loses it for small
    // sums: -5 / 100 is 0, while the text must be -0.05.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%ld.%02ld", cents < 0 ? "-" : "",
                  std::labs(cents) / 100, std::labs(cents) % 100);
    return buffer;
}

// One digit of the text changed to another digit.
std::string withOneDigitChanged(std::string text, std::mt19937& random) {
    // Only digits are collected, so the sign and the decimal point survive. The text must hold at
    // least one digit, or the remainder below would divide by zero; money() prints at least three.
    std::vector<std::size_t> digits;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            digits.push_back(i);
    const std::size_t at = digits[random() % digits.size()];
    const char old = text[at];
    char replacement = old;
    while (replacement == old)
        replacement = static_cast<char>('0' + random() % 10);
    text[at] = replacement;
    return text;
}

// How the generated statements print their money: the column's role, and
// over how many tables (pages) one account's chain runs.
struct SafetyCase {
    ColumnRole role;
    int tables;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to show the parameter in
// its messages, so it must stay in the namespace of SafetyCase.
void PrintTo(const SafetyCase& c, std::ostream* out) {
    *out << toRaw(c.role) << " over " << c.tables << " tables";
}

// Builds true statements, and chains from printed lines, for the role and table count of the
// current case. Keeping the truth apart from the print lets a test judge a repair by the real
// value and not just by whether it adds up.
class BalanceChainRepairSafety : public ::testing::TestWithParam<SafetyCase> {
protected:
    // A statement of `rows` lines whose printed texts are true; amounts are
    // money in only under a credit column and money out only under a debit column.
    std::vector<Line> truth(std::mt19937& random, int rows) const {
        std::vector<Line> lines;
        // Sums are whole cents, so each step is exact. The opening balance is 1000.00 to 9999.99,
        // and a drawn amount runs from -250.00 to 149.99 before the role settles its sign.
        long balance = 100000 + static_cast<long>(random() % 900000);
        for (int r = 0; r < rows; ++r) {
            long amount = static_cast<long>(random() % 40000) - 25000;
            if (GetParam().role == ColumnRole::credit)
                amount = std::labs(amount);
            else if (GetParam().role == ColumnRole::debit)
                amount = -std::labs(amount);
            balance += amount;
            lines.push_back(
                {money(GetParam().role == ColumnRole::amount ? amount : std::labs(amount)),
                 money(balance)});
        }
        return lines;
    }

    // The lines spread over the case's number of tables, one page each.
    Chain chainOf(const std::vector<Line>& lines) const {
        Chain chain;
        const std::size_t tables = static_cast<std::size_t>(GetParam().tables);
        // Rounds up so that no line is left over: 10 lines over 4 tables go 3, 3, 3 and 1. A short
        // statement can fill fewer tables, as 5 lines over 4 go 2, 2 and 1.
        const std::size_t per = (lines.size() + tables - 1) / tables;
        for (std::size_t first = 0, page = 0; first < lines.size(); first += per, ++page)
            chain.add({lines.begin() + long(first),
                       lines.begin() + long(std::min(lines.size(), first + per))},
                      TextSource::ocr, GetParam().role, int(page));
        return chain;
    }

    // The readings are made without knowing the column's role, so they need its sign before they
    // can be compared with a repaired amount.
    double signedReading(double reading) const {
        switch (GetParam().role) {
        case ColumnRole::credit:
            return std::abs(reading);
        case ColumnRole::debit:
            return -std::abs(reading);
        default:
            return reading;
        }
    }
};

TEST_P(BalanceChainRepairSafety, EveryChangeIsTheOneReconcilingReadingOfThePrintedText) {
    std::mt19937 random(20261212);
    int repairedRuns = 0;
    for (int run = 0; run < 300; ++run) {
        const int rows = 4 + static_cast<int>(random() % 12);
        const std::vector<Line> real = truth(random, rows);
        std::vector<Line> printed = real;
        const int misread = static_cast<int>(random() % static_cast<unsigned>(rows));
        const bool inBalance = random() % 2 == 0;
        // This refers into the printed copy, so the misread leaves the true lines untouched for
        // the comparison at the end.
        std::string& cell = inBalance ? printed[std::size_t(misread)].balance
                                      : printed[std::size_t(misread)].amount;
        cell = withOneDigitChanged(cell, random);
        if (!AmountParser::parseAmount(cell, false))
            continue;

        Chain chain = chainOf(printed);
        const auto before = chain.transactions;
        const auto repairs = repairAll(chain);
        repairedRuns += repairs.empty() ? 0 : 1;

        for (const ChainRepair& repair : repairs) {
            SCOPED_TRACE("run " + std::to_string(run) + " row " + std::to_string(repair.index));
            const auto index = static_cast<std::size_t>(repair.index);
            const Line& line = printed[index];
            // The value set is a reading of the very characters printed in that cell.
            EXPECT_EQ(repair.printed, repair.isBalance ? line.balance : line.amount);
            std::vector<double> readings;
            for (const double v :
                 cellCandidateReadings(repair.printed, std::nullopt, {}, false, true))
                readings.push_back(repair.isBalance ? v : signedReading(v));
            EXPECT_TRUE(std::any_of(readings.begin(), readings.end(),
                                    [&](double v) { return moneyAgrees(v, repair.repaired); }));
            // Exactly one reading makes the step into this row add up.
            ASSERT_GT(index, 0u);
            // Taken after the pass, so it includes a repair to the row before. The assertion above
            // must come first, because for row 0 the unsigned index - 1 would wrap round.
            const double previous = *chain.transactions[index - 1].balance;
            const auto& now = chain.transactions[index];
            // A balance candidate is compared with the previous balance plus the amount as it now
            // stands. An amount candidate goes into that sum instead, which is compared with the
            // row's balance.
            const auto reconciling = std::count_if(readings.begin(), readings.end(), [&](double v) {
                return repair.isBalance ? moneyAgrees(previous + now.amount, v)
                                        : moneyAgrees(previous + v, *now.balance);
            });
            EXPECT_EQ(reconciling, 1);
            // Wherever the misread stands, the value set is the true one.
            {
                // Debit and credit cells print magnitudes.
                const bool magnitude = !repair.isBalance && GetParam().role != ColumnRole::amount;
                const double value = magnitude ? std::abs(repair.repaired) : repair.repaired;
                // Rounding to whole cents absorbs binary fractions, where cutting them off could
                // lose a cent. A debit of -10.0 becomes 10.00, the form in which the true text was
                // printed.
                const std::string set = money(std::lround(value * 100));
                EXPECT_EQ(set, repair.isBalance ? real[index].balance : real[index].amount);
            }
        }
        // Nothing changes without a repair that says so.
        for (std::size_t i = 0; i < before.size(); ++i) {
            const bool recorded =
                std::any_of(repairs.begin(), repairs.end(),
                            [i](const ChainRepair& r) { return r.index == static_cast<int>(i); });
            if (!recorded) {
                EXPECT_EQ(chain.transactions[i], before[i]) << "run " << run << " row " << i;
            }
        }
    }
    // Not every run can give a repair: a misread amount in row 0 breaks no step, as no balance
    // stands before it.
    EXPECT_GT(repairedRuns, 80); // the property was exercised, not vacuously true
}

// No candidates are handed in, so a record that merely confirms a value would fail this test too.
TEST_P(BalanceChainRepairSafety, AnIntactChainIsNeverChanged) {
    std::mt19937 random(7);
    for (int run = 0; run < 150; ++run) {
        Chain chain = chainOf(truth(random, 3 + static_cast<int>(random() % 10)));
        const auto before = chain.transactions;
        EXPECT_TRUE(repairAll(chain).empty()) << "run " << run;
        EXPECT_EQ(chain.transactions, before);
    }
}

// Each role runs with one table and with several, so both tests cover steps within a page and
// steps from one page to the next.
INSTANTIATE_TEST_SUITE_P(
    Statements, BalanceChainRepairSafety,
    ::testing::Values(SafetyCase{ColumnRole::amount, 1}, SafetyCase{ColumnRole::debit, 1},
                      SafetyCase{ColumnRole::credit, 1}, SafetyCase{ColumnRole::amount, 3},
                      SafetyCase{ColumnRole::debit, 2}, SafetyCase{ColumnRole::credit, 4}));

} // namespace
} // namespace vx
