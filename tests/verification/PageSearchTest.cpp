/*
 * Checks a search that assembles one document page by page from several readings of the same
 * scanned statement. The search tests alter a balanced three-page statement, pass the readings to
 * searchPages with the index of the base reading, and compare the choice made for each page, the
 * log and the counts of work done. Both search fixtures bind the date rule off before a test body
 * runs, so that analyses made for comparison follow the same rules as the search. The remaining
 * tests run without that binding and cover cutting a page-spanning table, hashing a page's tables
 * and naming a choice.
 */
#include "verification/PageSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ScannedStatementFixture.h"
#include "core/RuleCatalogue.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace PageSearch;
using testing::ScannedRows;
using testing::scannedStatement;
using testing::threePageStatementRows;
using Flag = StatementVerification::Flag;

// Each rule here is one more variant to try on a searched page: the base reading with that rule
// off. The evaluation counts below rest on there being two.
const std::vector<Rule> searchRules{Rule::repairCandidates, Rule::unstackRows};

// Page recognition leaves every date unproven by its print; with that check off
// only the balance chain tells the readings apart, and a clean reading flags no row.
class PageSearchOnTheChain : public ::testing::Test {
    // Held as a member so that the rule stays off for the whole test body, direct analyzeStatement
    // calls included; gtest builds a fresh fixture for each test.
    TaskLocal<RuleSet>::Binding datesProven_{RuleSwitch::switchedOffRules(),
                                             RuleSet{Rule::ocrDates}};
};

// The statement with one cell read otherwise: page, row below the header, column.
std::vector<ScannedRows> withMisreadCell(std::vector<ScannedRows> rows, std::size_t page,
                                         std::size_t row, std::size_t column, std::string text) {
    // The rows are a by-value copy, so the caller's clean statement stays usable for further
    // readings. Indices are zero-based and unchecked: page 1, row 1, column 2 is the 12.40 paid
    // out on 06 Mar.
    rows[page][row][column] = std::move(text);
    return rows;
}

std::vector<double> amountsOf(const StatementAnalysis& analysis) {
    std::vector<double> amounts;
    for (const auto& transaction : analysis.summary.transactions)
        amounts.push_back(transaction.amount);
    return amounts;
}

// Rows that carry a flag of the doubtful set.
std::vector<int> doubtfulRows(const StatementAnalysis& analysis) {
    std::vector<int> rows;
    for (const auto& row : analysis.verification.rows) {
        for (const Flag flag : row.flags) {
            if (doubtfulRowFlags().count(flag) > 0) {
                rows.push_back(row.index);
                // A row with two doubtful flags is listed once.
                break;
            }
        }
    }
    return rows;
}

std::vector<int> rowsFlagged(const StatementAnalysis& analysis, Flag flag) {
    std::vector<int> rows;
    for (const auto& row : analysis.verification.rows) {
        if (std::find(row.flags.begin(), row.flags.end(), flag) != row.flags.end())
            rows.push_back(row.index);
    }
    return rows;
}

std::string searchLog(const Outcome& outcome) {
    std::string text;
    for (const auto& line : outcome.log)
        text += line + "\n";
    return text;
}

