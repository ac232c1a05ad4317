/*
 * Checks how the balance chain corrects signs and settles whether unsigned amounts are debits or
 * credits. Each test builds a Chain, whose tables, transactions and source columns refer to each
 * other by table id and transaction index, and then runs either one pass or the combined table
 * checks on it. The passes change the transactions in place; the sign passes also report each
 * change as a ChainRepair. Links are worked out from the transactions first, since they tell a
 * pass which row before a table it may count on.
 */
#include "statement/ChainDirections.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ChainFixture.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::Chain;
using testing::Line;

// The table argument is a position in chain.tables, while the links are made from that table's
// transaction indices. With the default starts no table opens a new account, so a later table may
// link to the one before it.
ChainLinks linksOf(const Chain& chain, std::size_t table, const AccountStartTables& starts = {}) {
    return chainLinks(chain.transactions,
                      fragmentRows(chain.transactions, chain.tables[table].table.id), starts);
}

TEST(ChainSigns, AmountWithTheWrongSignIsNegatedAndRecorded) {
    Chain chain;
    chain.add({{"-5.00", "1000.00"},
               {"-50.00", "950.00"},
               {"20.00", "930.00"},
               {"-25.00", "905.00"},
               {"-5.00", "900.00"}},
              TextSource::textLayer);
    const auto repairs = fixAmountSignsByChain(chain.transactions, chain.tables[0].table,
                                               chain.sources, linksOf(chain, 0), {}, {});
    ASSERT_EQ(repairs.size(), 1u);
    // The fields are the transaction index, the table column, the printed text, the new value and
    // whether a balance was changed. 950.00 to 930.00 is a fall of 20.00, so the printed 20.00
    // only fits as -20.00.
    EXPECT_EQ(repairs[0], (ChainRepair{2, 1, "20.00", -20.0, false}));
    EXPECT_DOUBLE_EQ(chain.transactions[2].amount, -20.0);
    EXPECT_EQ(chain.transactions[2].debit, 20.0);
    // The debit and credit fields have to follow the new sign, or the transaction would contradict
    // its own amount.
    EXPECT_EQ(chain.transactions[2].credit, std::nullopt);
}

TEST(ChainSigns, TwoCheckableStepsOfAnUnlinkedTableAreTooFewForSignFixes) {
    Chain chain;
    // 950.00 to 930.00 shows the same wrong sign as in the test above, but three rows give only
    // two steps, and with no table before it there is no further step to back the change.
    chain.add({{"-5.00", "1000.00"}, {"-50.00", "950.00"}, {"20.00", "930.00"}},
              TextSource::textLayer);
    EXPECT_TRUE(fixAmountSignsByChain(chain.transactions, chain.tables[0].table, chain.sources,
                                      linksOf(chain, 0), {}, {})
                    .empty());
}

TEST(ChainSigns, ShortContinuationIsSignFixedAgainstTheTableBefore) {
    const auto build = [] {
        Chain chain;
        chain.add({{"-5.00", "1000.00"},
                   {"-50.00", "950.00"},
                   {"-25.00", "925.00"},
                   {"-10.00", "915.00"}},
                  TextSource::textLayer);
        // On its own this table has one step, 905.00 to 900.00. The link to the last row before
        // it, 915.00, adds the step that shows 10.00 should be -10.00.
        chain.add({{"10.00", "905.00"}, {"-5.00", "900.00"}}, TextSource::textLayer,
                  ColumnRole::amount, 1);
        return chain;
    };
    Chain chain = build();
    const ChainLinks links = linksOf(chain, 1);
    auto repairs = fixAmountSignsByChain(chain.transactions, chain.tables[1].table, chain.sources,
                                         links, {}, {});
    ASSERT_EQ(repairs.size(), 1u);
    // Index 4 counts through both tables: the first holds transactions 0 to 3, so this is the
    // first row of the second table.
    EXPECT_EQ(repairs[0], (ChainRepair{4, 1, "10.00", -10.0, false}));

    // Not against a row whose own amount an earlier repair changed.
    Chain again = build();
    // Index 3 is the row the link starts from. Listing a repair of its amount takes away its
    // standing as evidence, and the sign stays as printed. The links of the first chain can be
    // reused because both builds number their transactions alike.
    repairs = fixAmountSignsByChain(again.transactions, again.tables[1].table, again.sources, links,
                                    {}, {{3, 1, "-16.00", -10.0, false}});
    EXPECT_TRUE(repairs.empty());
    EXPECT_DOUBLE_EQ(again.transactions[4].amount, 10.0);
}

