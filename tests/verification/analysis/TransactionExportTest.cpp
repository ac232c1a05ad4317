/*
 * Checks the step that turns a statement analysis into plain rows for export, and the JSON form of
 * those rows. Amounts and balances pass through the rounding to cents, which the first tests try
 * alone. A row then takes its flags from the verification entry that carries the transaction's
 * index, so the transactions and the verification rows must use the same numbering. The last test
 * sends a row to JSON and back.
 */
#include "verification/TransactionExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using namespace TransactionExport;
using Flag = StatementVerification::Flag;

struct RoundingCase {
    double value;
    double rounded;
};

class RoundToCents : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundToCents, RoundsHalvesAwayFromZeroAndNeverGivesNegativeZero) {
    const double rounded = roundToCents(GetParam().value);
    // Floating-point equality holds between -0.0 and 0.0, so this line would accept a negative
    // zero; the sign bit is tested separately below.
    EXPECT_EQ(rounded, GetParam().rounded) << GetParam().value;
    EXPECT_FALSE(rounded == 0 && std::signbit(rounded)) << GetParam().value;
}

// 0.125 is exact in binary and so a true half, unlike most decimal fractions ending in 5.
// 45035996273704.5 times 100 is 4503599627370450, just below 2^52, where neighbouring doubles are
// 0.5 apart and careless rounding can move a value.
INSTANTIATE_TEST_SUITE_P(Values, RoundToCents,
                         ::testing::Values(RoundingCase{-0.004, 0.0}, RoundingCase{-0.0, 0.0},
                                           RoundingCase{0.125, 0.13}, RoundingCase{-0.125, -0.13},
                                           RoundingCase{1234.5649, 1234.56},
                                           RoundingCase{-25.5, -25.5}, RoundingCase{1e15, 1e15},
                                           RoundingCase{45035996273704.5, 45035996273704.5},
                                           RoundingCase{std::numeric_limits<double>::infinity(),
                                                        std::numeric_limits<double>::infinity()}));

// NaN is unequal even to itself, so it can't stand in the table above, which compares with
// EXPECT_EQ.
TEST(RoundToCentsSpecial, NaNIsReturnedUnchanged) {
    EXPECT_TRUE(std::isnan(roundToCents(std::nan(""))));
}

StatementTransaction transaction(std::optional<std::string> date, std::string description,
                                 double amount, std::optional<double> balance,
                                 std::optional<int> page) {
    StatementTransaction t;
    t.date = std::move(date);
    // Copied from the field, because the parameter has already been moved from.
    t.printedDate = t.date;
    t.description = std::move(description);
    t.amount = amount;
    t.balance = balance;
    t.page = page;
    return t;
}

TEST(ExportedTransactions, RowsCarryRoundedValuesPagesFromOneAndTheFirstFlagsOfTheirRow) {
    StatementAnalysis analysis;
    auto& transactions = analysis.summary.transactions;
    transactions.push_back(transaction("01/03/2024", "Coffee", -3.204, 996.796, 0));
    transactions.push_back(transaction(std::nullopt, "Salary", 1500, std::nullopt, std::nullopt));
    transactions.push_back(transaction("2024-03-05", "Rent", -900, 96.8, 2));
    // This adds yearFromPeriod on top of the verifier's own entry for index 2, and the two are not
    // merged.
    transactions[2].dateYearInferred = true;
    analysis.verification.rows = {
        {0, 0, {Flag::balanceBreak, Flag::unconfirmedRead}},
        {0, 0, {Flag::missingDate}}, // a second entry for the row does not count
        {2, 2, {Flag::yearFromPeriod}},
        {7, std::nullopt, {Flag::missingBalance}}, // no such transaction
    };
    using Row = StatementAnalysis::ExportedTransaction;
    // Pages 0 and 2 come out as 1 and 3. Salary has no verification entry, so its flag list is
    // empty rather than absent.
    const std::vector<Row> expected{
        {"01/03/2024", "Coffee", -3.2, 996.8, 1, {"balanceBreak", "unconfirmedRead"}},
        {std::nullopt, "Salary", 1500, std::nullopt, std::nullopt, {}},
        // The inferred year adds its name even where the verifier already gave it.
        {"2024-03-05", "Rent", -900, 96.8, 3, {"yearFromPeriod", "yearFromPeriod"}},
    };
    EXPECT_EQ(exportedTransactions(analysis), expected);
}

TEST(ExportedTransactionJSON, LeavesOutAbsentValuesAndNeedsDescriptionAmountAndFlags) {
    const StatementAnalysis::ExportedTransaction row{std::nullopt, "Salary",     1500,
                                                     std::nullopt, std::nullopt, {}};
    const Json json = row;
    EXPECT_EQ(json, Json::parse(R"({"description":"Salary","amount":1500.0,"flags":[]})"));
    EXPECT_EQ(json.get<StatementAnalysis::ExportedTransaction>(), row);
    // Each round erases one key from a fresh copy, so the error can come from that key alone.
    for (const char* missing : {"description", "amount", "flags"}) {
        Json partial = json;
        partial.erase(missing);
        EXPECT_THROW(partial.get<StatementAnalysis::ExportedTransaction>(), DecodingError)
            << missing;
    }
}

} // namespace
} // namespace vx
