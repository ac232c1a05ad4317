/*
 * Runs analyzeStatement over statements built in memory and checks the transactions, balances,
 * printed totals, verdict and reasons that come back. Grids and text lines go through
 * statementDocument, which gives a one-page document holding the page words and the tables; a test
 * may then alter a cell, a template id or a stored verdict before the call. The shared grids are
 * constants, so a test that needs a variation works on its own copy. Some calls run inside
 * RuleSwitch::withRulesOff to show what a rule contributes. The last suite hands a summary and a
 * verdict straight to capCardVerdict.
 */
#include "verification/StatementAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "StatementFixture.h"
#include "core/RuleSwitch.h"
#include "grid/GridAssignment.h"

namespace vx {
namespace {

using StatementRules::analyzeStatement;
using testing::cardDocument;
using testing::Grid;
using testing::statementDocument;
using R = ColumnRole;
using Flag = StatementVerification::Flag;

// Roles are matched to grid columns by position, so this order must follow the header row of the
// grid it is used with.
const std::vector<R> paidOutPaidIn{R::date, R::description, R::debit, R::credit, R::balance};

// The balances form an unbroken chain: 1,000.00 - 25.50 = 974.50, - 60.00 = 914.50, + 1,500.00 =
// 2,414.50, - 400.00 = 2,014.50. The brought-forward row has a balance but no amount, so five data
// rows give four transactions. Changing one figure breaks the chain that several tests rely on.
const Grid currentAccount{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                          {"01 Mar 2024", "Balance brought forward", "", "", "1,000.00"},
                          {"01 Mar 2024", "CARD PAYMENT SHOP", "25.50", "", "974.50"},
                          {"02 Mar 2024", "DIRECT DEBIT GAS", "60.00", "", "914.50"},
                          {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00", "2,414.50"},
                          {"05 Mar 2024", "TRANSFER TO SAVINGS", "400.00", "", "2,014.50"}};

// The opening and closing lines agree with the first and last balance of the table, so the page
// text and the rows confirm each other.
Document currentAccountDocument() {
    return statementDocument(
        {{{"Current account statement", "Opening balance 1,000.00", "Closing balance 2,014.50"},
          currentAccount,
          paidOutPaidIn}});
}

// Amounts are signed, money out negative; an empty balance means the row prints none.
struct Expected {
    std::string description;
    double amount;
    std::optional<double> balance;
};

void expectTransactions(const StatementAnalysis& analysis, const std::vector<Expected>& expected) {
    const auto& transactions = analysis.summary.transactions;
    // The size check must come first, as the loop indexes both lists. Being fatal, it leaves this
    // helper on a mismatch, but the calling test still carries on with its own checks.
    ASSERT_EQ(transactions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(transactions[i].description, expected[i].description);
        // The amount gets a tiny tolerance for floating-point error, while the balance is compared
        // exactly, which also tells a missing balance from a zero one.
        EXPECT_NEAR(transactions[i].amount, expected[i].amount, 1e-9);
        EXPECT_EQ(transactions[i].balance, expected[i].balance);
    }
}

TEST(StatementAnalysis, ReadsACleanCurrentAccount) {
    const Document document = currentAccountDocument();
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    expectTransactions(analysis, {{"CARD PAYMENT SHOP", -25.50, 974.50},
                                  {"DIRECT DEBIT GAS", -60.00, 914.50},
                                  {"SALARY ACME LTD", 1500.00, 2414.50},
                                  {"TRANSFER TO SAVINGS", -400.00, 2014.50}});
    EXPECT_EQ(analysis.summary.openingBalance, 1000.00);
    EXPECT_EQ(analysis.summary.reconciles, true);
    // The summary's opening balance and the printed totals are separate results, so both are
    // checked even though they hold the same 1,000.00 here.
    EXPECT_EQ(analysis.totals.opening, 1000.00);
    EXPECT_EQ(analysis.totals.closing, 2014.50);
    EXPECT_FALSE(analysis.cardConvention);
    EXPECT_FALSE(analysis.monthFirst);
    EXPECT_EQ(analysis.pathLabel(), "generic");
    EXPECT_EQ(analysis.templateId, std::nullopt);
    EXPECT_EQ(analysis.tables, allTables(document));
    EXPECT_EQ(analysis.verification.transactions, 4);
    EXPECT_EQ(analysis.verdict(), ImportVerdict::safe);
    EXPECT_TRUE(analysis.verified());
    // All four transactions are checked against the chain, the first one too, because the
    // brought-forward row supplies the balance before it.
    EXPECT_EQ(analysis.verification.chainChecked, 4);
    // Rows holds entries for transactions that have something to note, so a clean statement leaves
    // it empty.
    EXPECT_TRUE(analysis.verification.rows.empty());
    EXPECT_TRUE(analysis.accountStartTables.empty());
    // The analysis reads a copy: equal inputs give equal results.
    const auto again = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(again.summary.transactions, analysis.summary.transactions);
    EXPECT_EQ(again.verification, analysis.verification);
}

// A page the file could not hand out may have held rows: a reading whose
// every check passes is still only fit for review.
TEST(StatementAnalysis, AnUnreadablePageLeavesTheReadingForReview) {
    Document document = currentAccountDocument();
    // The index is taken before the page is appended, so it equals the new page's position. The
    // page carries no words and no table, just one box covering the unit square.
    Page lost = makePage(static_cast<int>(document.pages.size()), TextSource::textLayer, {}, {},
                         PageRole::unknown, {BoundingBox{0, 0, 1, 1}}, {});
    document.pages.push_back(lost);
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(analysis.verification.transactions, 4);
    EXPECT_EQ(analysis.verdict(), ImportVerdict::review);
    // Page indexes start at 0 and the message counts from 1: the lost page has index 1 and is
    // reported as page 2.
    const std::string reason = "page " + std::to_string(lost.index + 1) +
                               " could not be read: rows printed on it may be missing";
    EXPECT_NE(std::find(analysis.verification.reasons.begin(), analysis.verification.reasons.end(),
                        reason),
              analysis.verification.reasons.end());
}

// Numeric dates that never show a day above 12 leave the order open.
const Grid openDates{{"Date", "Description", "Amount", "Balance"},
                     {"03/04/2024", "Coffee", "-3.00", "97.00"},
                     {"05/06/2024", "Refund", "10.00", "107.00"}};

// Both dates are valid either way round, 03/04 being 3 April or 4 March, so the rows give no
// evidence about the order.
Document openDatesDocument() {
    return statementDocument(
        {{{"Statement"}, openDates, std::vector{R::date, R::description, R::amount, R::balance}}});
}

// The user types a money cell: a number replaces the value; a text that is not
// a number keeps the row as a transaction whose amount is unread, flagged and
// named, and the statement is never safe. The same text read from the page
// (not typed) is no amount and leaves no transaction, as before.
TEST(StatementAnalysis, ATypedAmountThatIsNotANumberKeepsItsRowUnread) {
    struct Case {
        const char* typed;
        bool byUser;
        // Number of transactions expected: 4 when the edited row survives, 3 when it drops out.
        std::size_t transactions;
        bool safe;
    };
    // The typed 60.00 equals the printed value, so it shows that an edit alone does not cost the
    // safe verdict. The two "abc" cases differ just in where the text came from. Without the gas
    // row, the balance goes from 974.50 to 2,414.50, a step of 1,440.00 that the 1,500.00 salary
    // does not explain.
    const Case cases[] = {
        {"60.00", true, 4, true},
        {"abc", true, 4, false},
        {"abc", false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.byUser ? " typed" : " read"));
        Document document = currentAccountDocument();
        // Row 0 is the header and row 1 the brought-forward line, so row 3 is the gas payment. The
        // reference points into the document, so assigning to it changes what is analyzed; the
        // assertion below catches a reordered grid.
        Cell& cell = document.pages[0].tables[0].rows[3][2]; // DIRECT DEBIT GAS, paid out
        ASSERT_EQ(cell.text, "60.00");
        // Both branches build the new cell from the old one's position or provenance before the
        // assignment replaces it. The page's own word list still says 60.00, so the outcome
        // depends on the table cell.
        cell = c.byUser
                   ? GridAssignment::userEditCell(c.typed, 0, cell.fragments[0].bbox())
                   : cellFromFragments({TextFragment{c.typed, cell.fragments[0].provenance,
                                                     std::nullopt, std::nullopt, std::nullopt}});
        const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
        const auto& transactions = analysis.summary.transactions;
        ASSERT_EQ(transactions.size(), c.transactions);
        EXPECT_EQ(analysis.verdict() == ImportVerdict::safe, c.safe);
        // The remaining checks need a row that was kept but not read. A typed number has nothing
        // flagged, and text read from the page leaves no transaction to inspect.
        if (c.safe || !c.byUser)
            continue;
        // Transaction indexes skip the header and the brought-forward row, so grid row 3 becomes
        // transaction 1.
        EXPECT_EQ(transactions[1].description, "DIRECT DEBIT GAS");
        // Zero stands in for the unread amount here; the flag and the reason below are what tell
        // it from a real zero.
        EXPECT_EQ(transactions[1].amount, 0);
        EXPECT_FALSE(analysis.verified());
        const auto& rows = analysis.verification.rows;
        // Entries are looked up by their transaction index, since their position in the list need
        // not match it.
        const auto flagged =
            std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.index == 1; });
        ASSERT_NE(flagged, rows.end());
        EXPECT_NE(std::find(flagged->flags.begin(), flagged->flags.end(), Flag::unconfirmedRead),
                  flagged->flags.end());
        const auto& reasons = analysis.verification.reasons;
        EXPECT_NE(std::find_if(reasons.begin(), reasons.end(),
                               [](const std::string& reason) {
                                   // The escapes are curly quotation marks around the typed text.
                                   // A substring search leaves the rest of the message free to
                                   // change.
                                   return reason.find("\u201Cabc\u201D is not a number") !=
                                          std::string::npos;
                               }),
                  reasons.end())
            << ::testing::PrintToString(reasons);
    }
}

