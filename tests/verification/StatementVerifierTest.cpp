/*
 * Runs the whole verifier over small printed tables and compares verdict, reasons, row flags and
 * link counts. A list of Lines is the source of a statement: statementOf makes both the table
 * cells and the transactions from it, and the two must stay in step because a transaction finds
 * its printed row by table id and row number. Tests then damage one part (a balance, a date, a
 * cell's position, the totals) and call verify(), which reads the fields afresh, so one statement
 * can be changed and verified repeatedly. Some suites use default rules, while VerifierRuleChecks
 * takes those of the process.
 */
#include "verification/StatementVerifier.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Json.h"
#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "statement/SectionSigns.h"

namespace vx {
namespace {

using Flag = StatementVerification::Flag;
using RowFlag = StatementVerification::RowFlag;
using StatementDate::Period;
using StatementDate::YMD;

// One printed transaction line: date text ("" for none), amount, balance.
struct Line {
    std::string date;
    double amount = 0;
    // Unset means the line prints no balance, which differs from a balance of 0.
    std::optional<double> balance;
};

// Writes two decimals and no thousands separator, for example 950 as "950.00" and -50 as "-50.00".
// snprintf cuts off what does not fit into the 32 bytes, so the buffer cannot overflow.
std::string money(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// A statement of one table (Date | Description | Amount | Balance) whose body
// rows print the lines on the line of their own, with the transactions read
// from them and everything else the verifier is given.
struct Statement {
    // Kept apart from the summary's transactions: a test that inserts a table row has to move the
    // transactions' row numbers itself.
    std::vector<ExtractedTable> tables;
    StatementSummary summary;
    // Totals as printed on the statement, in the order opening, closing, credits, debits; unset
    // when none were found.
    std::optional<PrintedTotals> totals;
    // Ids of tables that start a new account; a failed link into one of them restarts the chain
    // and is not a break.
    std::unordered_set<Uuid> accountStartTables;
    int unusedLines = 0;
    std::optional<Period> period;
    bool cardConvention = false;
    VerifierRules rules;

    // Passes the fields as they are at the time of the call and stores nothing, so a test may
    // change a rule or a total and verify again.
    StatementVerification verify() const {
        return StatementVerifier::verifyStatement(summary, tables, false, totals,
                                                  accountStartTables, unusedLines, period,
                                                  cardConvention, rules);
    }
};

// Lays out a header row and one table row per line. Line i ends up in table row i + 1, the number
// transactionsOf gives its transaction.
ExtractedTable printedTable(const std::vector<Line>& lines, TextSource source, int page = 0) {
    ExtractedTable table;
    table.id = Uuid::random();
    table.pages = {page};
    table.headerRowCount = 1;
    // Left edges of the four columns, in the order of the header cells and of the column roles set
    // at the end.
    const std::vector<double> xs{0.05, 0.2, 0.6, 0.8};
    // An empty text yields an empty cell without fragments, so a missing date or balance looks
    // like a blank spot on the page. Otherwise the width grows with the text, 0.01 per character.
    auto cell = [&](const std::string& text, std::size_t column, double y) {
        if (text.empty())
            return emptyCell();
        auto fragment =
            testing::word(text, xs[column], y, 0.01 * double(text.size()), 0.01, page, source);
        return cellFromFragments({std::move(fragment)});
    };
    table.rows.push_back({cell("Date", 0, 0.15), cell("Description", 1, 0.15),
                          cell("Amount", 2, 0.15), cell("Balance", 3, 0.15)});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = 0.2 + 0.03 * double(i);
        const Line& line = lines[i];
        table.rows.push_back({cell(line.date, 0, y), cell("Payment " + std::to_string(i + 1), 1, y),
                              cell(money(line.amount), 2, y),
                              cell(line.balance ? money(*line.balance) : "", 3, y)});
    }
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                     {ColumnRole::description, 0.9, "header"},
                                                     {ColumnRole::amount, 0.9, "header"},
                                                     {ColumnRole::balance, 0.9, "header"}};
    return table;
}

// Must be given the same lines the table was printed from. The verifier sees these as the values
// read, and the table as the print they were read from.
std::vector<StatementTransaction> transactionsOf(const ExtractedTable& table,
                                                 const std::vector<Line>& lines) {
    std::vector<StatementTransaction> transactions;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // An empty date becomes nullopt, not an empty text. The row number skips the header in row
        // 0, and the table id links the transaction to its printed row.
        transactions.push_back(makeStatementTransaction({
            .date = line.date.empty() ? std::nullopt : std::optional<std::string>(line.date),
            .description = "Payment " + std::to_string(i + 1),
            .amount = line.amount,
            .balance = line.balance,
            .table = table.id,
            .row = int(i) + 1,
            .page = table.pages.front(),
        }));
    }
    return transactions;
}

// Opening 1000, closing 1100; every link adds up, dates in March 2024.
std::vector<Line> cleanLines() {
    return {{"02/03/2024", -50, 950},
            {"05/03/2024", 200, 1150},
            {"09/03/2024", -30, 1120},
            {"12/03/2024", -20, 1100}};
}

