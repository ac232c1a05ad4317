/*
 * Checks the exact wording, numbering and counts that the statement text functions derive from an
 * analysis. The row tests build a StatementAnalysis with small factories, attach flags and repairs
 * by row index, and read the result of statementRows. The verdict tests run one table of cases
 * through verdictTitle and verdictExplanation, and the last group calls the formatting functions
 * with plain values. Expectations are mostly whole strings, so a change of wording, punctuation or
 * order fails here. The process locale is the one piece of outside state touched, and the money
 * test sets it to "C" when it ends.
 */
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/statement/StatementTexts.h"

namespace vx {
namespace {

using Flag = StatementVerification::Flag;

// A nullopt date or balance stands for a cell with nothing printed. Fields without a parameter,
// such as dateFilledDown or dateYearInferred, keep their defaults, so a test that depends on them
// sets them afterwards.
StatementTransaction transactionOf(std::optional<std::string> date, double amount,
                                   std::optional<double> balance,
                                   std::string description = "Rent") {
    StatementTransaction t;
    t.date = std::move(date);
    t.description = std::move(description);
    t.amount = amount;
    t.balance = balance;
    return t;
}

// Fills the transactions alone. Flags, repairs and left-out rows stay as default construction
// leaves them, and each test adds the parts it is about.
StatementAnalysis analysisOf(std::vector<StatementTransaction> transactions) {
    StatementAnalysis analysis;
    analysis.summary.transactions = std::move(transactions);
    return analysis;
}

// The index is the zero-based position in summary.transactions. It is not checked here, which lets
// a test pass -1 or a position past the end.
StatementVerification::RowFlag flagsAt(int index, std::vector<Flag> flags) {
    return {index, std::nullopt, std::move(flags)};
}

// ---- Rows ----

TEST(StatementRowsTest, NoTransactionsGiveNoRowsWhateverTheFlagsAndRepairsSay) {
    StatementAnalysis analysis;
    analysis.verification.rows = {flagsAt(0, {Flag::balanceBreak})};
    // The second value selects the repaired cell: later tests expect 2 to give the amount text and
    // 3 the balance text. The third is the printed text that is quoted in the message.
    analysis.summary.repairs = {{0, 2, "1.00", 1.0, false}};
    EXPECT_TRUE(statementRows(analysis).empty());
}

// Rows the reading left out follow the transactions with their note, are
// no marked transactions, and say so in their label and in the caption.
TEST(StatementRowsTest, LeftOutRowsFollowTheTransactionsWithTheirNote) {
    auto analysis = analysisOf({transactionOf("01/02", -5, 95), transactionOf("02/02", -5, 90)});
    analysis.leftOutRows = {transactionOf("03/03", -15, std::nullopt, "SOFA 3/3")};
    const auto rows = statementRows(analysis);
    // ASSERT rather than EXPECT, because the lines below index up to rows[2] and must not run on a
    // shorter vector.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_FALSE(rows[0].leftOut);
    EXPECT_TRUE(rows[2].leftOut);
    // Numbering continues after the transactions: with two of them, the first left-out row gets
    // index 2.
    EXPECT_EQ(rows[2].index, 2);
    EXPECT_EQ(rows[2].checks, std::vector<std::string>{std::string(leftOutExplanation)});
    // The left-out row does carry a check text, yet it is not counted, so the count cannot rest on
    // non-empty checks alone.
    EXPECT_EQ(markedRowCount(rows), 0);
    // Compares only the start of the label, leaving the text after the amount open. "Left out"
    // stands where other rows have "Row 3".
    EXPECT_TRUE(rowLabel(rows[2]).starts_with("Left out, 03/03, SOFA 3/3, amount -15.00"));
    EXPECT_EQ(captionCount(2, 0, 1), "2 transactions \u00B7 1 left out");
}

TEST(StatementRowsTest, MissingBalanceIsExplainedOnlyWhenSomeRowHasABalance) {
    // Same flag and same first row in both halves. What differs is that the second analysis has a
    // balance of 5 on another row, and this alone makes the missing one worth explaining.
    auto without = analysisOf({transactionOf("01/02", 1, std::nullopt)});
    without.verification.rows = {flagsAt(0, {Flag::missingBalance})};
    EXPECT_TRUE(statementRows(without)[0].checks.empty());

    auto with = analysisOf({transactionOf("01/02", 1, std::nullopt), transactionOf("01/03", 1, 5)});
    with.verification.rows = {flagsAt(0, {Flag::missingBalance})};
    EXPECT_EQ(statementRows(with)[0].checks,
              std::vector<std::string>{"No balance printed, so this amount is not checked"});
}

TEST(StatementRowsTest, MissingDateSaysWhetherADateWasPrinted) {
    // Both rows get the same flag, and the text follows from the transaction: nullopt means no
    // date was printed, while "3x/02" was printed but is not a date.
    auto analysis = analysisOf({transactionOf(std::nullopt, 1, 1), transactionOf("3x/02", 1, 2)});
    analysis.verification.rows = {flagsAt(0, {Flag::missingDate}), flagsAt(1, {Flag::missingDate})};
    const auto rows = statementRows(analysis);
    EXPECT_EQ(rows[0].checks, std::vector<std::string>{"No date"});
    EXPECT_EQ(rows[1].checks, std::vector<std::string>{"Date could not be read as a date"});
}

// An unproven date says why: one the recogniser read on the row, or one
// carried from the row above (shown with an arrow in the table).
TEST(StatementRowsTest, AnUnprovenDateNamesItsOwnReason) {
    auto carried = transactionOf("01/02", -5, 90);
    // Both rows have the same date text and the same flag, so dateFilledDown is what selects the
    // second message.
    carried.dateFilledDown = true;
    auto analysis = analysisOf({transactionOf("01/02", -5, 95), carried});
    analysis.verification.rows = {flagsAt(0, {Flag::dateUnproven}),
                                  flagsAt(1, {Flag::dateUnproven})};
    const auto rows = statementRows(analysis);
    EXPECT_EQ(rows[0].checks, std::vector<std::string>{"Date read by OCR: a one-digit misread "
                                                       "would also fit here, so compare it with "
                                                       "the page"});
    EXPECT_EQ(rows[1].checks,
              std::vector<std::string>{"Date carried from the row above: no date is printed on "
                                       "this row, so compare it with the page"});
}

TEST(StatementRowsTest, ARepairMarksARowWhoseOnlyFlagHasNoText) {
    auto analysis = analysisOf({transactionOf("01/02", 1, 1), transactionOf("01/03", 1, 2)});
    // repairedByChain yields no text of its own. Row 0 has the flag but no repair entry and stays
    // unmarked; row 1 gets its message from the entry in summary.repairs.
    analysis.verification.rows = {flagsAt(0, {Flag::repairedByChain}),
                                  flagsAt(1, {Flag::repairedByChain})};
    // The printed text ends in a letter O, not a zero. The message must quote it unchanged instead
    // of showing the corrected value 2.0.
    analysis.summary.repairs = {{1, 3, "2.0O", 2.0, true}};
    const auto rows = statementRows(analysis);
    EXPECT_FALSE(rows[0].marked());
    EXPECT_TRUE(rows[1].checks.empty());
    EXPECT_EQ(rows[1].repairs, std::vector<std::string>{"Balance corrected so the balances add up "
                                                        "\u00B7 the page prints \u201C2.0O\u201D"});
    EXPECT_TRUE(rows[1].balanceRepaired);
    EXPECT_FALSE(rows[1].amountRepaired);
}

TEST(StatementRowsTest, TheFirstFlagEntryOfARowWins) {
    auto analysis = analysisOf({transactionOf("01/02", 1, 1)});
    // Two entries for the same row are neither merged nor overwritten: the balanceBreak of the
    // second one must not appear.
    analysis.verification.rows = {flagsAt(0, {Flag::dateOutOfOrder}),
                                  flagsAt(0, {Flag::balanceBreak})};
    EXPECT_EQ(statementRows(analysis)[0].checks, std::vector<std::string>{"Date is out of order"});
}

TEST(StatementRowsTest, AmountAndBalanceRepairsKeepTheirOrderAndEmptyPrintedText) {
    auto analysis = analysisOf({transactionOf("01/02", 1, 1)});
    analysis.verification.rows = {flagsAt(0, {Flag::balanceBreak, Flag::balanceBreak})};
    // The balance repair is listed before the amount repair to show that messages follow list
    // order, not column order. Empty printed text still gives a pair of quotes with nothing
    // between them.
    analysis.summary.repairs = {{0, 3, "", 1.0, true}, {0, 2, "l.00", 1.0, false}};
    const auto row = statementRows(analysis)[0];
    EXPECT_EQ(row.checks.size(), 2u); // a flag named twice gives its text twice
    ASSERT_EQ(row.repairs.size(), 2u);
    EXPECT_EQ(row.repairs[0],
              "Balance corrected so the balances add up \u00B7 the page prints \u201C\u201D");
    EXPECT_EQ(row.repairs[1],
              "Amount corrected so the balances add up \u00B7 the page prints \u201Cl.00\u201D");
    EXPECT_TRUE(row.amountRepaired);
    EXPECT_TRUE(row.balanceRepaired);
}

TEST(StatementRowsTest, IndicesOutsideTheTransactionsAreIgnored) {
    auto analysis = analysisOf({transactionOf("01/02", 1, 1)});
    // With one transaction the only valid index is 0, so -1 and 1 test both edges. Using either
    // without a range check would access memory outside the row vector.
    analysis.verification.rows = {flagsAt(-1, {Flag::balanceBreak}),
                                  flagsAt(1, {Flag::balanceBreak})};
    analysis.summary.repairs = {{-1, 2, "x", 1, false}, {1, 2, "x", 1, false}};
    const auto rows = statementRows(analysis);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].marked());
    // The row's transaction equals the input, so the ignored repairs changed no value in it.
    EXPECT_EQ(rows[0].transaction, analysis.summary.transactions[0]);
    EXPECT_EQ(markedRowCount(rows), 0);
}

