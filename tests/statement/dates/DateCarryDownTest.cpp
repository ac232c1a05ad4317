/*
 * Checks when an empty date cell takes the date printed above it. Tables are built from plain
 * texts with known positions and passed through applyStatementRules, which returns a new table and
 * the number of cells it filled. The tests then read back the dates, the count and the details of
 * a filled fragment. Besides the plain case they cover tables that must stay as they are, the
 * share of dates a column needs, and the effect of column roles.
 */
#include "statement/DateCarryDown.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using StatementRules::applyStatementRules;

// Left edges of up to four columns. The date column comes first and ends at 0.10, because its
// cells are 0.05 wide.
constexpr double kColumnX[] = {0.05, 0.2, 0.7, 0.85};

// Every non-empty cell holds one fragment at its column's x, one row every 0.03.
ExtractedTable statement(const std::vector<std::vector<std::string>>& texts, int headerRows = 1) {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<Cell> row;
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            if (texts[r][c].empty()) {
                row.push_back(emptyCell());
                continue;
            }
            const double width = c == 0 ? 0.05 : 0.1;
            TextFragment fragment = testing::word(texts[r][c], kColumnX[c % 4],
                                                  0.2 + 0.03 * static_cast<double>(r), width);
            // Only the first column gets 0.9, so a filled date with that confidence shows it
            // follows the printed dates and not the other cells of its row.
            fragment.provenance.confidence = c == 0 ? 0.9 : 1.0;
            row.push_back(cellFromFragments({fragment}));
        }
        rows.push_back(std::move(row));
    }
    // The table has no bounding box of its own; positions come from the fragments alone.
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), headerRows, false,
                              std::nullopt);
}

// The date column's texts after the carry-down, "" for an empty cell.
std::vector<std::string> datesAfter(const ExtractedTable& table, std::size_t column = 0) {
    // Runs the rules itself, so it takes the table as printed and not an earlier result.
    const auto result = applyStatementRules(table);
    std::vector<std::string> dates;
    // Header rows are skipped, so entry 0 is the first data row.
    for (std::size_t r = static_cast<std::size_t>(result.table.headerRowCount);
         r < result.table.rows.size(); ++r)
        dates.push_back(result.table.rows[r][column].text.value_or(""));
    return dates;
}

TEST(DateCarryDown, FillsAmountRowsBelowAPrintedDate) {
    // Three rows are filled: Rent and Card payment from 12/03, Interest from 13/03. The opening
    // balance has no date above it, the note has no amount, and the balance carried forward is no
    // transaction although it shows a number.
    const ExtractedTable table = statement({
        {"Date", "Description", "Amount", "Balance"},
        {"", "Opening balance", "", "100.00"},
        {"12/03", "Coffee", "3.50", "96.50"},
        {"", "Rent", "50.00", "46.50"},
        {"", "Card payment", "1.50", "45.00"},
        {"", "continued note", "", ""},
        {"", "Balance carried forward", "", "45.00"},
        {"13/03", "Salary", "100.00", "145.00"},
        {"", "Interest", "0.50", "145.50"},
    });
    const auto result = applyStatementRules(table);
    EXPECT_EQ(result.filledCount, 3);
    EXPECT_EQ(datesAfter(table),
              std::vector<std::string>({"", "12/03", "12/03", "12/03", "", "", "13/03", "13/03"}));
    // Row 3 is Rent. Its filled date stands at the x of the date column but at the height of its
    // own row, so it lies where a printed date would.
    const TextFragment& filled = result.table.rows[3][0].fragments.front();
    EXPECT_EQ(filled.provenance.source, TextSource::filledDown);
    EXPECT_DOUBLE_EQ(filled.provenance.confidence, 0.9);
    EXPECT_DOUBLE_EQ(filled.bbox().x, kColumnX[0]);
    EXPECT_DOUBLE_EQ(filled.bbox().y, table.rows[3][1].fragments.front().bbox().y);
}

// A scan's grid keeps each line of a wrapped description as a row of its
// own; a line of digits there is no amount and gets no date, so that it
// stays a continuation of the transaction above.
TEST(DateCarryDown, NumbersInTheDescriptionColumnAreNoAmounts) {
    ExtractedTable table = statement({
        {"Date", "Description", "Paid out", "Balance"},
        {"02 Jul 24", "FASTER PAYMENT TO S KOWALSKI", "140.81", "1,848.39"},
        {"", "CARD PAYMENT TO WHSMITH ON", "45.91", "1,802.48"},
        {"", "02-07-2024", "", ""},
        {"", "TRANSFER FROM SAVINGS 45-48-27", "", "1,280.48"},
        {"", "46885289", "", ""},
        {"03 Jul 24", "BOOTS 1182 CARDIFF GB", "44.92", "1,235.56"},
    });
    // All four rows without a date are filled here, the two holding only digits in the description
    // among them.
    const std::vector<std::string> withoutRoles{"02 Jul 24", "02 Jul 24", "02 Jul 24",
                                                "02 Jul 24", "02 Jul 24", "03 Jul 24"};
    EXPECT_EQ(datesAfter(table), withoutRoles) << "without roles every number counts";
    std::vector<ColumnRoleGuess> roles;
    for (const ColumnRole role :
         {ColumnRole::date, ColumnRole::description, ColumnRole::debit, ColumnRole::balance})
        roles.push_back({role, 0.9, "header"});
    // With the roles known, only numbers in the debit and balance columns count. The transfer row
    // still gets its date, as its balance 1,280.48 is enough, while the two lines of digits stay
    // empty.
    table.columnRoles = roles;
    EXPECT_EQ(datesAfter(table), std::vector<std::string>(
                                     {"02 Jul 24", "02 Jul 24", "", "02 Jul 24", "", "03 Jul 24"}));
}

