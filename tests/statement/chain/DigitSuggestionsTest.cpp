#include "statement/DigitSuggestions.h"

#include <gtest/gtest.h>

#include "ChainFixture.h"
#include "statement/BalanceChainRepair.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::Chain;

TEST(DigitSuggestions, ProposesTheOneDigitReadingThatMendsThisStepAndTheNext) {
    Chain chain;
    chain.add({{"-5.00", "1000.00"}, {"1,284.50", "2234.50"}, {"-34.50", "2200.00"}},
              TextSource::textLayer);
    const auto before = chain.transactions;
    const auto suggestions =
        digitSuggestionsForTable(chain.tables[0].table, chain.tables[0].roles, chain.transactions);
    // The balance reading 2284.50 mends the step but breaks the next one: not proposed.
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0],
              (DigitSuggestion{chain.tables[0].table.id, 2, 1, "1,284.50", "1,234.50"}));
    // Proposed only: nothing is applied.
    EXPECT_EQ(chain.transactions, before);
}

TEST(DigitSuggestions, ABalanceCellCanBeSuggested) {
    Chain chain;
    chain.add({{"-5.00", "1000.00"}, {"-10.00", "995.00"}, {"-10.00", "980.00"}},
              TextSource::textLayer);
    const Uuid id = chain.tables[0].table.id;
    // 995.00 breaks the steps on both sides: its reading 990.00 mends both. The
    // last step, seen alone, can also be mended in its own cells; each broken
    // step gets its proposals, and the user chooses.
    EXPECT_EQ(
        digitSuggestionsForTable(chain.tables[0].table, chain.tables[0].roles, chain.transactions),
        (std::vector<DigitSuggestion>{{id, 2, 2, "995.00", "990.00"},
                                      {id, 3, 1, "-10.00", "-15.00"},
                                      {id, 3, 2, "980.00", "985.00"}}));
}

TEST(DigitSuggestions, NothingForShortTablesOrUnreadableCells) {
    Chain two;
    two.add({{"-5.00", "1000.00"}, {"1,284.50", "2234.50"}}, TextSource::textLayer);
    EXPECT_TRUE(digitSuggestionsForTable(two.tables[0].table, two.tables[0].roles, two.transactions)
                    .empty());

    Chain unreadable;
    unreadable.add({{"-5.00", "1000.00"}, {"n/a", "1020.00"}, {"-20.00", "1000.00"}},
                   TextSource::textLayer);
    // The amount reads as nothing; only the balance could be suggested, and no
    // one-digit change of 1020.00 equals 1000.00 + 0.
    EXPECT_TRUE(digitSuggestionsForTable(unreadable.tables[0].table, unreadable.tables[0].roles,
                                         unreadable.transactions)
                    .empty());
}

TEST(DigitSuggestions, AlternativesAreOneDigitVariantsThatRead) {
    const auto alternatives = digitAlternatives("12");
    ASSERT_EQ(alternatives.size(), 20u);
    EXPECT_EQ(alternatives.front(), (std::pair<std::string, double>{"02", 2.0}));
    EXPECT_EQ(alternatives[9], (std::pair<std::string, double>{"2", 2.0}));
    EXPECT_EQ(alternatives.back(), (std::pair<std::string, double>{"1", 1.0}));
    EXPECT_EQ(digitAlternatives("12"), alternatives); // served from the memo
}

} // namespace
} // namespace vx