// The opening balance is fixed at 1000 whatever the lines say, so a test whose first balance does
// not follow from it has to reset or replace it.
Statement statementOf(const std::vector<Line>& lines, TextSource source = TextSource::textLayer) {
    Statement statement;
    statement.tables = {printedTable(lines, source)};
    statement.summary.transactions = transactionsOf(statement.tables.front(), lines);
    statement.summary.openingBalance = 1000;
    // The check for emptiness has to come first, since back() on an empty vector is undefined.
    // Without a balance on the last line there is no closing balance, and `reconciles` stays unset
    // instead of false.
    if (!lines.empty() && lines.back().balance)
        statement.summary.closingBalance = lines.back().balance;
    double sum = 0;
    for (const Line& line : lines)
        sum += line.amount;
    // Allows less than half a cent, so rounding in the sum does not count as a difference. The
    // clean lines add up to 100, and 1000 + 100 - 1100 = 0.
    if (statement.summary.closingBalance)
        statement.summary.reconciles =
            std::abs(1000 + sum - *statement.summary.closingBalance) < 0.005;
    // Covers March 2024 whatever dates the lines carry; statements dated in other months need
    // their period replaced.
    statement.period = Period{YMD{2024, 3, 1}, YMD{2024, 3, 31}};
    return statement;
}

// Ten March rows of which the fourth breaks the chain, the sixth is dated
// before the fifth and the last is dated in May.
std::vector<Line> faultyLines() {
    // The fourth row should read 960 but prints 961. This breaks two links: 970 - 10 is not 961,
    // and 961 - 10 is not 950, the next balance. Only the printed value is off; `balance` itself
    // runs on correctly.
    std::vector<Line> lines;
    double balance = 1000;
    // The 7 after the 9 is the step back in time. The last entry is not used, because row 9 gets
    // the May date.
    const int days[] = {2, 3, 4, 6, 9, 7, 11, 13, 16, 18};
    for (int i = 0; i < 10; ++i) {
        balance -= 10;
        std::string date = (days[i] < 10 ? "0" : "") + std::to_string(days[i]) + "/03/2024";
        lines.push_back({i == 9 ? "18/05/2024" : date, -10, i == 3 ? balance + 1 : balance});
    }
    return lines;
}

// A statement with the result it must lead to. `leadingReason` must be the first reason given,
// whereas `otherReasons` may stand anywhere behind it.
struct VerdictCase {
    std::string_view name;
    Statement statement;
    ImportVerdict verdict;
    std::string leadingReason; // empty when the verdict has none
    std::vector<Flag> statementFlags;
    std::vector<std::string> otherReasons; // must appear after the leading one
};

// Most cases start from the clean lines and change one thing, so the verdict can be traced to that
// change.
std::vector<VerdictCase> verdictCases() {
    std::vector<VerdictCase> cases;

    cases.push_back(
        {"CleanWithOpeningIsSafe", statementOf(cleanLines()), ImportVerdict::safe, "", {}, {}});

    // Closing balance and `reconciles` keep the values worked out with the opening of 1000; only
    // the first row loses its check.
    Statement unopened = statementOf(cleanLines());
    unopened.summary.openingBalance.reset();
    cases.push_back({"CleanWithoutOpeningAsksForTheFirstRow",
                     unopened,
                     ImportVerdict::checkRows,
                     "the balance chain checks; confirm before import: no opening balance checks "
                     "the first transaction",
                     {},
                     {}});

    Statement repaired = statementOf(cleanLines());
    // The printed text has a letter O for a zero. The repair gives a confirmation item and a
    // reason of its own, which counts transactions from 1: index 1 is "transaction 2".
    repaired.summary.repairs = {{1, 2, "2O0.00", 200.0, false}};
    cases.push_back({"GenuineRepairNeedsConfirmation",
                     repaired,
                     ImportVerdict::checkRows,
                     "the balance chain checks; confirm before import: 1 value repaired by the "
                     "balance chain",
                     {},
                     {"transaction 2: amount \u201C2O0.00\u201D read as 200.00 (the only reading "
                      "that reconciles the chain)"}});

    // The third amount becomes -35 while its balance stays 1120, and 1150 - 35 is 1115, so that
    // link fails. Two more good rows bring the count to six links including the opening, of which
    // five hold. The amounts lead to 1045 and not to the printed 1050, hence notReconciled.
    auto unbalanced = cleanLines();
    unbalanced[2].amount = -35;
    unbalanced.push_back({"14/03/2024", -10, 1090});
    unbalanced.push_back({"16/03/2024", -40, 1050});
    cases.push_back({"TextLayerThatDoesNotAddUpIsCopiedAsPrinted",
                     statementOf(unbalanced),
                     ImportVerdict::asPrinted,
                     "copied as printed from the PDF text (no OCR, no repair): the statement "
                     "itself does not balance (5 of 6 balance links check)",
                     {Flag::notReconciled},
                     {"1 rows flagged"}});

    // The third balance no longer follows from 1150 - 30, but the fourth does follow from the
    // third (1130 - 20 = 1110), so just one row is flagged. The closing balance is now 1110, while
    // the amounts lead to 1100.
    auto broken = cleanLines();
    broken[2].balance = 1130;
    broken[3].balance = 1110;
    // Recognized text cannot be vouched for as printed, so a broken chain that might pass as
    // asPrinted from a text layer ends in review here.
    Statement scanned = statementOf(broken, TextSource::ocr);
    cases.push_back({"BrokenChainReadByOCRIsReview",
                     scanned,
                     ImportVerdict::review,
                     "",
                     {Flag::notReconciled},
                     {"Σ amounts ≠ closing − opening", "1 rows flagged"}});

    // Closing balance and `reconciles` have to go: with a complete chain that reconciles to a
    // closing balance, the stray line would be let pass in silence.
    Statement missingLine = statementOf(cleanLines());
    missingLine.summary.closingBalance.reset();
    missingLine.summary.reconciles.reset();
    missingLine.unusedLines = 1;
    cases.push_back({"LineOutsideTheTablesIsReported",
                     missingLine,
                     ImportVerdict::review,
                     "",
                     {Flag::unusedTransactionLine},
                     {"1 text line outside the transaction tables reads like a transaction: a "
                      "row may be missing"}});

    // Balances are rewritten to an unbroken run of 990 to 900 and the dates to 10 to 19 March,
    // which removes the break and the step back. The May date on the last row is then the one
    // fault left.
    auto late = faultyLines();
    for (std::size_t i = 0; i < late.size(); ++i) {
        late[i].balance = 1000 - 10.0 * double(i + 1);
        late[i].date = "1" + std::to_string(i) + "/03/2024";
    }
    late.back().date = "18/05/2024";
    cases.push_back({"DateOutsideThePeriodIsFlagged",
                     statementOf(late),
                     ImportVerdict::review,
                     "",
                     {},
                     {"1 date outside the statement period", "1 rows flagged"}});
    return cases;
}

