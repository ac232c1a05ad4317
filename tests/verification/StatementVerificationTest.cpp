/*
 * Covers the data a verification is made of and the functions that adjust it afterwards. One group
 * of tests fixes the order of the verdicts, the raw names of the enums, the sorting of flags and
 * the mapping from switched-off rules to VerifierRules. Another encodes a sample verification to
 * JSON, reads it back and damages it one key at a time. The last group passes a finished
 * verification through alternativeReadingNote and disagreeingReadingsNote, which add flags and a
 * reason in place and may lower the verdict but not raise it.
 */
#include "verification/StatementVerification.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "core/Table.h"
#include "statement/StatementTransaction.h"

namespace vx {
namespace {

using Flag = StatementVerification::Flag;
using EndOfDay = VerifierRules::EndOfDay;

TEST(ImportVerdictOrder, ComparesByStrengthNotDeclaration) {
    EXPECT_LT(ImportVerdict::review, ImportVerdict::asPrinted);
    EXPECT_LT(ImportVerdict::asPrinted, ImportVerdict::checkRows);
    EXPECT_LT(ImportVerdict::checkRows, ImportVerdict::safe);
    EXPECT_GT(ImportVerdict::safe, ImportVerdict::review);
    EXPECT_LE(ImportVerdict::review, ImportVerdict::asPrinted);
    // Every operator on every pair, equal ones too, follows strength (weakest
    // first), which runs against the declaration order.
    const std::vector<ImportVerdict> byStrength{ImportVerdict::review, ImportVerdict::asPrinted,
                                                ImportVerdict::checkRows, ImportVerdict::safe};
    // The position in the list serves as the expected strength, so comparing i with j gives the
    // right answer for all 16 pairs. For checkRows (2) against asPrinted (1), `a > b` must hold
    // because 2 > 1.
    for (std::size_t i = 0; i < byStrength.size(); ++i)
        for (std::size_t j = 0; j < byStrength.size(); ++j) {
            const ImportVerdict a = byStrength[i];
            const ImportVerdict b = byStrength[j];
            // Names the pair in a failure message; the line number alone would be the same for all
            // pairs.
            SCOPED_TRACE(std::string(toRaw(a)) + " against " + std::string(toRaw(b)));
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a <= b, i <= j);
            EXPECT_EQ(a > b, i > j);
            EXPECT_EQ(a >= b, i >= j);
            // Both sides yield an ordering value from <compare>, so this also checks that equal
            // verdicts compare as equal and not merely as "not less".
            EXPECT_EQ(a <=> b, i <=> j);
        }
    // The standard algorithms go through operator<, so picking the strongest or weakest of several
    // verdicts works without a comparator. The strongest stands first here, and max_element has to
    // return it and not the last element.
    const std::vector<ImportVerdict> weak{ImportVerdict::checkRows, ImportVerdict::asPrinted,
                                          ImportVerdict::review};
    EXPECT_EQ(*std::max_element(weak.begin(), weak.end()), ImportVerdict::checkRows);
    EXPECT_EQ(std::max(ImportVerdict::safe, ImportVerdict::checkRows), ImportVerdict::safe);
    EXPECT_EQ(std::min(ImportVerdict::safe, ImportVerdict::review), ImportVerdict::review);
}

TEST(ImportVerdictRaw, OnlyExactCaseNamesRead) {
    EXPECT_EQ(fromRaw<ImportVerdict>("checkRows"), ImportVerdict::checkRows);
    EXPECT_EQ(fromRaw<ImportVerdict>("asPrinted"), ImportVerdict::asPrinted);
    // Matching is by exact spelling: a capital letter, a lowered one or an empty text gives
    // nullopt, not the nearest verdict.
    EXPECT_EQ(fromRaw<ImportVerdict>("Safe"), std::nullopt);
    EXPECT_EQ(fromRaw<ImportVerdict>("checkrows"), std::nullopt);
    EXPECT_EQ(fromRaw<ImportVerdict>(""), std::nullopt);
    // Goes over allCases, so a newly added flag is tested for its way to text and back without a
    // change here.
    for (const Flag flag : allCases<Flag>())
        EXPECT_EQ(fromRaw<Flag>(toRaw(flag)), flag);
    // The count is fixed on purpose: adding or removing a flag fails here until this number is
    // changed too.
    EXPECT_EQ(allCases<Flag>().size(), 18u);
    EXPECT_EQ(fromRaw<Flag>("BalanceBreak"), std::nullopt);
    EXPECT_EQ(fromRaw<EndOfDay>("restricted"), EndOfDay::restricted);
    // EndOfDay has three settings and is no plain on/off switch, so "on" names none of them.
    EXPECT_EQ(fromRaw<EndOfDay>("on"), std::nullopt);
}

TEST(RowFlags, SortByRawTextWithoutRepeats) {
    // missingBalance is given twice and the order is mixed. sortFlags works in place, and the
    // vector must come out shorter: three flags, alphabetical by raw name.
    std::vector<Flag> flags{Flag::missingBalance, Flag::dateUnproven, Flag::balanceBreak,
                            Flag::missingBalance};
    StatementVerifier::sortFlags(flags);
    EXPECT_EQ(flags,
              (std::vector<Flag>{Flag::balanceBreak, Flag::dateUnproven, Flag::missingBalance}));
}

// `off` lists the rules to switch off and `expected` the complete rules that must result, so a
// switch that changes a second field by accident is caught too.
struct RulesCase {
    std::string name;
    RuleSet off;
    VerifierRules expected;
};

// Starts from the defaults and applies one change. The parameter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
VerifierRules rulesWith(void (*change)(VerifierRules&)) {
    VerifierRules rules;
    change(rules);
    return rules;
}

class CurrentRules : public ::testing::TestWithParam<RulesCase> {};

// withRulesOff runs the callable with the given rules off and hands back its result, so
// currentVerifierRules() has to be called inside the lambda; a value read before it would not see
// the switches.
TEST_P(CurrentRules, FollowTheTasksSwitches) {
    const VerifierRules rules =
        RuleSwitch::withRulesOff(GetParam().off, [] { return currentVerifierRules(); });
    EXPECT_EQ(rules, GetParam().expected);
}

// Two switches share the endOfDay field: eodGaps off gives `off` whether or not eodRestricted is
// off too, while eodRestricted off by itself falls back to legacy. The other switches each clear
// one boolean.
const RulesCase kRulesCases[] = {
    {"AllOn", {}, VerifierRules{}},
    {"EodGapsOffWinsOverRestricted", {Rule::eodGaps}, rulesWith([](VerifierRules& r) {
         r.endOfDay = EndOfDay::off;
     })},
    {"EodGapsAndRestrictedOff",
     {Rule::eodGaps, Rule::eodRestricted},
     rulesWith([](VerifierRules& r) { r.endOfDay = EndOfDay::off; })},
    {"OnlyRestrictedOff", {Rule::eodRestricted}, rulesWith([](VerifierRules& r) {
         r.endOfDay = EndOfDay::legacy;
     })},
    {"DatePeriodOff", {Rule::datePeriod}, rulesWith([](VerifierRules& r) {
         r.datePlausibility = false;
     })},
    {"ChainSignsOff", {Rule::chainSigns}, rulesWith([](VerifierRules& r) {
         r.signsMatchChain = false;
     })},
    {"RepairsNotSafeOff", {Rule::repairsNotSafe}, rulesWith([](VerifierRules& r) {
         r.repairsAreNotSafe = false;
     })},
    {"FirstRowOpeningOff", {Rule::firstRowOpening}, rulesWith([](VerifierRules& r) {
         r.firstRowNeedsOpening = false;
     })},
    {"OcrDatesOff", {Rule::ocrDates}, rulesWith([](VerifierRules& r) {
         r.ocrDatesNeedProof = false;
     })},
    {"RowAlignmentOff", {Rule::rowAlignment}, rulesWith([](VerifierRules& r) {
         r.rowAlignment = false;
     })},
    {"FilledDatesUnprovenOff", {Rule::filledDatesUnproven}, rulesWith([](VerifierRules& r) {
         r.filledDatesUnproven = false;
     })},
};

// gtest needs a distinct name for each case, and the case's own name makes a failing switch easy
// to find.
INSTANTIATE_TEST_SUITE_P(Switches, CurrentRules, ::testing::ValuesIn(kRulesCases),
                         [](const auto& info) { return info.param.name; });

// The values are picked to strain the JSON code rather than to make a plausible statement: a row
// with a page and one without, a statement flag given twice, and quotation marks inside a reason.
StatementVerification sampleVerification() {
    StatementVerification verification;
    verification.verified = false;
    verification.transactions = 5;
    verification.chainChecked = 4;
    verification.chainConsistent = 3;
    verification.rows = {{1, 2, {Flag::balanceBreak, Flag::missingBalance}},
                         {3, std::nullopt, {Flag::dateOutsidePeriod}}};
    // The repeated flag must come back twice; reading and writing may not merge list entries.
    verification.statementFlags = {Flag::lowConfidenceRole, Flag::lowConfidenceRole,
                                   Flag::notReconciled};
    verification.reasons = {"first reason", "second \"quoted\" reason"};
    verification.accountStarts = {2};
    verification.verdict = ImportVerdict::asPrinted;
    return verification;
}

TEST(VerificationJson, RoundTripsEveryField) {
    const StatementVerification verification = sampleVerification();
    const std::string text = json::encode(verification);
    EXPECT_EQ(json::decode<StatementVerification>(text), verification);
    // Reads the text as plain JSON, because a round trip alone would also pass if writer and
    // reader agreed on a wrong key.
    const Json object = json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    // The comparison covers the order of the keys as well as their names; the order is that of the
    // list, not alphabetical.
    EXPECT_EQ(keys, (std::vector<std::string>{"verified", "transactions", "chainChecked",
                                              "chainConsistent", "rows", "statementFlags",
                                              "reasons", "accountStarts", "verdict"}));
    EXPECT_EQ(object["verdict"], "asPrinted");
    // The two keys are `index` and `flags`: a missing page is left out and not written as null.
    EXPECT_EQ(object["rows"][1].size(), 2u) << "a row without a page has no page key";
    EXPECT_FALSE(object["rows"][1].contains("page"));
}

TEST(VerificationJson, RowFlagWithoutPageReads) {
    const auto row =
        json::decode<StatementVerification::RowFlag>(R"({"index":3,"flags":["missingDate"]})");
    EXPECT_EQ(row.index, 3);
    EXPECT_EQ(row.page, std::nullopt);
    EXPECT_EQ(row.flags, std::vector<Flag>{Flag::missingDate});
    // A null page is accepted on reading and means the same as no page key, although the encoder
    // leaves the key out.
    EXPECT_EQ(
        json::decode<StatementVerification::RowFlag>(R"({"index":3,"page":null,"flags":[]})").page,
        std::nullopt);
}

TEST(VerificationJson, RejectsMissingNullAndUnknownValues) {
    // Each case below damages a fresh copy of this object, so one failure cannot hide behind
    // another.
    const Json good = sampleVerification();
    // Goes over the keys of the encoded object, so each top-level field is shown to be required:
    // leaving it out and setting it to null must both throw.
    for (const auto& item : good.items()) {
        Json missing = good;
        missing.erase(item.key());
        EXPECT_THROW((void)json::decode<StatementVerification>(missing.dump()), DecodingError)
            << item.key();
        Json null = good;
        null[item.key()] = nullptr;
        EXPECT_THROW((void)json::decode<StatementVerification>(null.dump()), DecodingError)
            << item.key();
    }
    Json badVerdict = good;
    // A verdict with the wrong case has to throw; it must not be read as some default verdict.
    badVerdict["verdict"] = "Safe";
    EXPECT_THROW((void)json::decode<StatementVerification>(badVerdict.dump()), DecodingError);
    Json badFlag = good;
    badFlag["statementFlags"] = {"notAFlag"};
    EXPECT_THROW((void)json::decode<StatementVerification>(badFlag.dump()), DecodingError);
    Json badRow = good;
    // The check reaches into nested objects: one row without its `flags` makes the whole
    // verification unreadable, though a row without `page` is fine.
    badRow["rows"][0].erase("flags");
    EXPECT_THROW((void)json::decode<StatementVerification>(badRow.dump()), DecodingError);
    EXPECT_THROW((void)json::decode<StatementVerification>("[]"), DecodingError);

    // Unknown keys are ignored, so text with an additional field still decodes to the same value.
    Json extra = good;
    extra["somethingElse"] = 1;
    EXPECT_EQ(json::decode<StatementVerification>(extra.dump()), sampleVerification());
}

// Only the pages matter here, since the notes copy a transaction's page into the RowFlag; nullopt
// stands for a transaction without a page.
std::vector<StatementTransaction> transactionsOnPages(std::vector<std::optional<int>> pages) {
    std::vector<StatementTransaction> transactions;
    for (std::size_t i = 0; i < pages.size(); ++i)
        transactions.push_back(makeStatementTransaction({.date = "01/02/2024",
                                                         .description = "x",
                                                         .amount = 1.0,
                                                         .balance = 2.0,
                                                         .row = static_cast<int>(i),
                                                         .page = pages[i]}));
    return transactions;
}

TEST(AlternativeReadingNote, FlagsRowsInRangeAndLowersASafeVerdict) {
    const auto transactions = transactionsOnPages({0, 0, 1, std::nullopt, 1});
    StatementVerification verification;
    verification.verified = true;
    verification.verdict = ImportVerdict::safe;
    verification.rows = {{3, std::nullopt, {Flag::balanceBreak}}};

    // With five transactions the valid indexes are 0 to 4. When no index is left after dropping 7
    // and -1, the note must change nothing, neither reasons nor verdict.
    alternativeReadingNote(verification, {7, -1}, transactions);
    EXPECT_EQ(verification.rows.size(), 1u);
    EXPECT_TRUE(verification.reasons.empty());
    EXPECT_EQ(verification.verdict, ImportVerdict::safe);

    // Index 9 is dropped and the other three are sorted. Row 3 already had a flag, so
    // ambiguousReading joins its entry and no second entry for the row is made; the reason counts
    // the 3 valid rows.
    alternativeReadingNote(verification, {3, 2, 9, 0}, transactions);
    EXPECT_EQ(verification.rows,
              (std::vector<StatementVerification::RowFlag>{
                  {0, 0, {Flag::ambiguousReading}},
                  {2, 1, {Flag::ambiguousReading}},
                  {3, std::nullopt, {Flag::ambiguousReading, Flag::balanceBreak}}}));
    EXPECT_EQ(verification.reasons,
              (std::vector<std::string>{
                  "another reading of the page balances as well with different values on 3 rows"}));
    // Safe is lowered to checkRows, and `verified` has to fall with it.
    EXPECT_EQ(verification.verdict, ImportVerdict::checkRows);
    EXPECT_FALSE(verification.verified);

    // Noting a row twice flags it once.
    alternativeReadingNote(verification, {3}, transactions);
    EXPECT_EQ(verification.rows.back().flags,
              (std::vector<Flag>{Flag::ambiguousReading, Flag::balanceBreak}));
    // A repeated note still adds its reason, this time in the singular, though the row's flags
    // stay as they were.
    EXPECT_EQ(verification.reasons.back(),
              "another reading of the page balances as well with different values on 1 row");
}

TEST(AlternativeReadingNote, LeavesAWeakerVerdictAlone) {
    const auto transactions = transactionsOnPages({0, 0});
    StatementVerification verification;
    // asPrinted is weaker than checkRows, so lowering to checkRows would in fact raise it. The row
    // is flagged all the same.
    verification.verdict = ImportVerdict::asPrinted;
    alternativeReadingNote(verification, {1}, transactions);
    EXPECT_EQ(verification.verdict, ImportVerdict::asPrinted);
    EXPECT_EQ(verification.rows,
              (std::vector<StatementVerification::RowFlag>{{1, 0, {Flag::ambiguousReading}}}));
}

Cell ocrCell(std::string text, std::optional<std::string> otherReading = std::nullopt) {
    TextFragment fragment;
    fragment.text = std::move(text);
    fragment.provenance = Provenance(0, {0.1, 0.1, 0.1, 0.01}, TextSource::ocr, 0.9);
    // `alternatives` stays unset unless a second reading is given, so a plain cell counts as read
    // one way.
    if (otherReading)
        fragment.alternatives = std::vector<std::string>{*otherReading};
    return cellFromFragments({fragment});
}

// Date | Description | Amount, a header row, then three transactions; the
// second one's description continues on the next line.
ExtractedTable readTwoWaysTable(std::optional<std::string> wrapped,
                                std::optional<std::string> amount) {
    ExtractedTable table;
    table.id = Uuid::random();
    // Table row 3 has neither date nor amount and therefore continues the payment of row 2. With
    // the header as row 0, the transactions stand on rows 1, 2 and 4.
    table.rows = {
        {ocrCell("Date"), ocrCell("Description"), ocrCell("Amount")},
        {ocrCell("02/01"), ocrCell("GROCER"), ocrCell("12.00")},
        {ocrCell("03/01"), ocrCell("CARD PAYMENT"), ocrCell("5.00", amount)},
        {emptyCell(), ocrCell("REF 7IG7", wrapped), emptyCell()},
        {ocrCell("04/01"), ocrCell("RENT"), ocrCell("9.00")},
    };
    table.headerRowCount = 1;
    // The roles tell text columns from money columns, and that decides whether a second reading of
    // a cell counts.
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "rules"},
                                                     {ColumnRole::description, 0.9, "rules"},
                                                     {ColumnRole::amount, 0.9, "rules"}};
    return table;
}