TEST(StatementAnalysis, DateOrderComesFromTheCallerTheDatesOrTheFallback) {
    const Document document = openDatesDocument();

    // The caller's explicit choice beats the opposite preference, and nothing is reported as
    // inferred because the dates were not what decided it.
    const auto given = analyzeStatement(document, true, DateOrderPreference::dayFirst);
    EXPECT_TRUE(given.monthFirst);
    EXPECT_EQ(given.inferredMonthFirst, std::nullopt);

    // With no explicit choice and undecided dates, the preference settles the order. It still does
    // not count as inferred.
    const auto preferred =
        analyzeStatement(document, std::nullopt, DateOrderPreference::monthFirst);
    EXPECT_TRUE(preferred.monthFirst);
    EXPECT_EQ(preferred.inferredMonthFirst, std::nullopt);

    // With the fallback rule off the same preference is ignored and the reading stays day first.
    RuleSwitch::withRulesOff({Rule::dateOrderFallback}, [&] {
        const auto fallback =
            analyzeStatement(document, std::nullopt, DateOrderPreference::monthFirst);
        EXPECT_FALSE(fallback.monthFirst);
        EXPECT_EQ(fallback.inferredMonthFirst, std::nullopt);
    });

    // A day above 12 in first place proves day first whatever the preference.
    Grid proven = openDates;
    // The copy keeps the shared grid unchanged. Neither 13 nor 15 can be a month, so both rows
    // agree on day first.
    proven[1][0] = "13/04/2024";
    proven[2][0] = "15/06/2024";
    const auto printed = analyzeStatement(
        statementDocument(
            {{{"Statement"}, proven, std::vector{R::date, R::description, R::amount, R::balance}}}),
        std::nullopt, DateOrderPreference::monthFirst);
    EXPECT_FALSE(printed.monthFirst);
    // The value false is a finding, day first proved by the dates, and differs from the empty
    // value expected above, where nothing was proved.
    EXPECT_EQ(printed.inferredMonthFirst, false);
}