TEST_F(PageSearchOnTheChain, TakesEachPageFromTheReadingThatChecksOut) {
    const auto clean = threePageStatementRows();
    // Each reading is wrong on a different page. Here 2,014.50 - 21.40 gives 1,993.10 where
    // 2,002.10 is printed; in the candidate 1,987.10 - 19.09 gives 1,968.01 against 1,967.11.
    // Neither balances throughout, so the pages have to be mixed.
    const Document defaultReading = scannedStatement(withMisreadCell(clean, 1, 1, 2, "21.40"));
    const Document candidate = scannedStatement(withMisreadCell(clean, 2, 1, 2, "19.09"));
    const auto before = StatementRules::analyzeStatement(defaultReading, false, std::nullopt);
    ASSERT_FALSE(pageIsSettled(before, 1));
    ASSERT_TRUE(pageIsSettled(before, 0));

    const Outcome outcome =
        searchPages({defaultReading, candidate}, 0, false, searchRules, std::nullopt, 1);
    SCOPED_TRACE(searchLog(outcome));
    EXPECT_EQ(outcome.choices,
              (std::vector<Choice>{{0, std::nullopt}, {1, std::nullopt}, {0, std::nullopt}}));
    EXPECT_EQ(outcome.document.pages[1], candidate.pages[1]);
    EXPECT_EQ(outcome.document.pages[2], defaultReading.pages[2]);
    EXPECT_EQ(outcome.analysis.verification.chainConsistent,
              outcome.analysis.verification.chainChecked);
    EXPECT_EQ(outcome.analysis.verdict(), ImportVerdict::safe);
    EXPECT_EQ(doubtfulRows(outcome.analysis), std::vector<int>{});
    // Nine amounts from ten printed rows: the balance brought forward yields no transaction.
    // Paid-out cells come out negative.
    EXPECT_EQ(amountsOf(outcome.analysis),
              (std::vector<double>{-25.50, -60.00, 1500.00, -400.00, -12.40, 30.00, -45.00, -19.99,
                                   0.89}));
    ASSERT_FALSE(outcome.log.empty());
    // Calling rfind with position 0 tests for a prefix. The log counts pages from 1 but readings
    // from 0, so page index 1 appears as page 2.
    EXPECT_EQ(outcome.log.front().rfind("page 2: reading 1 links ", 0), 0u) << outcome.log.front();
    EXPECT_NE(outcome.log.front().find(" over links "), std::string::npos);
    EXPECT_TRUE(outcome.ambiguousRows.empty());
    EXPECT_FALSE(outcome.document.ambiguousRows);
    // Pages 1 and 3 check out and are never searched.
    EXPECT_EQ(outcome.searchedPages, 1);
    // One evaluation of the base, one of the candidate's page and one for each of the two rules.
    EXPECT_EQ(outcome.evaluated, 1 + 1 + 2);
    EXPECT_GT(outcome.score, ScoredCandidates::scoreReading(before));
}

TEST_F(PageSearchOnTheChain, LeavesAContestedPageAndMarksItsRows) {
    const auto clean = threePageStatementRows();
    const Document defaultReading = scannedStatement(withMisreadCell(clean, 1, 1, 2, "21.40"));
    const Document first = scannedStatement(clean);
    // Reads 10.00 more out on the second row and 10.00 more in on the third:
    // the chain holds as well as in the clean reading.
    auto otherRows = withMisreadCell(clean, 1, 1, 2, "22.40");
    // 2,014.50 - 22.40 = 1,992.10 and 1,992.10 + 40.00 = 2,032.10, the balance the clean page also
    // ends on, so the next page cannot tell the two apart.
    otherRows = withMisreadCell(otherRows, 1, 1, 4, "1,992.10");
    otherRows = withMisreadCell(otherRows, 1, 2, 3, "40.00");
    const Document second = scannedStatement(otherRows);

    const Outcome outcome = searchPages({defaultReading, first, second}, 0, false, searchRules,
                                        std::set<int>{0, 1, 2}, 1);
    SCOPED_TRACE(searchLog(outcome));
    // With two balanced rivals that disagree, the base page stays although its own chain is
    // broken.
    EXPECT_EQ(outcome.choices, std::vector<Choice>(3, Choice{0, std::nullopt}));
    // Zero-based transaction indices over the whole statement: three on the first page and the
    // transfer come before, so 4 and 5 are the cafe payment and the refund.
    EXPECT_EQ(outcome.ambiguousRows, (std::vector<int>{4, 5}));
    EXPECT_EQ(outcome.document.ambiguousRows, (std::vector<int>{4, 5}));
    EXPECT_EQ(rowsFlagged(outcome.analysis, Flag::ambiguousReading), (std::vector<int>{4, 5}));
    EXPECT_EQ(outcome.analysis.verification.reasons.back(),
              "another reading of the page balances as well with different values on 2 rows");
    ASSERT_EQ(outcome.log.size(), 2u);
    EXPECT_EQ(outcome.log[0].rfind("page 2: veto, reading 1 links ", 0), 0u);
    // Counted against the base page: reading 1 changes the 21.40 alone, reading 2 the refund as
    // well.
    EXPECT_NE(outcome.log[0].find(" differs on 1 rows"), std::string::npos);
    EXPECT_EQ(outcome.log[1].rfind("page 2: veto, reading 2 links ", 0), 0u);
    EXPECT_NE(outcome.log[1].find(" differs on 2 rows"), std::string::npos);
}