std::vector<StatementTransaction> transactionsOf(const ExtractedTable& table) {
    std::vector<StatementTransaction> transactions;
    // Row 3 is skipped because it belongs to the transaction on row 2. That transaction has index
    // 1, the number the tests expect back.
    for (const int row : {1, 2, 4})
        transactions.push_back(makeStatementTransaction({.date = "01/02/2024",
                                                         .description = "x",
                                                         .amount = 1.0,
                                                         .table = table.id,
                                                         .row = row,
                                                         .page = 0}));
    return transactions;
}

// A word the two recognitions read differently in a text cell, on the row or
// a line continuing it, flags that transaction; a money cell read two ways is
// left to the balance chain.
TEST(DisagreeingReadingsNote, FlagsRowsWhoseTextWasReadTwoWays) {
    const auto table = readTwoWaysTable("REF 71G7", "5.0O");
    const auto transactions = transactionsOf(table);
    // Both the continuation line and the amount of this payment have a second reading. The
    // function returns the transaction's index, 1, and not the table row 3 where the word stands.
    EXPECT_EQ(rowsWithTextReadTwoWays({table}, transactions), std::vector<int>{1});
    EXPECT_TRUE(
        rowsWithTextReadTwoWays({readTwoWaysTable(std::nullopt, "5.0O")}, transactions).empty());

    StatementVerification verification;
    verification.verified = true;
    verification.verdict = ImportVerdict::safe;
    disagreeingReadingsNote(verification, {table}, transactions);
    EXPECT_EQ(verification.rows,
              (std::vector<StatementVerification::RowFlag>{{1, 0, {Flag::ambiguousReading}}}));
    EXPECT_EQ(verification.reasons,
              std::vector<std::string>{
                  "the two recognitions of the page read the text differently on 1 row"});
    EXPECT_EQ(verification.verdict, ImportVerdict::checkRows);

    // With the ocrDisagreement rule off the note leaves the verdict as it was, although table and
    // transactions are the same as above.
    StatementVerification off;
    off.verdict = ImportVerdict::safe;
    RuleSwitch::withRulesOff({Rule::ocrDisagreement},
                             [&] { disagreeingReadingsNote(off, {table}, transactions); });
    EXPECT_EQ(off.verdict, ImportVerdict::safe);
}

} // namespace
} // namespace vx