// Purchases are printed positive and the payment negative, the reverse of an account's signs. They
// add up to 30.00 spent and 50.00 paid, the figures the summary lines carry.
const Grid cardRows{{"Date", "Description", "Amount"},
                    {"03 Jan 2024", "BOOKSHOP", "20.00"},
                    {"05 Jan 2024", "GROCER", "10.00"},
                    {"07 Jan 2024", "PAYMENT THANK YOU", "-50.00"}};

Document cardStatement(std::vector<std::string> lines) {
    return statementDocument(
        {{std::move(lines), cardRows, std::vector{R::date, R::description, R::amount}}});
}

TEST(StatementAnalysis, ReadsACardStatementWithTheCardConvention) {
    // The figures prove the card reading: 100.00 - 50.00 + 30.00 = 80.00, with the payments
    // lowering the debt and the purchases raising it.
    const auto document =
        cardStatement({"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00"});
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_TRUE(analysis.cardConvention);
    // The card convention flips the printed signs: 20.00 becomes -20.00 and -50.00 becomes 50.00.
    // With no balance column, the balances stay empty.
    expectTransactions(analysis, {{"BOOKSHOP", -20.00, std::nullopt},
                                  {"GROCER", -10.00, std::nullopt},
                                  {"PAYMENT THANK YOU", 50.00, std::nullopt}});

    // With detection and the figures' proof off only the page's card phrases
    // count, and this page prints one.
    RuleSwitch::withRulesOff({Rule::cardStatement, Rule::figuresChooseReading}, [&] {
        // That single phrase does not establish a card, so the bookshop amount keeps its printed
        // sign and comes out as money in. Using at() turns an empty list into a reported failure
        // instead of undefined behaviour.
        const auto off = analyzeStatement(document, std::nullopt, std::nullopt);
        EXPECT_FALSE(off.cardConvention);
        EXPECT_NEAR(off.summary.transactions.at(0).amount, 20.00, 1e-9);
    });
}