TEST(ChainSigns, PositiveBalanceThatOnlyReconcilesAsNegativeIsNegated) {
    Chain chain;
    // 100.00 - 250.00 is -150.00, and -150.00 - 10.00 is the printed -160.00, so negating the
    // third balance mends the steps on both sides of it.
    chain.add(
        {{"-5.00", "300.00"}, {"-200.00", "100.00"}, {"-250.00", "150.00"}, {"-10.00", "-160.00"}},
        TextSource::textLayer);
    const auto repairs = fixBalanceSigns(chain.transactions, chain.tables[0].table, chain.sources,
                                         linksOf(chain, 0));
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], (ChainRepair{2, 2, "150.00", -150.0, true}));
    EXPECT_DOUBLE_EQ(*chain.transactions[2].balance, -150.0);
}

TEST(ChainSigns, NegativePrintedBalanceIsNeverMadePositive) {
    Chain chain;
    // The mirror image of the case above: 150.00 would mend both steps, since -100.00 + 250.00 =
    // 150.00 and 150.00 + 10.00 = 160.00. A printed minus sign is still kept.
    chain.add(
        {{"-5.00", "-300.00"}, {"200.00", "-100.00"}, {"250.00", "-150.00"}, {"10.00", "160.00"}},
        TextSource::textLayer);
    EXPECT_TRUE(
        fixBalanceSigns(chain.transactions, chain.tables[0].table, chain.sources, linksOf(chain, 0))
            .empty());
}

TEST(ChainSigns, CardSignConventionRunsNeitherSignStep) {
    Chain chain;
    chain.add(
        {{"-5.00", "300.00"}, {"-200.00", "100.00"}, {"-250.00", "150.00"}, {"-10.00", "-160.00"}},
        TextSource::textLayer);
    std::vector<ChainRepair> repairs;
    // The true before the repairs list stands for the card sign convention. The second call
    // differs only in that flag and finds the one balance to negate, so the flag alone held the
    // step back.
    runTableChainChecks({&chain.tables[0].table, std::nullopt, chain.tables[0].roles, 1, false},
                        chain.transactions, {}, true, repairs, chain.sources);
    EXPECT_TRUE(repairs.empty());
    runTableChainChecks({&chain.tables[0].table, std::nullopt, chain.tables[0].roles, 1, false},
                        chain.transactions, {}, false, repairs, chain.sources);
    EXPECT_EQ(repairs.size(), 1u);
}