// ---- Verdict title and explanation ----

struct VerdictCase {
    // Becomes the suffix of the test name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    std::string name;
    ImportVerdict verdict;
    int transactions; // each with a balance unless noBalance
    bool noBalance;
    // With checks made, equal counts give "Every balance follows" and unequal ones "22 of 24
    // balances follow". With none made, the cases of two rows expect no sentence about the chain,
    // while those of 3, 10 or 40 rows without a safe or checkRows verdict expect "No balance could
    // be checked".
    int chainChecked;
    int chainConsistent;
    // Sentences count rows, not mentions: in ReviewRowFlags missingDate occurs three times, twice
    // of them on row 0, and the text says 2 rows. A missingBalance flag gets no sentence when no
    // transaction has a balance.
    std::vector<StatementVerification::RowFlag> rows;
    // The verdict decides whether a flag is spoken of: lowConfidenceRole gives a sentence under
    // review and none under safe.
    std::vector<Flag> statementFlags;
    // Zero-based, while the text counts from one: {14, 30} is shown as "row 15, 31".
    std::vector<int> accountStarts;
    // Only a number; the test body creates that many amount repairs, on rows 0, 1 and so on.
    int repairs;
    std::string title;
    // Complete and in order. An empty list means that no explanation is expected at all.
    std::vector<std::string> sentences;
};

