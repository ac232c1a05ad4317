// The analysis of a document accepted under a template: read again by the
// template, its transactions referred to the document's tables, the user's
// edits carried over, and the verdict capped without a running balance.

#include <gtest/gtest.h>

#include "core/Document.h"
#include "verification/StatementAnalysis.h"

namespace vx {
namespace {

// Places a word on page 0 with a fixed height. Coordinates are fractions of the page, and words
// meant for one row must share the same y.
TextFragment wordAt(std::string text, double x, double y, double width) {
    TextFragment f;
    f.text = std::move(text);
    f.provenance = Provenance(0, {x, y, width, 0.012}, TextSource::textLayer, 1.0);
    return f;
}

// Rows as the test template "test_signed_amounts" places them: date,
// description, a credit-negative amount and a balance.
Document signedDocument(std::optional<std::string> genericVerdict = std::nullopt) {
    // Header words and values share their x per column, and the rows sit at y 0.28 and 0.30. The
    // balances confirm the inverted signs: a printed -5.00 takes 90.00 up to 95.00, so a negative
    // amount is money in.
    std::vector<TextFragment> fragments{
        wordAt("Date", 0.08, 0.25, 0.05),        wordAt("Description", 0.2, 0.25, 0.1),
        wordAt("Amount", 0.7, 0.25, 0.06),       wordAt("Balance", 0.85, 0.25, 0.06),
        wordAt("02 Mar 2026", 0.08, 0.28, 0.09), wordAt("Coffee", 0.2, 0.28, 0.08),
        wordAt("10.00", 0.7, 0.28, 0.05),        wordAt("90.00", 0.85, 0.28, 0.05),
        wordAt("03 Mar 2026", 0.08, 0.30, 0.09), wordAt("Refund", 0.2, 0.30, 0.08),
        wordAt("-5.00", 0.7, 0.30, 0.05),        wordAt("95.00", 0.85, 0.30, 0.05),
    };
    Document document;
    // The page holds words but no table, so the rows have to be found from the word positions.
    document.pages = {
        makePage(0, TextSource::textLayer, std::move(fragments), {}, PageRole::tablePage, {}, {})};
    document.templateId = "test_signed_amounts";
    document.genericVerdict = std::move(genericVerdict);
    return document;
}

// Each cell gets the same position whatever its column, so these tables are told apart by text,
// source and place in the grid, not by geometry.
Cell textCell(std::string text, TextSource source = TextSource::textLayer) {
    auto fragment = wordAt(std::move(text), 0.7, 0.28, 0.05);
    fragment.provenance.source = source;
    return cellFromFragments({fragment});
}

// The document's own copy of the reading's table, as stored after acceptance.
ExtractedTable storedTable(const std::string& amount) {
    // Just the first amount is marked as a user edit. The other cells repeat what the page prints.
    std::vector<std::vector<Cell>> rows{
        {textCell("Date"), textCell("Description"), textCell("Amount"), textCell("Balance")},
        {textCell("02 Mar 2026"), textCell("Coffee"), textCell(amount, TextSource::userEdit),
         textCell("90.00")},
        {textCell("03 Mar 2026"), textCell("Refund"), textCell("-5.00"), textCell("95.00")}};
    // The random id differs on each call, which lets the tests tell a stored table from another
    // one and from the reading's own.
    auto table = makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 1, false,
                                    std::nullopt);
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 1, "template"},
                                                     {ColumnRole::description, 1, "template"},
                                                     {ColumnRole::amount, 1, "template"},
                                                     {ColumnRole::balance, 1, "template"}};
    return table;
}