TEST(StatementAnalysis, ANamedTemplateWithoutARegisteredOneReadsGenericallyAndSaysSo) {
    auto document = currentAccountDocument();
    document.templateId = "acme-current";
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    // The template id is kept in the result and in the label even though the rows are read
    // generically, and the first reason tells the user which template was named.
    EXPECT_EQ(analysis.templateId, "acme-current");
    EXPECT_EQ(analysis.pathLabel(), "template:acme-current");
    ASSERT_FALSE(analysis.verification.reasons.empty());
    EXPECT_EQ(analysis.verification.reasons.front(), "template: acme-current");
    EXPECT_EQ(analysis.summary.transactions.size(), 4u);
}

TEST(StatementAnalysis, TemplateDocumentTakesMissingBalancesFromThePageLines) {
    // The table prints no brought-forward row; the page lines carry the balances.
    Grid rows{currentAccount[0]};
    // Starting at the third grid row skips the header, already copied, and the brought-forward
    // row.
    rows.insert(rows.end(), currentAccount.begin() + 2, currentAccount.end());
    const std::vector<std::string> lines{
        "Balance brought forward 1,000.00",
        "Opening balance 5.00",             // the first opening line wins
        "Balance carried forward 1,500.00", // replaced by the later carried-forward line
        "Balance carried forward 2,014.50",
        "New balance 7.00", // a later closing line does not replace it
    };
    auto document = statementDocument({{lines, rows, paidOutPaidIn}});

    // Without a template id the page lines do not fill the summary, although the same lines are
    // present.
    const auto generic = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(generic.summary.openingBalance, std::nullopt);

    document.templateId = "acme-current";
    const auto filled = analyzeStatement(document, std::nullopt, std::nullopt);
    // The chosen lines fit the rows: 1,000.00 - 25.50 - 60.00 + 1,500.00 - 400.00 = 2,014.50.
    // Picking 5.00, 1,500.00 or 7.00 instead would break the sum.
    EXPECT_EQ(filled.summary.openingBalance, 1000.00);
    EXPECT_EQ(filled.summary.closingBalance, 2014.50);
    EXPECT_EQ(filled.summary.reconciles, true);
    // Four printed balances give three steps between neighbouring rows. The opening balance taken
    // from the lines does not add a fourth.
    EXPECT_EQ(filled.summary.balanceCheckable, 3);
    EXPECT_EQ(filled.summary.balanceConsistent, 3);
}

TEST(StatementAnalysis, AmbiguousRowsAreNotedOnTheirRows) {
    auto document = currentAccountDocument();
    // The numbers are transaction indexes. 1 is the gas payment, and 99 lies beyond the four
    // transactions, so it must be ignored.
    document.ambiguousRows = std::vector{1, 99};
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    const auto& rows = analysis.verification.rows;
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.index == 1; });
    ASSERT_NE(row, rows.end());
    EXPECT_NE(std::find(row->flags.begin(), row->flags.end(), Flag::ambiguousReading),
              row->flags.end());
    EXPECT_TRUE(
        std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r.index == 99; }));
    ASSERT_FALSE(analysis.verification.reasons.empty());
    // The count covers rows that exist: two indexes went in, but the message says 1 row.
    EXPECT_EQ(analysis.verification.reasons.back(),
              "another reading of the page balances as well with different values on 1 row");
}