// GoogleTest uses this to print the parameter of a failing case; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const VerdictCase& c) {
    return out << c.name;
}

// The table below copies these strings during static initialisation, which runs from top to bottom
// within one source file. Defined in another file, they might not be constructed yet when the
// table is built.
const std::string printedText =
    "Every value is the PDF's own text: nothing was read by OCR and nothing was corrected.";
// The last resort of a review verdict, expected when no other sentence applies.
// ReviewOnlyAccountStarts also has two rows and no checks, but its account sentence takes the
// place of this one.
const std::string fallback = "The balances could not be checked from the first row to the last.";
// Begins and ends with a space so that it joins the words on both sides, as in "1 value was" +
// middle + "that row."
const std::string middle =
    " corrected because only one reading makes the balances add up. The printed text is shown on ";

// Entries are positional and follow the field order of VerdictCase. Several neighbouring fields
// are integers, so swapped values still compile. In the expected lists, the sentence on printed
// text comes first, then the one on the chain, then those on repairs, flags or accounts.
const std::vector<VerdictCase> verdictCases = {
    {"SafeWithoutBalances",
     ImportVerdict::safe,
     5,
     true,
     0,
     0,
     {},
     {},
     {},
     0,
     "Safe to import",
     {"No running balance is printed. Money in and money out both match the totals printed on "
      "the statement."}},
    {"SafeChained",
     ImportVerdict::safe,
     25,
     false,
     24,
     24,
     {},
     {},
     {},
     0,
     "Safe to import",
     {"Every balance follows from the row before it (24 checked)."}},
    {"SafeWithNothingToSay",
     ImportVerdict::safe,
     2,
     false,
     0,
     0,
     {},
     {},
     {},
     0,
     "Safe to import",
     {}},
    {"AsPrintedUncheckable",
     ImportVerdict::asPrinted,
     2,
     false,
     0,
     0,
     {},
     {},
     {},
     0,
     "Copied as printed \u00B7 some rows cannot be checked",
     {printedText}},
    {"AsPrintedBrokenChain",
     ImportVerdict::asPrinted,
     25,
     false,
     24,
     22,
     {flagsAt(3, {Flag::balanceBreak}), flagsAt(9, {Flag::balanceBreak})},
     {},
     {},
     0,
     "Copied as printed \u00B7 the statement itself does not balance",
     {printedText, "22 of 24 balances follow from the row before it.",
      "2 rows where the balance does not follow from the row before."}},
    {"AsPrintedNotReconciled",
     ImportVerdict::asPrinted,
     3,
     true,
     0,
     0,
     {},
     {Flag::notReconciled},
     {},
     0,
     "Copied as printed \u00B7 the statement itself does not balance",
     {printedText,
      "No balance could be checked against the row before it, and the amounts were not "
      "confirmed by printed totals.",
      "The amounts do not add up to the difference between the opening and closing balance."}},
    {"CheckRowsOneRepair",
     ImportVerdict::checkRows,
     4,
     false,
     3,
     3,
     {},
     {},
     {},
     1,
     "Balances check \u00B7 confirm the marked rows",
     {"Every balance follows from the row before it (3 checked).",
      "1 value was" + middle + "that row."}},
    {"CheckRowsTwoRepairs",
     ImportVerdict::checkRows,
     4,
     false,
     3,
     3,
     {},
     {},
     {},
     2,
     "Balances check \u00B7 confirm the marked rows",
     {"Every balance follows from the row before it (3 checked).",
      "2 values were" + middle + "those rows."}},
    // Settled by the printed totals alone (no balance printed): the chain
    // sentence, the title and the advice all say that the totals matched.
    {"CheckRowsByPrintedTotalsWithoutBalances",
     ImportVerdict::checkRows,
     10,
     true,
     0,
     0,
     {flagsAt(0, {Flag::missingBalance}), flagsAt(1, {Flag::missingBalance})},
     {},
     {},
     0,
     "Totals check \u00B7 confirm the rows",
     {"No running balance is printed. Money in and money out both match the totals printed on "
      "the statement."}},
    {"ReviewWithoutBalances",
     ImportVerdict::review,
     10,
     true,
     0,
     0,
     {},
     {},
     {},
     0,
     "Review before importing",
     {"No balance could be checked against the row before it, and the amounts were not "
      "confirmed by printed totals."}},
    {"ReviewFallback",
     ImportVerdict::review,
     2,
     false,
     0,
     0,
     {},
     {},
     {},
     0,
     "Review before importing",
     {fallback}},
    {"ReviewOneBreak",
     ImportVerdict::review,
     3,
     false,
     2,
     1,
     {flagsAt(1, {Flag::balanceBreak})},
     {},
     {},
     0,
     "Review before importing",
     {"1 of 2 balances follow from the row before it.",
      "1 row where the balance does not follow from the row before."}},
    {"ReviewRowFlags",
     ImportVerdict::review,
     4,
     false,
     3,
     3,
     {flagsAt(0, {Flag::missingBalance, Flag::missingDate, Flag::missingDate}),
      flagsAt(1, {Flag::dateOutOfOrder, Flag::unconfirmedRead}), flagsAt(2, {Flag::missingDate})},
     {},
     {},
     0,
     "Review before importing",
     {"Every balance follows from the row before it (3 checked).",
      "1 row with no printed balance, so the amount there is not checked.",
      "2 rows with no date that could be read.", "1 row with a date out of order.",
      "1 row with a money value that could not be read clearly, and nothing confirms the value "
      "shown."}},
    {"ReviewMissingBalanceWithoutAnyBalance",
     ImportVerdict::review,
     2,
     true,
     0,
     0,
     {flagsAt(0, {Flag::missingBalance})},
     {},
     {},
     0,
     "Review before importing",
     {fallback}},
    {"ReviewStatementFlags",
     ImportVerdict::review,
     2,
     false,
     0,
     0,
     {},
     {Flag::tooFewRows, Flag::unusedTransactionLine, Flag::lowConfidenceRole},
     {},
     0,
     "Review before importing",
     {"Fewer than 3 transactions: too few to check.",
      "A line of text outside the table looks like a transaction, so a row may be missing here.",
      "It is not certain which columns hold the date, the amounts and the balance. Check the "
      "columns in Tables."}},
    {"SafeIgnoresLowConfidenceRole",
     ImportVerdict::safe,
     2,
     false,
     0,
     0,
     {},
     {Flag::lowConfidenceRole},
     {},
     0,
     "Safe to import",
     {}},
    {"ReviewTwoAccounts",
     ImportVerdict::review,
     40,
     false,
     0,
     0,
     {},
     {},
     {14, 30},
     0,
     "Review before importing",
     {"No balance could be checked against the row before it, and the amounts were not "
      "confirmed by printed totals.",
      "More than one account: the balance starts again at row 15, 31."}},
    {"ReviewOnlyAccountStarts",
     ImportVerdict::review,
     2,
     false,
     0,
     0,
     {},
     {},
     {1},
     0,
     "Review before importing",
     {"More than one account: the balance starts again at row 2."}},
};

