// One statement, two pages, two accounts, through the chain passes in the
// order extraction runs them: account boundaries, directions and signs, digit
// repair, suggestions and the consistency counts.

#include <gtest/gtest.h>

#include "ChainFixture.h"
#include "statement/AccountBoundaries.h"
#include "statement/ChainConsistency.h"
#include "statement/ChainDirections.h"
#include "statement/DigitSuggestions.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::Chain;

TextFragment label(const std::string& text, double y, int page) {
    return testing::word(text, 0.1, y, 0.3, 0.01, page);
}

TEST(ChainAcrossPages, TwoPagesTwoAccounts) {
    Chain chain;
    // Page 0: account 11111111.
    chain.add(
        {{"-5.00", "1000.00"}, {"-50.00", "950.00"}, {"-25.00", "925.00"}, {"-10.00", "915.00"}},
        TextSource::ocr, ColumnRole::amount, 0, 0.2);
    // Page 1: the account's last two rows, the first misread (10.00 read as 18.00) ...
    chain.add({{"-18.00", "905.00"}, {"-5.00", "900.00"}}, TextSource::ocr, ColumnRole::amount, 1,
              0.1);
    // ... then account 22222222, whose second amount lost its minus sign.
    chain.add(
        {{"-5.00", "5000.00"}, {"100.00", "4900.00"}, {"-50.00", "4850.00"}, {"-25.00", "4825.00"}},
        TextSource::ocr, ColumnRole::amount, 1, 0.6);

    Document document;
    document.pages.push_back(makePage(0, TextSource::ocr,
                                      {label("Account number 11111111", 0.15, 0)},
                                      {chain.tables[0].table}, PageRole::unknown, {}, {}));
    document.pages.push_back(
        makePage(1, TextSource::ocr,
                 {label("Account number 11111111", 0.05, 1), label("Account 22222222", 0.55, 1)},
                 {chain.tables[1].table, chain.tables[2].table}, PageRole::unknown, {}, {}));
    const AccountStartTables starts = AccountBoundaries::accountStartTables(document);
    EXPECT_EQ(starts, AccountStartTables{chain.tables[2].table.id});

    // Directions and signs: long tables first, then the short one.
    std::vector<ChainRepair> repairs;
    for (const std::size_t t : {0u, 2u, 1u})
        runTableChainChecks({&chain.tables[t].table, std::nullopt, chain.tables[t].roles, 1, false},
                            chain.transactions, starts, false, repairs, chain.sources);
    EXPECT_DOUBLE_EQ(chain.transactions[7].amount, -100.0);
    EXPECT_EQ(chain.transactions[7].debit, 100.0);

    // Digit repair in document order.
    for (const auto& entry : chain.tables) {
        const auto rows = fragmentRows(chain.transactions, entry.table.id);
        const auto made = repairChainReadings(
            chain.transactions, entry.table, false, chain.sources, {}, {}, false,
            chainLinks(chain.transactions, rows, starts), starts, repairs);
        repairs.insert(repairs.end(), made.begin(), made.end());
    }
    ASSERT_FALSE(repairs.empty());
    EXPECT_EQ(repairs.back(), (ChainRepair{4, 1, "-18.00", -10.0, false}));
    EXPECT_EQ(std::count_if(repairs.begin(), repairs.end(),
                            [](const ChainRepair& r) { return r.index == 4 || r.index == 6; }),
              1);

    // Every step holds now but the one between the two accounts.
    EXPECT_EQ(chainConsistency(chain.transactions), (ChainCounts{9, 8}));
    for (const auto& entry : chain.tables) {
        std::vector<StatementTransaction> own;
        for (const int i : fragmentRows(chain.transactions, entry.table.id))
            own.push_back(chain.transactions[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(digitSuggestionsForTable(entry.table, entry.roles, own).empty());
    }
}

} // namespace
} // namespace vx