// The box's own labels are read as the printed totals: payments and credits
// 50, purchases 30, which only the card reading of the table matches.
const std::string cardBox =
    "Previous balance 100.00 Payments & credits 50.00 Purchases 30.00 New balance 80.00";
// Expected when matching totals are the sole evidence: two errors that cancel out would leave the
// sums unchanged.
constexpr std::string_view totalsOnlyReason =
    "the printed totals check the amounts only as a whole: confirm the rows before import";
constexpr std::string_view capReason =
    "verdict capped at generic result: statement has no running balance";

TEST(StatementAnalysis, CardStatementIsCheckedByItsPrintedTotals) {
    const auto document = cardStatement({cardBox});
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    ASSERT_TRUE(analysis.cardConvention);
    // The totals match the rows once the signs are flipped: 50.00 came in, and 20.00 + 10.00 =
    // 30.00 went out.
    EXPECT_EQ(analysis.totals.credits, 50.00);
    EXPECT_EQ(analysis.totals.debits, 30.00);
    EXPECT_EQ(analysis.verdict(), ImportVerdict::checkRows);
    EXPECT_FALSE(analysis.verified());
    ASSERT_FALSE(analysis.verification.reasons.empty());
    EXPECT_EQ(analysis.verification.reasons.front(), totalsOnlyReason);

    // Turning this rule off lifts the same statement from checkRows to safe, which shows that the
    // rule, not a failed check, held the verdict down.
    RuleSwitch::withRulesOff({Rule::repairsNotSafe}, [&] {
        const auto trusted = analyzeStatement(document, std::nullopt, std::nullopt);
        EXPECT_EQ(trusted.verdict(), ImportVerdict::safe);
        EXPECT_TRUE(trusted.verified());
    });
}

// The label lists know "Total debits" but not a box's bare "Debits" and
// "Credits": the box that proved the card gives the totals.
TEST(StatementAnalysis, CardTotalsComeFromABoxOfDebitsAndCredits) {
    // The box balances as 100.00 + 30.00 - 50.00 = 80.00. The default table of cardDocument
    // supplies rows with the same sums.
    const auto analysis = analyzeStatement(cardDocument({"Previous Balance 100.00", "Debits 30.00",
                                                         "Credits 50.00", "New Balance 80.00"}),
                                           std::nullopt, std::nullopt);
    ASSERT_TRUE(analysis.cardConvention);
    EXPECT_EQ(analysis.totals.credits, 50.00);
    EXPECT_EQ(analysis.totals.debits, 30.00);
    EXPECT_EQ(analysis.verdict(), ImportVerdict::checkRows);
}

// The name becomes part of the test name, so it must be unique and use letters and digits. The
// generic verdict is text, as stored on the document, which allows a value that cannot be parsed.
struct TemplateCapCase {
    std::string name;
    std::optional<std::string> genericVerdict;
    ImportVerdict verdict;
    // True when the cap must have lowered the verdict and added its reason.
    bool capped;
};

class RunningBalanceCap : public ::testing::TestWithParam<TemplateCapCase> {};

// A document read under a template whose statement prints no running balance
// keeps no more than its generic reading's verdict, or review without one.
// This account prints signed amounts and its totals, no balance.
TEST_P(RunningBalanceCap, KeepsNoMoreThanTheGenericVerdict) {
    const Grid signedAmounts{{"Date", "Description", "Amount"},
                             {"03 Jan 2024", "BOOKSHOP", "-20.00"},
                             {"05 Jan 2024", "GROCER", "-10.00"},
                             {"07 Jan 2024", "SALARY", "50.00"}};
    // Printed totals and rows agree, 50.00 in and 20.00 + 10.00 = 30.00 out, so the cap is what
    // can lower the result.
    auto document = statementDocument({{{"Total credits 50.00 Total debits 30.00"},
                                        signedAmounts,
                                        std::vector{R::date, R::description, R::amount}}});
    document.templateId = "acme-card";
    document.genericVerdict = GetParam().genericVerdict;
    // With the rule on, a statement checked just by its totals stops at checkRows, and the case
    // expecting safe could not pass.
    RuleSwitch::withRulesOff({Rule::repairsNotSafe}, [&] {
        const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
        EXPECT_EQ(analysis.verdict(), GetParam().verdict);
        EXPECT_EQ(analysis.verified(), GetParam().verdict == ImportVerdict::safe);
        const auto& reasons = analysis.verification.reasons;
        // Front and back must be different entries: with one reason, the template line would be
        // both. A failure here leaves the lambda, not the whole test.
        ASSERT_GE(reasons.size(), 2u);
        EXPECT_EQ(reasons.front(), "template: acme-card");
        EXPECT_EQ(reasons.back() == capReason, GetParam().capped);
    });
}