// Holds no state; it exists to hand a VerdictCase to TEST_P through GetParam.
class VerdictTextTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTextTest, TitleAndSentences) {
    const VerdictCase& c = GetParam();
    StatementAnalysis analysis;
    // The balances 0, 1, 2 and so on only decide whether a balance counts as printed. In
    // ReviewOneBreak they do add up with amounts of 1, yet "1 of 2" is expected, because the texts
    // take their numbers from chainChecked and chainConsistent.
    for (int i = 0; i < c.transactions; ++i)
        analysis.summary.transactions.push_back(
            transactionOf("01/02", 1, c.noBalance ? std::nullopt : std::optional<double>(i)));
    // A case should not ask for more repairs than it has transactions, or the index i would point
    // past the last row.
    for (int i = 0; i < c.repairs; ++i)
        analysis.summary.repairs.push_back({i, 2, "1", 1, false});
    analysis.verification.verdict = c.verdict;
    analysis.verification.chainChecked = c.chainChecked;
    analysis.verification.chainConsistent = c.chainConsistent;
    analysis.verification.rows = c.rows;
    analysis.verification.statementFlags = c.statementFlags;
    analysis.verification.accountStarts = c.accountStarts;
    EXPECT_EQ(verdictTitle(analysis), c.title);
    EXPECT_EQ(verdictExplanation(analysis), c.sentences);
}