TEST_F(PageSearchOnTheChain, SwitchesARepairRuleOffForOnePage) {
    auto rows = threePageStatementRows();
    // A reference printed under the amounts, read with a letter for a digit:
    // read as a candidate amount it becomes a transaction that breaks the chain.
    rows[1].insert(rows[1].begin() + 1, {"", "REF", "1O5.00", "", ""});
    const Document reading = scannedStatement(rows);

    const Outcome outcome = searchPages({reading}, 0, false, searchRules, std::nullopt, 1);
    SCOPED_TRACE(searchLog(outcome));
    // Same reading, one rule less: without the repair the REF row no longer puts an amount between
    // 2,014.50 and 2,014.50 - 12.40 = 2,002.10.
    EXPECT_EQ(outcome.choices[1], (Choice{0, Rule::repairCandidates}));
    EXPECT_EQ(outcome.choices[0], (Choice{0, std::nullopt}));
    ASSERT_EQ(outcome.document.pages[1].tables.size(), 1u);
    EXPECT_EQ(outcome.document.pages[1].tables[0].rulesOff,
              (std::vector<std::string>{std::string(ruleName(Rule::repairCandidates))}));
    EXPECT_FALSE(outcome.document.pages[0].tables[0].rulesOff);
    EXPECT_EQ(doubtfulRows(outcome.analysis), std::vector<int>{});
    ASSERT_EQ(outcome.log.size(), 1u);
    EXPECT_EQ(outcome.log[0].rfind("page 2: reading 0 without repair-candidates links ", 0), 0u);
}

TEST_F(PageSearchOnTheChain, NeverOffersAReadingWithAnotherPageCount) {
    const auto clean = threePageStatementRows();
    const Document defaultReading = scannedStatement(withMisreadCell(clean, 1, 1, 2, "21.40"));
    // Its middle page would mend the base, so the missing third page is what keeps this reading
    // out.
    const Document twoPages = scannedStatement({clean[0], clean[1]});
    const Outcome outcome =
        searchPages({defaultReading, twoPages}, 0, false, searchRules, std::nullopt, 1);
    EXPECT_EQ(outcome.choices, std::vector<Choice>(3, Choice{0, std::nullopt}));
    EXPECT_EQ(outcome.searchedPages, 1);
    EXPECT_EQ(outcome.evaluated, 1 + 2); // the two rule switches only
}

struct NoSearchCase {
    std::string_view name;
    // An absent set lets the search pick the pages itself, an empty one allows none, and a settled
    // page is skipped even when named.
    std::optional<std::set<int>> pages;
    int passes;
};

const NoSearchCase noSearchCases[] = {
    {"NoPass", std::nullopt, 0},
    {"EmptyPageSet", std::set<int>{}, 1},
    {"OnlySettledPages", std::set<int>{0, 2}, 1},
};

class PageSearchWithoutPages : public ::testing::TestWithParam<NoSearchCase> {
    TaskLocal<RuleSet>::Binding datesProven_{RuleSwitch::switchedOffRules(),
                                             RuleSet{Rule::ocrDates}};
};

TEST_P(PageSearchWithoutPages, RecomposesTheBaseReading) {
    const auto clean = threePageStatementRows();
    const Document defaultReading = scannedStatement(withMisreadCell(clean, 1, 1, 2, "21.40"));
    const Document candidate = scannedStatement(clean);
    // The clean reading stands at index 0 and the damaged one is the base at index 1, so a search
    // that ran after all could show up as a changed choice.
    const Outcome outcome = searchPages({candidate, defaultReading}, 1, std::nullopt, searchRules,
                                        GetParam().pages, GetParam().passes);
    EXPECT_EQ(outcome.searchedPages, 0);
    EXPECT_EQ(outcome.evaluated, 1);
    EXPECT_TRUE(outcome.log.empty());
    EXPECT_EQ(outcome.choices, std::vector<Choice>(3, Choice{1, std::nullopt}));
    EXPECT_EQ(outcome.document, defaultReading);
    EXPECT_EQ(outcome.score, ScoredCandidates::scoreReading(StatementRules::analyzeStatement(
                                 defaultReading, false, std::nullopt)));
}