// Gives amounts the form they have in a printed cell, so that the fixture parses them like any
// other text: 10 becomes "10.00".
std::string twoDecimals(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Unsigned amounts in one column; `rising` of the ten steps show the balance
// moving by exactly the amount.
Chain unsignedChain(int rising) {
    std::vector<Line> lines{{"5.00", "1000.00"}};
    double balance = 1000;
    for (int i = 0; i < 10; ++i) {
        const double amount = 10.0 + i;
        balance += i % 2 == 0 ? amount : -amount;
        // Rows past the rising ones get an offset that grows by 1000 each time, so steps between
        // two broken rows fail as well. With rising = 7 the eighth step prints 996 + 8000 =
        // 8996.00.
        const double printed = i < rising ? balance : balance + 1000.0 * (i + 1);
        lines.push_back({twoDecimals(amount), twoDecimals(printed)});
    }
    Chain chain;
    chain.add(lines, TextSource::textLayer);
    return chain;
}

TEST(ChainDirections, SevenOfTenStepsSettleTheDirections) {
    Chain chain = unsignedChain(7);
    const auto before = chain.transactions;
    inferChainDirections(chain.transactions, chain.tables[0].table, 1, linksOf(chain, 0));
    // Seven of ten steps just reach the share of 0.7. Rows 8 to 10 follow the broken steps, so the
    // chain says nothing about them and they keep their values as read.
    for (std::size_t i = 8; i < chain.transactions.size(); ++i)
        EXPECT_EQ(chain.transactions[i], before[i]) << i;
    for (std::size_t i = 1; i <= 7; ++i) {
        // Row i closes step i - 1, and the even steps raise the balance: 1000.00 to 1010.00 makes
        // row 1 a credit, 1010.00 to 999.00 makes row 2 a debit.
        const bool credit = (i - 1) % 2 == 0;
        EXPECT_EQ(chain.transactions[i].amount > 0, credit) << i;
        EXPECT_EQ(chain.transactions[i].credit.has_value(), credit) << i;
        EXPECT_EQ(chain.transactions[i].debit.has_value(), !credit) << i;
    }
}

// The table checks settle a lone unsigned money column beside a balance by
// the chain: the amounts the balance falls by are debits.
TEST(ChainDirections, TheTableChecksSignALoneUnsignedColumn) {
    Chain chain = unsignedChain(10);
    std::vector<ChainRepair> repairs;
    // The card flag is set here, which switches off the sign steps, so the signs can only come
    // from settling the directions.
    runTableChainChecks({&chain.tables[0].table, std::nullopt, chain.tables[0].roles, 1, false},
                        chain.transactions, {}, true, repairs, chain.sources);
    for (std::size_t i = 1; i < chain.transactions.size(); ++i) {
        const bool credit = (i - 1) % 2 == 0;
        EXPECT_EQ(chain.transactions[i].amount > 0, credit) << i;
        EXPECT_EQ(chain.transactions[i].debit.has_value(), !credit) << i;
    }
    // Settling a direction is no correction of a reading, so it leaves no entry in the repairs.
    EXPECT_TRUE(repairs.empty());
}

TEST(ChainDirections, TooFewTellingStepsKeepTheAmountsAsRead) {
    // Broken balances from step 7 on leave 6 telling steps (the jump into the
    // first broken row tells nothing); 6 < 0.7 x 10.
    Chain chain = unsignedChain(6);
    const auto before = chain.transactions;
    inferChainDirections(chain.transactions, chain.tables[0].table, 1, linksOf(chain, 0));
    EXPECT_EQ(chain.transactions, before);
}

// Credits printed further right than debits; the first row's amount placed at x.
Chain offsetChain(double creditX, double firstX) {
    Chain chain = unsignedChain(10);
    auto& rows = chain.tables[0].table.rows;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        TextFragment fragment = rows[r][1].fragments.front();
        // Row 0 is the header and row 1 the first transaction, which has no step before it. Table
        // row 2 therefore belongs to step 0, a credit, and credits and debits alternate from
        // there.
        const bool credit = r >= 2 && (r - 2) % 2 == 0;
        fragment.provenance.bbox.x = r == 1 ? firstX : credit ? creditX : 0.5;
        rows[r][1] = cellFromFragments({fragment});
    }
    return chain;
}

TEST(ChainDirections, FirstRowTakesTheDirectionOfTheNearerColumnEdge) {
    // No balance precedes the first row, so only its place on the page can tell its direction.
    // Credits stand 0.06 to the right of debits here, and the amount lines up with the credits.
    Chain apart = offsetChain(0.56, 0.56);
    inferChainDirections(apart.transactions, apart.tables[0].table, 1, linksOf(apart, 0));
    EXPECT_EQ(apart.transactions[0].credit, 5.0);
    EXPECT_DOUBLE_EQ(apart.transactions[0].amount, 5.0);

    Chain debitSide = offsetChain(0.56, 0.5);
    inferChainDirections(debitSide.transactions, debitSide.tables[0].table, 1,
                         linksOf(debitSide, 0));
    EXPECT_DOUBLE_EQ(debitSide.transactions[0].amount, -5.0);

    // Credits and debits are only 0.01 apart, too little to tell two columns, so the first row
    // stays as read.
    Chain close = offsetChain(0.51, 0.51);
    const StatementTransaction first = close.transactions[0];
    inferChainDirections(close.transactions, close.tables[0].table, 1, linksOf(close, 0));
    EXPECT_EQ(close.transactions[0], first);
}

TEST(ChainDirections, IndicatorColumnTakesPrecedence) {
    Chain chain = unsignedChain(10);
    // The copy keeps the table's id, so the transactions still belong to it after the fourth
    // column is added.
    ExtractedTable table = chain.tables[0].table;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        table.rows[r].push_back(cellFromFragments(
            {testing::word(r == 0 ? "Type" : "CR", 0.9, 0.2 + 0.02 * double(r), 0.02)}));
    const auto before = chain.transactions;
    std::vector<ChainRepair> repairs;
    runTableChainChecks(
        {&table,
         std::nullopt,
         {ColumnRole::description, ColumnRole::amount, ColumnRole::balance, ColumnRole::other},
         1,
         false},
        chain.transactions, {}, true, repairs, chain.sources);
    // All ten steps would settle the directions, as the lone column test shows. With a CR column
    // present the chain has to leave even the falling rows alone.
    EXPECT_EQ(chain.transactions, before);
}

} // namespace
} // namespace vx