// These run under the name Cases/VerdictTextTest, while the plain tests below belong to
// VerdictTextTest without the prefix. A test filter needs a leading wildcard to select both.
INSTANTIATE_TEST_SUITE_P(Cases, VerdictTextTest, ::testing::ValuesIn(verdictCases),
                         [](const auto& info) { return info.param.name; });

TEST(VerdictTextTest, AdviceSpeaksOfBalancesOnlyWhenSomeWereChecked) {
    // One analysis is reused and changed step by step, so the order of the assignments matters.
    StatementAnalysis analysis;
    for (int i = 0; i < 4; ++i)
        analysis.summary.transactions.push_back(transactionOf("01/02", 1, std::nullopt));
    analysis.verification.verdict = ImportVerdict::safe;
    EXPECT_EQ(verdictAdvice(analysis), std::nullopt);
    analysis.verification.verdict = ImportVerdict::checkRows;
    const auto byTotals = verdictAdvice(analysis);
    ASSERT_TRUE(byTotals.has_value());
    // The search is for a lower-case fragment anywhere in the advice, so "balances" would fail it
    // too.
    EXPECT_EQ(byTotals->find("balance"), std::string::npos) << *byTotals;
    EXPECT_NE(byTotals->find("printed totals"), std::string::npos) << *byTotals;
    // Raising the counts is enough to switch the advice to balances, although no transaction here
    // has one.
    analysis.verification.chainChecked = 3;
    analysis.verification.chainConsistent = 3;
    EXPECT_EQ(verdictAdvice(analysis),
              "The balances add up, but some values were corrected by the balance chain or add up "
              "only as a group. Confirm the marked rows before you import.");
}