// gtest finds this function by argument type and prints the name in place of the object's raw
// bytes. It must stay in the namespace of the type to be found.
void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

// Checks the parts of the result a case names, plus two rules that hold for all cases: `verified`
// is true exactly for safe, and the result survives a JSON round trip.
TEST_P(Verdicts, CarryTheirLeadingReason) {
    const VerdictCase& c = GetParam();
    const auto result = c.statement.verify();
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(result.verified, c.verdict == ImportVerdict::safe);
    EXPECT_EQ(result.statementFlags, c.statementFlags);
    EXPECT_EQ(result.transactions, int(c.statement.summary.transactions.size()));
    // The search for the other reasons starts behind the leading one, so that reason cannot be
    // matched a second time.
    std::size_t next = 0;
    if (!c.leadingReason.empty()) {
        // An ASSERT and not an EXPECT, because front() on an empty list would be undefined.
        ASSERT_FALSE(result.reasons.empty());
        EXPECT_EQ(result.reasons.front(), c.leadingReason);
        next = 1;
    }
    for (const std::string& reason : c.otherReasons) {
        const auto found =
            std::find(result.reasons.begin() + long(next), result.reasons.end(), reason);
        EXPECT_NE(found, result.reasons.end()) << "missing reason: " << reason;
    }
    // Reasons beyond the listed ones are tolerated, except where a case lists none: then the
    // result has to be silent.
    if (c.leadingReason.empty() && c.otherReasons.empty()) {
        EXPECT_TRUE(result.reasons.empty()) << result.reasons.front();
    }
    EXPECT_EQ(json::decode<StatementVerification>(json::encode(result)), result);
}