// A missing and an unreadable generic verdict both fall to review. A stored checkRows becomes the
// ceiling, while a stored safe lowers nothing and so adds no cap reason.
INSTANTIATE_TEST_SUITE_P(
    GenericVerdicts, RunningBalanceCap,
    ::testing::Values(
        TemplateCapCase{"NoGenericVerdict", std::nullopt, ImportVerdict::review, true},
        TemplateCapCase{"UnreadableGenericVerdict", "excellent", ImportVerdict::review, true},
        TemplateCapCase{"WeakerGenericVerdict", "checkRows", ImportVerdict::checkRows, true},
        TemplateCapCase{"EqualGenericVerdict", "safe", ImportVerdict::safe, false}),
    [](const auto& info) { return info.param.name; });

TEST(RunningBalanceCapOnAChain, AStatementWithARunningBalanceIsNotCapped) {
    auto document = currentAccountDocument();
    document.templateId = "acme-current";
    // The weak stored verdict would pull the result down to review if the cap applied. The balance
    // column keeps it out, so the result stays safe with the template line as its single reason.
    document.genericVerdict = "review";
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(analysis.verdict(), ImportVerdict::safe);
    EXPECT_EQ(analysis.verification.reasons, std::vector<std::string>{"template: acme-current"});
}

// An empty total means the statement does not print it. Before and after are the verdicts around
// the call; they differ exactly when the cap must act.
struct CardCapCase {
    std::string name;
    std::optional<double> credits;
    std::optional<double> debits;
    ImportVerdict before;
    ImportVerdict after;
};

class CardCap : public ::testing::TestWithParam<CardCapCase> {};

TEST_P(CardCap, SafeOnlyWhenBothPrintedTotalsMatchTheSums) {
    StatementSummary summary;
    // The sums to compare are 50.00 in and 30.00 out. Setting the amounts alone is enough for this
    // check.
    for (const double amount : {-20.0, -10.0, 50.0}) {
        StatementTransaction transaction;
        transaction.amount = amount;
        summary.transactions.push_back(transaction);
    }
    StatementVerification verification;
    verification.verdict = GetParam().before;
    // The flag must agree with the verdict from the start, as the test later expects the two to
    // agree after the call. The single reason makes an added one visible in the count.
    verification.verified = GetParam().before == ImportVerdict::safe;
    verification.reasons = {"checked"};
    StatementRules::capCardVerdict(
        verification, summary,
        PrintedTotals{std::nullopt, std::nullopt, GetParam().credits, GetParam().debits});
    EXPECT_EQ(verification.verdict, GetParam().after);
    EXPECT_EQ(verification.verified, GetParam().after == ImportVerdict::safe);
    const bool capped = GetParam().before != GetParam().after;
    EXPECT_EQ(verification.reasons.size(), capped ? 2u : 1u);
    if (capped) {
        EXPECT_EQ(verification.reasons.back(), "card statement verdict capped at checkRows: "
                                               "transaction sums do not match printed totals");
    }
}

// A difference of 0.004 passes and a full cent does not. One matching total is not enough, and
// swapped totals fail because credits and debits are compared separately. The last case has the
// same mismatch as the cent case but starts below safe, so it is left alone.
INSTANTIATE_TEST_SUITE_P(
    Totals, CardCap,
    ::testing::Values(
        CardCapCase{"Match", 50.00, 30.00, ImportVerdict::safe, ImportVerdict::safe},
        CardCapCase{"WithinTolerance", 50.004, 29.996, ImportVerdict::safe, ImportVerdict::safe},
        CardCapCase{"CreditsOffByACent", 50.01, 30.00, ImportVerdict::safe,
                    ImportVerdict::checkRows},
        CardCapCase{"DebitsMissing", 50.00, std::nullopt, ImportVerdict::safe,
                    ImportVerdict::checkRows},
        CardCapCase{"SwappedTotals", 30.00, 50.00, ImportVerdict::safe, ImportVerdict::checkRows},
        CardCapCase{"OnlySafeIsCapped", 50.01, 30.00, ImportVerdict::asPrinted,
                    ImportVerdict::asPrinted}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vx