TEST(TemplateAnalysis, ReadsByTheTemplateWithoutDocumentTables) {
    const auto analysis =
        StatementRules::analyzeStatement(signedDocument(), std::nullopt, std::nullopt);
    ASSERT_EQ(analysis.summary.transactions.size(), 2u);
    EXPECT_EQ(analysis.summary.transactions[0].amount, -10.0); // credit-negative print
    EXPECT_EQ(analysis.summary.transactions[1].amount, 5.0);
    EXPECT_EQ(analysis.summary.transactions[0].date, "2026-03-02");
    ASSERT_EQ(analysis.tables.size(), 1u);
    EXPECT_EQ(analysis.summary.transactions[0].table, analysis.tables[0].id); // the reading's own
    EXPECT_EQ(analysis.pathLabel(), "template:test_signed_amounts");
    // This is an optional, so the check means that no order was inferred, not that day first was.
    // The line below checks the order actually used.
    EXPECT_FALSE(analysis.inferredMonthFirst);
    EXPECT_FALSE(analysis.monthFirst);
    ASSERT_FALSE(analysis.verification.reasons.empty());
    EXPECT_EQ(analysis.verification.reasons.front(), "template: test_signed_amounts");
}

TEST(TemplateAnalysis, RefersToTheDocumentTablesAndKeepsTheUsersEdits) {
    auto document = signedDocument();
    const auto stored = storedTable("12.50");
    // The page words still print 10.00 while the stored table says 12.50, so the amount below
    // shows which of the two was used.
    document.pages[0].tables = {stored};
    const auto analysis = StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    ASSERT_EQ(analysis.summary.transactions.size(), 2u);
    EXPECT_EQ(analysis.summary.transactions[0].table, stored.id);
    EXPECT_EQ(analysis.tables, std::vector<ExtractedTable>{stored});
    // The edited amount, printed credit-negative: money out.
    EXPECT_EQ(analysis.summary.transactions[0].amount, -12.5);
    // Debit holds the size of the movement without a sign, and credit stays empty rather than
    // zero.
    EXPECT_EQ(analysis.summary.transactions[0].debit, 12.5);
    EXPECT_FALSE(analysis.summary.transactions[0].credit);
    EXPECT_EQ(analysis.summary.transactions[1].amount, 5.0);

    // A cleared amount cell: nothing moves.
    auto cleared = storedTable("");
    // Row 1, column 2 is the Coffee amount. The cell is replaced because textCell would leave a
    // fragment with empty text in it.
    cleared.rows[1][2] = emptyCell();
    document.pages[0].tables = {cleared};
    const auto emptied = StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    // The result does not fall back to the 10.00 still printed on the page: clearing the cell
    // counts as the user's decision.
    EXPECT_EQ(emptied.summary.transactions[0].amount, 0.0);
    EXPECT_FALSE(emptied.summary.transactions[0].debit);
    EXPECT_FALSE(emptied.summary.transactions[0].credit);

    // A different number of tables: the reading's tables and ids stay.
    document.pages[0].tables = {stored, storedTable("1.00")};
    const auto unmatched = StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    ASSERT_EQ(unmatched.tables.size(), 1u);
    EXPECT_NE(unmatched.tables[0].id, stored.id);
    // One table read against two stored ones gives no pairing, so the edited 12.50 is not carried
    // over and the printed 10.00 counts again, as -10.00.
    EXPECT_EQ(unmatched.summary.transactions[0].amount, -10.0);
}

TEST(TemplateAnalysis, WithoutARunningBalanceTheVerdictIsCapped) {
    const auto without =
        StatementRules::analyzeStatement(signedDocument(), std::nullopt, std::nullopt);
    // With no generic verdict stored there is nothing to keep, and the result is review.
    EXPECT_EQ(without.verdict(), ImportVerdict::review);
    EXPECT_FALSE(without.verified());
    for (const auto stored : {ImportVerdict::review, ImportVerdict::asPrinted,
                              ImportVerdict::checkRows, ImportVerdict::safe}) {
        SCOPED_TRACE(std::string(toRaw(stored)));
        const auto analysis = StatementRules::analyzeStatement(
            signedDocument(std::string(toRaw(stored))), std::nullopt, std::nullopt);
        // The comparison relies on the order of the enumerators, weaker verdicts comparing lower.
        // It sets an upper bound, so a result below the stored verdict passes too.
        EXPECT_LE(analysis.verdict(), stored);
        EXPECT_EQ(analysis.verification.reasons.front(), "template: test_signed_amounts");
    }
}

} // namespace
} // namespace vx