// The name is a string_view, but gtest expects the generator to return a std::string, hence the
// conversion.
INSTANTIATE_TEST_SUITE_P(Statements, Verdicts, ::testing::ValuesIn(verdictCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VerifierRowFlags, BrokenLinkDateOutOfOrderAndDateOutsideThePeriod) {
    const auto result = statementOf(faultyLines()).verify();
    // One misprinted balance marks two rows, 3 and 4, because it is an end of two links. The date
    // that steps back marks row 5 only.
    EXPECT_EQ(result.rows, (std::vector<RowFlag>{{3, 0, {Flag::balanceBreak}},
                                                 {4, 0, {Flag::balanceBreak}},
                                                 {5, 0, {Flag::dateOutOfOrder}},
                                                 {9, 0, {Flag::dateOutsidePeriod}}}));
    // Ten rows have nine links between them, and the opening balance checks the first row: 10 in
    // all, with the two links around the misprint failing.
    EXPECT_EQ(result.chainChecked, 10);
    EXPECT_EQ(result.chainConsistent, 8);
    EXPECT_EQ(result.verdict, ImportVerdict::review);
    EXPECT_NE(std::find(result.reasons.begin(), result.reasons.end(), "4 rows flagged"),
              result.reasons.end());
}

// A statement whose chain holds throughout, dated as given.
Statement datedStatement(const std::vector<std::string>& dates, std::optional<Period> period) {
    // Ten less on each line, from 990 down, so that no chain flag mixes with the date flags under
    // test.
    std::vector<Line> lines;
    for (std::size_t i = 0; i < dates.size(); ++i)
        lines.push_back({dates[i], -10, 1000 - 10.0 * double(i + 1)});
    Statement statement = statementOf(lines);
    // Replaces the March period set by statementOf, also when nullopt is given: then there is no
    // period to compare with.
    statement.period = period;
    return statement;
}

// Days run from 10 to 27 and start again at 10 from index 18 on, so a list of 20 needs changes at
// indexes 18 and 19 to stay in order. The indexes in `changes` must be below `count`.
std::vector<std::string> marchDays(int count, std::vector<std::pair<int, std::string>> changes) {
    std::vector<std::string> dates;
    for (int i = 0; i < count; ++i)
        dates.push_back(std::to_string(10 + i % 18) + "/03/2024");
    for (auto& [index, date] : changes)
        dates[std::size_t(index)] = std::move(date);
    return dates;
}

struct DateCase {
    std::string_view name;
    std::vector<std::string> dates;
    std::optional<Period> period;
    std::vector<std::pair<int, Flag>> flagged; // every date flag raised, by row
    std::string reason = {};                   // a reason that must be given, when not empty
};

// Has to stand above kDateCases, whose entries copy it: within one source file, objects are
// initialized in the order they are written.
const Period kMarch{YMD{2024, 3, 1}, YMD{2024, 3, 31}};

// Dates read day first. Two rising and two falling steps are a tie, and the rising ones are
// flagged. Two dates of twenty outside the period are flagged, but three of twenty put the period
// itself in doubt and nothing is. 7 April lies seven days after the period's end and passes. From
// 2 September 2023 to 4 March 2024 is 184 days, which flags the first date; a day less does not.
// Text that is no date, such as "soon", counts as missing.
const DateCase kDateCases[] = {
    {"OneStepAgainstTheOrder",
     {"03/01/2024", "05/01/2024", "04/01/2024", "06/01/2024"},
     std::nullopt,
     {{2, Flag::dateOutOfOrder}}},
    {"TieFlagsTheRisingSteps",
     {"05/01/2024", "04/01/2024", "06/01/2024", "03/01/2024", "07/01/2024"},
     std::nullopt,
     {{2, Flag::dateOutOfOrder}, {4, Flag::dateOutOfOrder}}},
    {"DatesWithoutAYearAmongDatedOnes",
     {"03/01/2024", "04/01", "05/01"},
     std::nullopt,
     {{1, Flag::dateOutOfOrder}, {2, Flag::dateOutOfOrder}}},
    {"UnreadDate", {"03/01/2024", "soon", "05/01/2024"}, std::nullopt, {{1, Flag::missingDate}}},
    {"TwoOfTwentyOutsideThePeriod",
     marchDays(20, {{18, "20/04/2024"}, {19, "21/04/2024"}}),
     kMarch,
     {{18, Flag::dateOutsidePeriod}, {19, Flag::dateOutsidePeriod}},
     "2 dates outside the statement period"},
    {"ThreeOfTwentyOutsideMeansTheWrongPeriod",
     marchDays(20, {{17, "19/04/2024"}, {18, "20/04/2024"}, {19, "21/04/2024"}}),
     kMarch,
     {}},
    {"AWeekOfSlackAroundThePeriod", marchDays(10, {{9, "07/04/2024"}}), kMarch, {}},
    {"FirstDate184DaysBeforeTheNext",
     {"02/09/2023", "04/03/2024", "05/03/2024"},
     std::nullopt,
     {{0, Flag::dateOutsidePeriod}},
     "1 date outside the statement period"},
    {"FirstDate183DaysBeforeTheNextIsKept",
     {"03/09/2023", "04/03/2024", "05/03/2024"},
     std::nullopt,
     {}},
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.name;
}

class DateChecks : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateChecks, FlagTheRowsWhoseDatesContradictTheStatement) {
    const DateCase& c = GetParam();
    const auto result = datedStatement(c.dates, c.period).verify();
    // Collects the three date flags alone, so a flag from another check cannot disturb the
    // comparison. A row with two date flags would appear twice.
    std::vector<std::pair<int, Flag>> flagged;
    for (const RowFlag& row : result.rows)
        for (const Flag flag : row.flags)
            if (flag == Flag::dateOutOfOrder || flag == Flag::dateOutsidePeriod ||
                flag == Flag::missingDate)
                flagged.emplace_back(row.index, flag);
    EXPECT_EQ(flagged, c.flagged);
    // Reasons are looked for only where a case names one; an out-of-order date, for example, is
    // checked by its flag alone.
    if (!c.reason.empty()) {
        EXPECT_NE(std::find(result.reasons.begin(), result.reasons.end(), c.reason),
                  result.reasons.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, DateChecks, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Credits from 22 June, then purchases from 18 June; the dates start over
// only where a section heading stands between the two.
struct SectionCase {
    std::string_view name;
    std::string rowAbovePurchases; // "" for no row
    // Table column the heading is printed in: 0 for the date, 1 for the description.
    int column = 0;
    bool headingInDescription = false; // the row above was taken into a description
    bool ruleOn = true;
    bool flagged = false; // the first purchase is out of order
};

// The text decides, not the mere presence of a row: "PURCHASES" and "Fees charged" start a new
// section, "Thank you" does not. A heading that went into the description above no longer
// separates, and neither does one with the rule off.
const SectionCase kSectionCases[] = {
    {"HeadingInTheDateColumn", "PURCHASES", 0, false, true, false},
    {"HeadingInTheDescriptionColumn", "Fees charged", 1, false, true, false},
    {"NoHeading", "", 0, false, true, true},
    {"ALineThatIsNoHeading", "Thank you", 1, false, true, true},
    {"HeadingTakenIntoADescription", "PURCHASES", 1, true, true, true},
    {"SectionRuleOff", "PURCHASES", 0, false, false, true},
};

void PrintTo(const SectionCase& c, std::ostream* out) {
    *out << c.name;
}

class SectionDates : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionDates, StartOverUnderASectionHeading) {
    const SectionCase& c = GetParam();
    // The third date, 18 June, lies before the second, 27 June. Without a section between them,
    // transaction 2 is out of order.
    Statement statement = datedStatement(
        {"22/06/2024", "27/06/2024", "18/06/2024", "19/06/2024", "20/06/2024"}, std::nullopt);
    if (!c.rowAbovePurchases.empty()) {
        auto& table = statement.tables.front();
        std::vector<Cell> row(table.rows.front().size(), emptyCell());
        // The y of 0.24 puts the heading between the second line at 0.23 and the third at 0.26,
        // where the inserted table row belongs.
        row[std::size_t(c.column)] = cellFromFragments(
            {testing::word(c.rowAbovePurchases, 0.2, 0.24, 0.1, 0.01, 0, TextSource::textLayer)});
        // Index 3 comes after the header and the two credits, just before the first purchase.
        table.rows.insert(table.rows.begin() + 3, std::move(row));
        auto& transactions = statement.summary.transactions;
        // The insertion moved the purchases down by one table row, so their row numbers have to
        // follow: transaction 2 goes from row 3 to row 4. Otherwise it would point at the heading.
        for (std::size_t i = 2; i < transactions.size(); ++i)
            ++transactions[i].row;
        // Makes the heading's words part of the second credit, as if the line had been read as its
        // continuation.
        if (c.headingInDescription)
            transactions[1].description += " " + c.rowAbovePurchases;
    }
    // The same call serves both ways of running; inside withRulesOff it sees the section rule
    // switched off.
    const auto verify = [&] { return statement.verify(); };
    const auto result =
        c.ruleOn ? verify() : RuleSwitch::withRulesOff({Rule::sectionHeadingSign}, verify);
    std::vector<int> outOfOrder;
    for (const RowFlag& row : result.rows)
        if (std::find(row.flags.begin(), row.flags.end(), Flag::dateOutOfOrder) != row.flags.end())
            outOfOrder.push_back(row.index);
    // Only the first purchase can be out of order, as 19 and 20 June follow on from it.
    EXPECT_EQ(outOfOrder, c.flagged ? std::vector<int>{2} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Statements, SectionDates, ::testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SectionDates, ATableSignedByItsHeadingIsASectionOfItsOwn) {
    const std::vector<Line> credits{{"22/06/2024", 30, 1030}, {"27/06/2024", 20, 1050}};
    // The balances carry on from the credits (1050 - 10 = 1040), so the chain holds across both
    // tables and the fall from 27 to 18 June is the one thing to flag.
    const std::vector<Line> purchases{{"18/06/2024", -10, 1040}, {"19/06/2024", -10, 1030}};
    Statement statement = statementOf(credits);
    ExtractedTable second = printedTable(purchases, TextSource::textLayer);
    auto secondRows = transactionsOf(second, purchases);
    statement.summary.transactions.insert(statement.summary.transactions.end(), secondRows.begin(),
                                          secondRows.end());
    statement.tables.push_back(second);
    const auto beforeSigning = statement.verify();
    // Asserts the size before front() is used. The second table alone does not start the dates
    // over; its first row, index 2, is still flagged.
    ASSERT_EQ(beforeSigning.rows.size(), 1u);
    EXPECT_EQ(beforeSigning.rows.front().index, 2);

    (*statement.tables.back().columnRoles)[2] = {ColumnRole::debit, 0.95,
                                                 std::string(SectionTableSigns::headingSource)};
    // Nothing but the amount column's role changed in between: it is now debit, with the section
    // heading given as its source. That makes the second table a section whose dates begin anew.
    EXPECT_TRUE(statement.verify().rows.empty());
}

// Places the cell's text on the printed line of another row.
void moveCell(ExtractedTable& table, int row, int column, int toRow) {
    // Takes the y from the target row's cell in the same column. Both cells need to have text,
    // since front() on an empty fragment list is undefined.
    const double y = table.rows[std::size_t(toRow)][std::size_t(column)].fragments.front().bbox().y;
    for (auto& fragment : table.rows[std::size_t(row)][std::size_t(column)].fragments)
        fragment.provenance.bbox.y = y;
}

TEST(VerifierRowFlags, ADatePrintedOnAnotherLineThanItsAmountsNeedsConfirmation) {
    Statement statement = statementOf(cleanLines());
    // These are table rows, counted with the header: the date of row 3, transaction 2, moves up to
    // the line of row 2. Its text and the values read stay the same, so the chain still checks and
    // position is the only doubt.
    moveCell(statement.tables.front(), 3, 0, 2);
    const auto result = statement.verify();
    EXPECT_EQ(result.verdict, ImportVerdict::checkRows);
    EXPECT_EQ(result.rows, (std::vector<RowFlag>{{2, 0, {Flag::rowMisaligned}}}));
    EXPECT_EQ(result.reasons.front(),
              "the balance chain checks; confirm before import: 1 row whose date or description "
              "is not printed on the same line as the amounts");

    // The date remains on the wrong line; with the rule off its position is not held against the
    // row.
    statement.rules.rowAlignment = false;
    EXPECT_EQ(statement.verify().verdict, ImportVerdict::safe);
}

// Compares the full text, so amounts and singular or plural forms have to match as well.
bool hasReason(const StatementVerification& result, const std::string& reason) {
    return std::find(result.reasons.begin(), result.reasons.end(), reason) != result.reasons.end();
}

TEST(VerifierChain, DirectionFollowsTheLinksAndFlagsBalancesAgainstTheSigns) {
    // Each balance follows by adding the amount: 100 + 50 = 150 and 150 - 30 = 120. With no
    // opening balance there are two links, and the first row stays unchecked.
    Statement added =
        statementOf({{"02/03/2024", 0, 100}, {"03/03/2024", 50, 150}, {"04/03/2024", -30, 120}});
    // statementOf sets an opening of 1000, which these balances do not start from; it and the
    // `reconciles` value derived from it must go.
    added.summary.openingBalance.reset();
    added.summary.reconciles.reset();
    const auto plain = added.verify();
    EXPECT_EQ(plain.chainChecked, 2);
    EXPECT_EQ(plain.chainConsistent, 2);
    EXPECT_EQ(plain.rows, (std::vector<RowFlag>{{0, 0, {Flag::firstRowUnchecked}}}));
    EXPECT_TRUE(plain.statementFlags.empty());

    // The same balances with the signs turned: they follow by subtracting, 100 - (-50) = 150 and
    // 150 - 30 = 120. The links still hold, but in the opposite sense, and that is reported for
    // the statement as a whole.
    Statement against =
        statementOf({{"02/03/2024", 0, 100}, {"03/03/2024", -50, 150}, {"04/03/2024", 30, 120}});
    against.summary.openingBalance.reset();
    against.summary.reconciles.reset();
    EXPECT_EQ(against.verify().statementFlags, (std::vector<Flag>{Flag::chainAgainstSigns}));
    against.cardConvention = true;
    EXPECT_TRUE(against.verify().statementFlags.empty()) << "a card balance rises with purchases";
}

TEST(VerifierChain, AFailedLinkIntoAnAccountStartTableRestartsTheChain) {
    const std::vector<Line> first{
        {"02/03/2024", -50, 950}, {"05/03/2024", 200, 1150}, {"09/03/2024", -30, 1120}};
    // The second table starts from 500, not from the 1120 the first one ends with: 1120 - 10 is
    // 1110 and the row prints 490.
    const std::vector<Line> second{
        {"10/03/2024", -10, 490}, {"11/03/2024", -40, 450}, {"12/03/2024", 50, 500}};
    Statement statement = statementOf(first);
    statement.tables.push_back(printedTable(second, TextSource::textLayer, 1));
    for (const auto& transaction : transactionsOf(statement.tables.back(), second))
        statement.summary.transactions.push_back(transaction);
    // Both values were worked out from the first table alone and no longer fit once the second is
    // added.
    statement.summary.closingBalance.reset();
    statement.summary.reconciles.reset();

    const auto broken = statement.verify();
    // Unless the table is known to start an account, the failed link counts as a break on
    // transaction 3, which lies on page 1.
    EXPECT_EQ(broken.rows, (std::vector<RowFlag>{{3, 1, {Flag::balanceBreak}}}));
    EXPECT_TRUE(broken.accountStarts.empty());

    // Naming the second table as an account start is the whole difference to the run above.
    statement.accountStartTables = {statement.tables.back().id};
    const auto restarted = statement.verify();
    EXPECT_TRUE(restarted.rows.empty());
    EXPECT_EQ(restarted.accountStarts, std::vector<int>{3});
    // The link into transaction 3 is dropped, not counted as failed: one opening, two links in the
    // first table and two in the second make 5.
    EXPECT_EQ(restarted.chainChecked, 5) << "four links within the tables and the opening";
    // The reason counts from 1, so index 3 of `accountStarts` is called transaction 4.
    EXPECT_TRUE(hasReason(restarted,
                          "balance chain restarts at transaction 4 (new account printed above "
                          "the table)"));
    EXPECT_EQ(restarted.verdict, ImportVerdict::safe);
}

// Accounts the rows carry, one after the other in one table: the chain
// restarts at each account, whose first row its own opening balance checks,
// and the dates start over with it.
TEST(VerifierChain, EachAccountTheRowsCarryIsCheckedFromItsOwnOpening) {
    const std::vector<Line> lines{{"02/03/2024", -50, 950},  {"05/03/2024", 200, 1150},
                                  {"09/03/2024", -30, 1120}, {"01/03/2024", -10, 490},
                                  {"11/03/2024", -40, 450},  {"12/03/2024", 50, 500}};
    Statement statement = statementOf(lines);
    // The rows from index 3 on belong to account 1, whose own chain runs 490, 450, 500.
    for (std::size_t i = 3; i < lines.size(); ++i)
        statement.summary.transactions[i].account = 1;
    // The first number is the index of the account's first row, followed by its opening and
    // closing balance. Account 1 begins at 500, and 500 - 10 = 490 checks row 3.
    statement.summary.accounts = {{0, 1000.0, 1120.0}, {3, 500.0, 500.0}};
    // Set by hand, because statementOf summed both accounts as one: 1000 + 120 does not reach 500.
    statement.summary.reconciles = true;

    const auto verified = statement.verify();
    // Row 3 is dated 1 March, after 9 March on row 2, and still carries no flag, since the dates
    // start over with the account.
    EXPECT_TRUE(verified.rows.empty());
    EXPECT_EQ(verified.accountStarts, std::vector<int>{3});
    EXPECT_EQ(verified.chainChecked, 6) << "four links within the accounts and both openings";
    EXPECT_EQ(verified.verdict, ImportVerdict::safe);

    // With an opening of 600 the row should print 590, so the first row of the second account
    // turns into a break. This shows that an account's opening is compared and not merely counted.
    statement.summary.accounts[1].opening = 600.0;
    EXPECT_EQ(statement.verify().rows, (std::vector<RowFlag>{{3, 0, {Flag::balanceBreak}}}));
}

// Rows 1 and 2 print no balance; their amounts lead from balance(0) to
// balance(3). All four rows share one day, the row after them another.
TEST(VerifierChain, RowsWithoutBalanceCountAsADayGroupOnlyUnderTheirRule) {
    // The blank rows fit between the printed balances: 950 - 20 - 30 - 10 = 890.
    const std::vector<Line> lines{{"04/03/2024", -50, 950},
                                  {"04/03/2024", -20, std::nullopt},
                                  {"04/03/2024", -30, std::nullopt},
                                  {"04/03/2024", -10, 890},
                                  {"09/03/2024", -40, 850}};
    struct EndOfDayCase {
        VerifierRules::EndOfDay rule;
        std::vector<std::string> dates; // replaces the dates of rows 0 to 3
        bool grouped;
    };
    // Legacy groups blank rows even when rows 0 to 3 carry four different days. Restricted wants
    // them on one day, so a change of day within the group ends it. Off makes no group at all.
    const EndOfDayCase cases[] = {
        {VerifierRules::EndOfDay::legacy,
         {"01/03/2024", "02/03/2024", "03/03/2024", "04/03/2024"},
         true},
        {VerifierRules::EndOfDay::restricted, {}, true},
        {VerifierRules::EndOfDay::restricted,
         {"04/03/2024", "04/03/2024", "05/03/2024", "05/03/2024"},
         false},
        {VerifierRules::EndOfDay::off, {}, false},
    };
    for (const EndOfDayCase& c : cases) {
        auto dated = lines;
        // An empty list leaves the shared day of 4 March in place.
        for (std::size_t i = 0; i < c.dates.size(); ++i)
            dated[i].date = c.dates[i];
        Statement statement = statementOf(dated);
        statement.rules.endOfDay = c.rule;
        const auto result = statement.verify();
        // Tells the two restricted cases apart by adding the third row's date when the case brings
        // its own dates.
        SCOPED_TRACE(std::string(toRaw(c.rule)) + (c.dates.empty() ? "" : " " + c.dates[2]));
        if (c.grouped) {
            EXPECT_EQ(result.chainChecked, 5) << "opening, two links and the group's three steps";
            EXPECT_EQ(result.chainConsistent, 5);
            // A group's total cannot show that the single amounts in it are right, so a chain that
            // checks in full still asks for the two rows to be confirmed.
            EXPECT_EQ(result.verdict, ImportVerdict::checkRows);
            EXPECT_EQ(result.reasons.front(), "the balance chain checks; confirm before import: 2 "
                                              "rows checked only as a day's total");
            EXPECT_EQ(result.rows, (std::vector<RowFlag>{{1, 0, {Flag::checkedAsGroup}},
                                                         {2, 0, {Flag::checkedAsGroup}}}));
        } else {
            // Without the group two checks are left: the opening into row 0 (1000 - 50 = 950) and
            // the link from row 3 to row 4 (890 - 40 = 850).
            EXPECT_EQ(result.chainChecked, 2);
            EXPECT_EQ(result.rows, (std::vector<RowFlag>{{1, 0, {Flag::missingBalance}},
                                                         {2, 0, {Flag::missingBalance}}}));
        }
    }
}

// The checks the verifier's rules switch, each on a statement whose reading
// it decides, under the rules as the process's switches set them: with a
// rule switched off (VX_RULES_OFF) its statement reads otherwise.
struct VerifierRuleCase {
    std::string name;
    // A function, so the statement is built when the test runs and not while the table of cases is
    // initialized.
    Statement (*statement)();
    // The full list of marked rows; an additional mark fails the case.
    std::vector<RowFlag> rows;
    std::vector<Flag> statementFlags;
};

// Rows 1 and 2 print no balance; the dates of rows 0 to 3 as given.
Statement dayGroupStatement(const std::vector<std::string>& dates) {
    // The first four dates are blank until the argument fills them in. The last row keeps 9 March,
    // which ends the day under test.
    std::vector<Line> lines{{"", -50, 950},
                            {"", -20, std::nullopt},
                            {"", -30, std::nullopt},
                            {"", -10, 890},
                            {"09/03/2024", -40, 850}};
    // `dates` may hold at most as many entries as there are lines, since the index is not checked.
    for (std::size_t i = 0; i < dates.size(); ++i)
        lines[i].date = dates[i];
    return statementOf(lines);
}

// Three rows without an opening balance; `against` prints the amounts with
// the signs the balance moves against.
Statement withoutOpening(bool against) {
    // Only the amounts change sign, never the balances, so both variants print the same balance
    // column.
    const double sign = against ? -1 : 1;
    Statement statement = statementOf(
        {{"02/03/2024", 0, 100}, {"03/03/2024", sign * 50, 150}, {"04/03/2024", sign * -30, 120}});
    statement.summary.openingBalance.reset();
    statement.summary.reconciles.reset();
    return statement;
}

class VerifierRuleChecks : public ::testing::TestWithParam<VerifierRuleCase> {};

TEST_P(VerifierRuleChecks, FlagWhatTheirRuleAsks) {
    Statement statement = GetParam().statement();
    // Replaces the default rules with those of the process. This is what lets a switched-off rule
    // show up as a failing case.
    statement.rules = currentVerifierRules();
    const auto result = statement.verify();
    EXPECT_EQ(result.rows, GetParam().rows);
    EXPECT_EQ(result.statementFlags, GetParam().statementFlags);
}

// Each statement is built so that its rule decides the outcome. In the period case 1 date of 12
// lies outside March, few enough for the date to be doubted and not the period.
const VerifierRuleCase kVerifierRuleCases[] = {
    // One day's rows without a balance are checked together by the day's balance.
    {"OneDaysRowsCheckedByItsBalance",
     [] {
         return dayGroupStatement({"04/03/2024", "04/03/2024", "04/03/2024", "04/03/2024"});
     },
     {{1, 0, {Flag::checkedAsGroup}}, {2, 0, {Flag::checkedAsGroup}}},
     {}},
    // Rows of two days make no group, as the earlier check made one.
    {"NoGroupOverTwoDays",
     [] {
         return dayGroupStatement({"04/03/2024", "04/03/2024", "05/03/2024", "05/03/2024"});
     },
     {{1, 0, {Flag::missingBalance}}, {2, 0, {Flag::missingBalance}}},
     {}},
    {"DateOutsideThePeriod",
     [] {
         return datedStatement(marchDays(12, {{11, "21/04/2024"}}), kMarch);
     },
     {{11, 0, {Flag::dateOutsidePeriod}}},
     {}},
    {"FirstRowWithoutOpening",
     [] { return withoutOpening(false); },
     {{0, 0, {Flag::firstRowUnchecked}}},
     {}},
    {"BalanceMovesAgainstTheSigns",
     [] { return withoutOpening(true); },
     {},
     {Flag::chainAgainstSigns}},
};

INSTANTIATE_TEST_SUITE_P(Rules, VerifierRuleChecks, ::testing::ValuesIn(kVerifierRuleCases),
                         [](const auto& info) { return info.param.name; });

// A closing balance printed in the summary that the rows read do not reach:
// a row may be missing, whatever the chain between the rows says.
TEST(VerifierTotals, TheRowsMustEndAtThePrintedClosingBalance) {
    // Matches the beginning of the reason only, so it finds a shortfall whatever amount follows.
    const auto endsShort = [](const StatementVerification& result) {
        return std::any_of(result.reasons.begin(), result.reasons.end(), [](const auto& reason) {
            return reason.starts_with("the rows read do not end at the printed closing balance");
        });
    };
    Statement statement = statementOf(cleanLines());
    // The rows end at 1100 while the summary prints a closing balance of 1180. The four links
    // still hold, so nothing but this comparison reveals the gap.
    statement.totals = PrintedTotals{1000.0, 1180.0, std::nullopt, std::nullopt};
    const auto missing = statement.verify();
    EXPECT_TRUE(hasReason(missing,
                          "the rows read do not end at the printed closing balance 1180.0: "
                          "a row may be missing"));
    EXPECT_NE(missing.verdict, ImportVerdict::safe);

    // The printed closing balance now equals the last row's balance, and the reason must
    // disappear.
    statement.totals = PrintedTotals{1000.0, 1100.0, std::nullopt, std::nullopt};
    EXPECT_FALSE(endsShort(statement.verify()));
}

TEST(VerifierChain, AUserEditCountsAsPrintedTextOnlyWhileItsRuleIsOn) {
    // One blank balance between two printed ones on the same day: 950 - 20 - 10 = 920, so the
    // day's total can check row 1.
    const std::vector<Line> lines{{"04/03/2024", -50, 950},
                                  {"04/03/2024", -20, std::nullopt},
                                  {"04/03/2024", -10, 920},
                                  {"09/03/2024", -40, 880}};
    Statement statement = statementOf(lines);
    // Table row 2, column 2 is the amount of the row without a balance. A single edited cell is
    // enough to put the table's standing as printed text in question.
    auto& edited = statement.tables.front().rows[2][2].fragments.front();
    edited.provenance.source = TextSource::userEdit;
    const auto accepted = statement.verify();
    EXPECT_EQ(accepted.rows, (std::vector<RowFlag>{{1, 0, {Flag::checkedAsGroup}}}));

    // With the rule off the edit is no longer taken for print, no group is made, and the blank
    // balance is reported as missing.
    const auto refused =
        RuleSwitch::withRulesOff({Rule::userEditTextLayer}, [&] { return statement.verify(); });
    EXPECT_EQ(refused.rows, (std::vector<RowFlag>{{1, 0, {Flag::missingBalance}}}))
        << "an edited table no longer counts as printed, so its blank balance proves no day";
}

TEST(VerifierTotals, StatementWithoutBalancesIsSettledByMatchingPrintedTotals) {
    // No line prints a balance, so there is no chain. The credits come to 499.99 and the debits to
    // 10 + 20 = 30.
    Statement statement = statementOf({{"02/03/2024", -10, std::nullopt},
                                       {"03/03/2024", 499.99, std::nullopt},
                                       {"04/03/2024", -20, std::nullopt}});
    statement.summary.openingBalance.reset();
    // Two shortcomings at once: the printed credits are a cent away from the sum, and no debit
    // total is printed. Both have to be there and match before totals can settle the statement.
    statement.totals = PrintedTotals{std::nullopt, std::nullopt, 500.0, std::nullopt};
    const auto mismatch = statement.verify();
    EXPECT_EQ(mismatch.verdict, ImportVerdict::review);
    EXPECT_TRUE(hasReason(mismatch, "no running balance and the printed totals do not both match "
                                    "(credits 500.0 vs 499.99, debits \u2013 vs 30.00)"));

    statement.totals = PrintedTotals{std::nullopt, std::nullopt, 499.99, 30.0};
    const auto matched = statement.verify();
    // Matching totals show that the amounts are right as a whole but not row by row, so with the
    // rule on they reach checkRows and no further.
    EXPECT_EQ(matched.verdict, ImportVerdict::checkRows);
    EXPECT_EQ(matched.reasons.front(),
              "the printed totals check the amounts only as a whole: confirm the rows before "
              "import");
    EXPECT_TRUE(hasReason(matched,
                          "no running balance; Σ credits 499.99 and Σ debits 30.00 match the "
                          "printed totals"));
    // The rule that keeps repairs from counting as safe also governs statements settled by totals;
    // with it off the same totals give safe.
    statement.rules.repairsAreNotSafe = false;
    const auto trusted = statement.verify();
    EXPECT_EQ(trusted.verdict, ImportVerdict::safe);
    EXPECT_TRUE(trusted.verified);
    EXPECT_EQ(trusted.chainChecked, 0);
}

TEST(VerifierInput, EmptyOrOutOfRangeInputGivesAReviewVerdictWithoutFailing) {
    // No tables, no transactions and no balances: the verifier has to return a result rather than
    // read a first or last row that does not exist.
    Statement empty;
    const auto result = empty.verify();
    EXPECT_EQ(result.verdict, ImportVerdict::review);
    EXPECT_EQ(result.statementFlags, (std::vector<Flag>{Flag::tooFewRows}));
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(result.transactions, 0);

    Statement stray = statementOf(cleanLines());
    // For four transactions the valid indexes are 0 to 3, so 4 is one past the end and -1 one
    // before the start. Neither may mark a row, yet both repairs are still counted in the reason.
    stray.summary.repairs = {{4, 2, "x", 1, false}, {-1, 2, "y", 1, false}};
    // Indexes outside the statement are skipped here too and leave no trace in the rows.
    stray.summary.unconfirmed = {9, -3};
    // A negative count is treated as no stray lines, so no unusedTransactionLine flag appears.
    stray.unusedLines = -5;
    const auto kept = stray.verify();
    EXPECT_TRUE(kept.rows.empty());
    EXPECT_EQ(kept.statementFlags, std::vector<Flag>{});
    EXPECT_EQ(kept.reasons.front(), "the balance chain checks; confirm before import: 2 values "
                                    "repaired by the balance chain")
        << "repairs the rows cannot show still keep the statement from safe";
}

} // namespace
} // namespace vx
