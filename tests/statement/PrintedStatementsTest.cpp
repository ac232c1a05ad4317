/*
 * Checks how a document is divided into printed statements and which statement a table belongs to.
 * Each test builds small pages out of placed words, hands the document to the splitter together
 * with a callback that tells whether some lines print figures, and compares the statements that
 * come back. The builders feed one another: tables go into pages, pages into a document, and one
 * shared document varies only in the text of its last page. A further test asks, for one page and
 * one table, whether the heading marks the table as a list apart.
 */
#include "statement/PrintedStatements.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using testing::word;

// The top is the only position that varies: the date row always stands 0.02 below the header row.
// Each call draws a random id, so two tables on one page remain distinct.
ExtractedTable tableOn(int page, double top) {
    std::vector<std::vector<Cell>> rows{
        {cellFromFragments({word("Date", 0.1, top, 0.05)})},
        {cellFromFragments({word("01/02", 0.1, top + 0.02, 0.05)})}};
    return makeExtractedTable(Uuid::random(), {page}, BoundingBox{0.05, top, 0.9, 0.1},
                              std::move(rows), 1, false, std::nullopt);
}

// Each pair is a line's text and its height on the page. The whole line goes in as a single
// fragment, so the expected line counts below equal the number of pairs.
Page pageOf(int index, const std::vector<std::pair<std::string, double>>& lines,
            std::vector<ExtractedTable> tables = {}) {
    std::vector<TextFragment> fragments;
    for (const auto& [text, y] : lines)
        fragments.push_back(word(text, 0.1, y, 0.6));
    return makePage(index, TextSource::textLayer, std::move(fragments), std::move(tables),
                    PageRole::unknown, {}, {});
}

Document documentOf(std::vector<Page> pages) {
    Document d;
    d.pages = std::move(pages);
    return d;
}

// Stands in for the caller's test of whether a statement prints figures of its own. It looks for
// one prefix in this exact case, so "Rent 20.00" does not count as a figure.
bool anyFigure(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        if (line.starts_with("Closing balance"))
            return true;
    return false;
}

// Two months, the second with a period of its own and a page of its own; the
// February page after the first repeats its month and prints no figures.
Document twoMonths(const std::string& marchFigures) {
    return documentOf({
        pageOf(0, {{"Statement period 01/02/2024 to 29/02/2024", 0.05},
                   {"Closing balance 80.00", 0.1}}),
        pageOf(1, {{"Statement period 01/02/2024 to 29/02/2024", 0.05}, {"Rent 20.00", 0.3}}),
        pageOf(2, {{"Statement period 01/03/2024 to 31/03/2024", 0.05}, {marchFigures, 0.1}}),
    });
}

TEST(PrintedStatements, ALaterPeriodWithFiguresOfItsOwnStartsAStatement) {
    const auto statements = PrintedStatements::printedStatements(twoMonths("Closing balance 60.00"),
                                                                 false, {}, anyFigure);
    ASSERT_EQ(statements.size(), 2U);
    // Two lines from the first page and two from the second, which repeats the February period and
    // therefore opens no statement.
    EXPECT_EQ(statements[0].lines.size(), 4U);
    EXPECT_EQ(statements[1].begins, (PrintedStatements::Place{2, 0}));
    EXPECT_EQ(statements[1].lines.back(), "Closing balance 60.00");
    const auto spanned = PrintedStatements::spannedPeriod(statements);
    ASSERT_TRUE(spanned);
    // The span runs from the start of the first period to the end of the last one, across both
    // statements.
    EXPECT_EQ(spanned->period.lower, (StatementDate::YMD{2024, 2, 1}));
    EXPECT_EQ(spanned->period.upper, (StatementDate::YMD{2024, 3, 31}));
    // The tables looked up here are not part of the document; their page and height are enough to
    // place them. Page 1 lies before the second statement's beginning on page 2, so it belongs to
    // statement 0.
    EXPECT_EQ(
        PrintedStatements::statementAt(statements, PrintedStatements::placeOf(tableOn(1, 0.3))),
        0U);
    EXPECT_EQ(
        PrintedStatements::statementAt(statements, PrintedStatements::placeOf(tableOn(2, 0.3))),
        1U);

    RuleSwitch::withRulesOff({Rule::statementsInOneFile}, [] {
        EXPECT_EQ(PrintedStatements::printedStatements(twoMonths("Closing balance 60.00"), false,
                                                       {}, anyFigure)
                      .size(),
                  1U);
    });
}

TEST(PrintedStatements, AStatementWithoutFiguresOfItsOwnJoinsTheOneBefore) {
    const auto statements = PrintedStatements::printedStatements(
        twoMonths("Thank you for banking with us"), false, {}, anyFigure);
    ASSERT_EQ(statements.size(), 1U);
    // All three pages with two lines each: March has its own period, but no line that the callback
    // accepts.
    EXPECT_EQ(statements[0].lines.size(), 6U);
}

// A new account's table in the middle of a page starts its statement just
// above the label over it: the lines of the account before stay with it.
TEST(PrintedStatements, AnAccountStartsAboveItsLabel) {
    const ExtractedTable current = tableOn(0, 0.2);
    const ExtractedTable savings = tableOn(0, 0.6);
    const Document d = documentOf({pageOf(0,
                                          {{"Closing balance 80.00", 0.45},
                                           {"Savings account 55501234", 0.55},
                                           {"Closing balance 900.00", 0.9}},
                                          {current, savings})});
    // Only the savings table's id is passed as starting an account. Its label at 0.55 opens the
    // second statement, while the balance at 0.45 stays with the first although it is printed
    // below the first table.
    const auto statements = PrintedStatements::printedStatements(d, false, {savings.id}, anyFigure);
    ASSERT_EQ(statements.size(), 2U);
    EXPECT_EQ(statements[0].lines, std::vector<std::string>{"Closing balance 80.00"});
    EXPECT_EQ(statements[1].lines.front(), "Savings account 55501234");
}

// A heading over a table, above it or in its header rows, names it as a
// list apart; any other heading does not.
TEST(PrintedStatements, AListApartIsNamedByItsHeading) {
    const ExtractedTable table = tableOn(0, 0.5);
    const auto headed = [&](const std::string& heading) {
        return PrintedStatements::listedApart(pageOf(0, {{heading, 0.45}}, {table}), table);
    };
    EXPECT_TRUE(headed("Instalments to come"));
    EXPECT_TRUE(headed("Próximas faturas"));
    EXPECT_FALSE(headed("Transactions"));
    // This heading stands 0.3 above the table's top, against 0.05 in the cases before it.
    EXPECT_FALSE(
        PrintedStatements::listedApart(pageOf(0, {{"Next invoices", 0.2}}, {table}), table));
}

} // namespace
} // namespace vx