// One table that the carry-down must leave alone; the name picks the case in the test output.
struct UnchangedCase {
    std::string_view name;
    std::vector<std::vector<std::string>> texts;
};

// Lets GoogleTest print the case by its name in place of a dump of its bytes.
void PrintTo(const UnchangedCase& c, std::ostream* out) {
    *out << c.name;
}

// Each table has an amount row without a date and one reason not to fill it: too few columns, too
// few data rows, a heading that is not accepted, no date above, or a date that already stands in
// the description. The Posted table has the same cells as the Value date table further down, which
// is filled, so the heading alone makes the difference.
const UnchangedCase kUnchangedCases[] = {
    {"TwoColumns", {{"Date", "Amount"}, {"12/03", "1.00"}, {"", "2.00"}, {"", "3.00"}}},
    {"TwoDataRows", {{"Date", "Description", "Amount"}, {"12/03", "A", "1.00"}, {"", "B", "2.00"}}},
    {"SecondDateColumnHeadedPosted",
     {{"Ref", "Posted", "Amount"},
      {"A1", "12/03", "1.00"},
      {"A2", "13/03", "2.00"},
      {"A3", "", "3.00"}}},
    {"NoDateRememberedYet",
     {{"Date", "Description", "Amount"},
      {"", "A", "1.00"},
      {"12/03", "B", "2.00"},
      {"13/03", "C", "3.00"}}},
    {"DateLeadingTheDescription",
     {{"Date", "Description", "Amount"},
      {"12/03", "A", "1.00"},
      {"13/03", "B", "2.00"},
      {"", "14 Jan Coffee", "3.00"}}},
};

class UnchangedTables : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(UnchangedTables, KeepTheirDateCells) {
    // A copy of the texts in table form, so that one case can move a fragment before the rules
    // run.
    ExtractedTable table = statement(GetParam().texts);
    // A description's leading date must start left of the dates' right edge.
    if (GetParam().name == "DateLeadingTheDescription")
        table.rows[3][1].fragments.front().provenance.bbox.x = 0.06;
    const auto result = applyStatementRules(table);
    EXPECT_EQ(result.filledCount, 0);
    // Compares the whole table, so a change to any other cell would show as well.
    EXPECT_EQ(result.table, table);
}

INSTANTIATE_TEST_SUITE_P(DateCarryDown, UnchangedTables, ::testing::ValuesIn(kUnchangedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Dates, then four other texts, then an amount row without a date.
ExtractedTable datesThenOthers(int dates) {
    // The last row, without a date, is the one to fill. It does not count towards the share of
    // dates, which is taken over the cells with text.
    std::vector<std::vector<std::string>> texts{{"Date", "Description", "Amount"}};
    // Gives 01/03, 02/03 and so on; the leading zero keeps the form right for up to nine dates.
    for (int i = 0; i < dates; ++i)
        texts.push_back({"0" + std::to_string(i + 1) + "/03", "A", "1.00"});
    for (const char* other : {"x", "y", "z", "w"})
        texts.push_back({other, "A", "1.00"});
    texts.push_back({"", "A", "1.00"});
    return statement(texts);
}

TEST(DateCarryDown, SixDatesOfTenAndAValueDateColumnAreTaken) {
    // Five dates among nine texts are 0.56, and six among ten are exactly 0.6, so the limit itself
    // is accepted. The other texts between the last date and the empty cell do not stop the date
    // from being carried down.
    EXPECT_EQ(applyStatementRules(datesThenOthers(5)).filledCount, 0) << "5 of 9 is below 0.6";
    EXPECT_EQ(applyStatementRules(datesThenOthers(6)).filledCount, 1);

    // The dates stand in the second column here, found by its heading, while the first holds
    // references.
    const ExtractedTable valueDate = statement({{"Ref", "Value date", "Amount"},
                                                {"A1", "12/03", "1.00"},
                                                {"A2", "13/03", "2.00"},
                                                {"A3", "", "3.00"}});
    EXPECT_EQ(datesAfter(valueDate, 1), std::vector<std::string>({"12/03", "13/03", "13/03"}));
}

TEST(DateCarryDown, GluedDayMonthIsADateOnlyWhileItsRuleIsOn) {
    const ExtractedTable table = statement({{"Date", "Description", "Amount"},
                                            {"12Jan 24", "A", "1.00"},
                                            {"13Jan 24", "B", "2.00"},
                                            {"", "C", "3.00"}});
    // With the rule on, 12Jan 24 and 13Jan 24 read as dates and the third row is filled. With it
    // off the column holds no dates, so there is nothing to carry down.
    EXPECT_EQ(applyStatementRules(table).filledCount, 1);
    RuleSwitch::withRulesOff({Rule::gluedDayMonth},
                             [&] { EXPECT_EQ(applyStatementRules(table).filledCount, 0); });
}

} // namespace
} // namespace vx