TEST(VerdictTextTest, FlaggedRowCountCountsEntriesNotMentions) {
    StatementVerification verification;
    // The answer 2 is the number of entries naming the flag: counting mentions would give 3 and
    // counting distinct rows 1. Unlike statementRows, the count does not stop at the first entry
    // of a row.
    verification.rows = {flagsAt(0, {Flag::missingDate, Flag::missingDate}),
                         flagsAt(0, {Flag::missingDate}), flagsAt(2, {Flag::balanceBreak})};
    EXPECT_EQ(flaggedRowCount(Flag::missingDate, verification), 2);
    EXPECT_EQ(flaggedRowCount(Flag::dateOutOfOrder, verification), 0);
}

// ---- Money, date help, row label, counts ----

TEST(StatementTextsTest, MoneyIsRoundedToCentsWithoutLocaleOrGrouping) {
    // 0.125 is exact in binary and so a true tie: it must round away from zero to 0.13, where
    // rounding half to even gives 0.12. -0.004 rounds to zero and must lose its sign.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.125, "0.13"},   {-0.004, "0.00"},    {-7, "-7.00"},
        {-12.5, "-12.50"}, {1e6, "1000000.00"}, {1234567.891, "1234567.89"},
        {-0.125, "-0.13"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(moneyText(value), text) << value;
    // German uses a decimal comma, so formatting that follows the C locale would give "0,13". If
    // the locale is not installed, setlocale returns null and changes nothing; the loop then
    // repeats the first one.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const auto& [value, text] : cases)
        EXPECT_EQ(moneyText(value), text) << value << " under " << (german ? german : "C");
    // The locale belongs to the whole process, so later tests would inherit it. The loops use
    // EXPECT, which carries on after a failure; an ASSERT would return before this line.
    std::setlocale(LC_ALL, "C");
}

TEST(StatementTextsTest, DateHelpTellsWhereAnInferredYearCameFrom) {
    auto t = transactionOf("2024-03-05", 1, 1);
    EXPECT_EQ(dateHelpText(t), "2024-03-05");
    // Set before the source and the printed date, to show that empty values leave empty brackets
    // and quotes instead of dropping those parts.
    t.dateYearInferred = true;
    EXPECT_EQ(dateHelpText(t),
              "Year inferred from statement period () \u00B7 printed as \u201C\u201D");
    t.periodSource = "Statement period 01/03/2024 - 31/03/2024";
    t.printedDate = "05 Mar";
    EXPECT_EQ(dateHelpText(t), "Year inferred from statement period (Statement period 01/03/2024 "
                               "- 31/03/2024) \u00B7 printed as \u201C05 Mar\u201D");
    EXPECT_EQ(dateHelpText(transactionOf(std::nullopt, 1, 1)), "");
}

TEST(StatementTextsTest, RowLabelNamesEveryCellAndTheMarks) {
    // The index is left at its default of 0, which the label shows as Row 1.
    StatementRow row;
    row.transaction = transactionOf(std::nullopt, -7, std::nullopt, "Card fee");
    EXPECT_EQ(rowLabel(row), "Row 1, no date, Card fee, amount -7.00, no balance");
    row.index = 11;
    row.transaction = transactionOf("12/03", 0.125, 1000000, "Interest");
    // Checks come before repairs in the label, joined by a full stop and a space with none at the
    // end.
    row.checks = {"Date is out of order", "No date"};
    row.repairs = {"Amount corrected"};
    EXPECT_EQ(rowLabel(row), "Row 12, 12/03, Interest, amount 0.13, balance 1000000.00, Marked: "
                             "Date is out of order. No date. Amount corrected");
}

TEST(StatementTextsTest, CaptionCountAndPreviewTitle) {
    EXPECT_EQ(captionCount(1, 0), "1 transaction");
    EXPECT_EQ(captionCount(2, 0), "2 transactions");
    EXPECT_EQ(captionCount(2, 1), "2 transactions \u00B7 1 marked");
    EXPECT_EQ(captionCount(24, 3), "24 transactions \u00B7 3 marked");
    // Row and page are both zero-based arguments: (6, 2) is shown as row 7 on page 3.
    EXPECT_EQ(previewTitle(0, 0), "Row 1 on page 1, as printed (with the row above)");
    EXPECT_EQ(previewTitle(6, 2), "Row 7 on page 3, as printed (with the row above)");
}

} // namespace
} // namespace vx