INSTANTIATE_TEST_SUITE_P(Limits, PageSearchWithoutPages, ::testing::ValuesIn(noSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PerPageCut, CutsATableRunningOverPagesTwoAndThree) {
    Document document = scannedStatement(threePageStatementRows());
    // Page 2 (index 1) holds one table over pages 2 and 3: a header and two rows
    // on page 2, then two rows on page 3 and a row without text after them.
    Page& second = document.pages[1];
    // Both references point into document.pages, so no page may be added while they are in use.
    Page& third = document.pages[2];
    const auto rows = threePageStatementRows();
    // scannedRow also adds its words to the page passed in, which ties the row to page 2 or 3. The
    // last row has five empty cells and so no page of its own; the cut must leave it with the row
    // above.
    std::vector<std::vector<Cell>> cells{testing::scannedRow(testing::scannedHeader(), 0.1, second),
                                         testing::scannedRow(rows[1][0], 0.13, second),
                                         testing::scannedRow(rows[1][1], 0.16, second),
                                         testing::scannedRow(rows[2][0], 0.1, third),
                                         testing::scannedRow(rows[2][1], 0.13, third),
                                         std::vector<Cell>(5)};
    ExtractedTable spanning = testing::scannedTable({1, 2}, cells);
    // Geometry and spans are filled in so that the checks below can see the cut drop them, while
    // the switched-off rule is there to be kept.
    spanning.geometry = GridGeometry{};
    spanning.spans = std::vector<CellSpan>{};
    RuleSwitch::switchOffForTable(Rule::unstackRows, spanning);
    second.tables = {spanning};
    third.tables.clear();

    const Document cut = perPageCut(document);
    EXPECT_EQ(cut.pages[0].tables, document.pages[0].tables);
    ASSERT_EQ(cut.pages[1].tables.size(), 1u);
    ASSERT_EQ(cut.pages[2].tables.size(), 1u);
    const ExtractedTable& upper = cut.pages[1].tables[0];
    const ExtractedTable& lower = cut.pages[2].tables[0];
    EXPECT_EQ(upper.id, spanning.id);
    EXPECT_NE(lower.id, spanning.id);
    EXPECT_EQ(upper.pages, std::vector<int>{1});
    EXPECT_EQ(lower.pages, std::vector<int>{2});
    EXPECT_EQ(upper.rows, (std::vector<std::vector<Cell>>{cells[0], cells[1], cells[2]}));
    EXPECT_EQ(lower.rows, (std::vector<std::vector<Cell>>{cells[3], cells[4], cells[5]}));
    EXPECT_EQ(upper.headerRowCount, 1);
    // The header row went to the upper piece, so the lower one starts with data at row 0.
    EXPECT_EQ(lower.headerRowCount, 0);
    for (const auto* piece : {&upper, &lower}) {
        EXPECT_FALSE(piece->geometry);
        EXPECT_FALSE(piece->spans);
        EXPECT_EQ(piece->columnRoles, spanning.columnRoles);
        EXPECT_EQ(piece->rulesOff, spanning.rulesOff);
    }
    // Everything but the tables is the document's own.
    EXPECT_EQ(cut.pages[1].fragments, document.pages[1].fragments);
    EXPECT_EQ(cut.id, document.id);
}

TEST(PageTablesHash, SeesCellTextsAndRoleNamesOnly) {
    const Document reading = scannedStatement(threePageStatementRows());
    Document otherRoles = reading;
    (*otherRoles.pages[0].tables[0].columnRoles)[2].role = ColumnRole::amount;
    Document otherConfidence = reading;
    (*otherConfidence.pages[0].tables[0].columnRoles)[2].confidence = 0.1;
    Document otherText =
        scannedStatement(withMisreadCell(threePageStatementRows(), 0, 1, 2, "25.80"));
    const std::vector<Document> readings{reading, otherRoles, otherConfidence, otherText};
    // Arguments are reading index, page index and readings. A changed role alters the hash, a
    // confidence of 0.1 instead of 0.9 does not, and 25.80 for 25.50 does.
    EXPECT_NE(pageTablesHash(0, 0, readings), pageTablesHash(1, 0, readings));
    EXPECT_EQ(pageTablesHash(0, 0, readings), pageTablesHash(2, 0, readings));
    EXPECT_NE(pageTablesHash(0, 0, readings), pageTablesHash(3, 0, readings));
    // The page at index 1 reads the same in both, though the separately built document has other
    // random table ids, so ids must stay out of the hash.
    EXPECT_EQ(pageTablesHash(0, 1, readings), pageTablesHash(3, 1, readings));
}

TEST(DescribeChoice, NamesTheReadingAndTheRule) {
    EXPECT_EQ(describeChoice({2, std::nullopt}), "reading 2");
    EXPECT_EQ(describeChoice({0, Rule::unstackRows}), "reading 0 without unstack-rows");
}

} // namespace
} // namespace vx
