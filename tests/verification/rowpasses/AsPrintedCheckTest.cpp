/*
 * Runs the verifier on small printed statements to see whether it accepts a summary as copied
 * straight from the text layer. The first group starts from a statement that passes, applies one
 * change and states the verdict. The second prints two transactions' figures stacked in one row's
 * cells and follows them through the verifier's working copies, where the stack is split before
 * the figures are compared with their lines. Rule switches turn that split off, and the same
 * statement must then fail the check.
 */
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "StatementSheet.h"
#include "core/RuleSwitch.h"
#include "verification/AsPrintedCheck.h"
#include "verification/VerifierRowPasses.h"

namespace vx {
namespace {

using testing::SheetLine;
using testing::StatementSheet;

StatementSummary summaryOf(std::vector<StatementTransaction> transactions) {
    StatementSummary summary;
    summary.transactions = std::move(transactions);
    return summary;
}

// A text-layer statement copied exactly as printed, and its extraction.
struct Statement : testing::PrintedStatement {
    // Copied from the inherited transactions when the statement is built. Later changes to that
    // list don't reach the summary, so the cases edit summary.transactions.
    StatementSummary summary = summaryOf(transactions);
    std::vector<ExtractedTable> otherTables;

    // Takes the sheet's table at the time of the call, so it has to be called after a case has
    // made its changes.
    std::vector<ExtractedTable> tables() const {
        std::vector<ExtractedTable> all{sheet.table()};
        all.insert(all.end(), otherTables.begin(), otherTables.end());
        return all;
    }
    // A line that gave no transaction, printed below the last one.
    void addLine(const SheetLine& line) { sheet.appendRow(line, StatementSheet::lineY(5)); }
    // Places the new text at the usual position of its row and column, so that the content of the
    // cell changes but not the layout of the page.
    void setText(int row, int column, std::string text) {
        sheet.setCell(row, column,
                      StatementSheet::cellAt(column, StatementSheet::lineY(row), text));
    }
};

// Roles and header words from which no transaction layout can be read.
void makeUnreadable(StatementSheet& sheet) {
    sheet.roles = {ColumnRole::description, ColumnRole::description, ColumnRole::other,
                   ColumnRole::other};
    const std::vector<std::string> header{"Notes", "Text", "Code", "Mark"};
    for (int c = 0; c < 4; ++c)
        sheet.setCell(
            0, c,
            StatementSheet::cellAt(c, StatementSheet::kTop, header[static_cast<std::size_t>(c)]));
}

struct AsPrintedCase {
    std::string_view name;
    // Applied to a newly built statement, so a case doesn't see the changes of another.
    std::function<void(Statement&)> change;
    bool expected;
};

// Rewrites the description cell of the second transaction with the given source. One such cell is
// enough to change the verdict for the whole statement.
void readBy(Statement& statement, TextSource source) {
    statement.sheet.setCell(
        2, 1, StatementSheet::cellAt(1, StatementSheet::lineY(2), "Grocery store", source));
}

// Transaction k stands in sheet row k + 1, because row 0 is the header. The columns are date,
// description, amount and balance, so cell (2, 3) is the balance of transactions[1].
const std::vector<AsPrintedCase> kAsPrintedCases{
    {"CopiedAsPrinted", [](Statement&) {}, true},
    // What was read or changed by the program rather than copied.
    {"ChainRepair",
     [](Statement& s) {
         // The transactions themselves stay untouched: a recorded repair is enough to deny that
         // the statement was copied as printed.
         s.summary.repairs.push_back({1, 2, "-2O.00", -20.0, false});
     },
     false},
    {"ReadByOCR", [](Statement& s) { readBy(s, TextSource::ocr); }, false},
    {"Recovered", [](Statement& s) { readBy(s, TextSource::recovered); }, false},
    {"EditedByTheUser", [](Statement& s) { readBy(s, TextSource::userEdit); }, false},
    {"DateCarriedDown", [](Statement& s) { readBy(s, TextSource::filledDown); }, true},
    {"TransactionFromAnUnknownTable",
     [](Statement& s) { s.summary.transactions[0].table = Uuid::random(); }, false},
    {"TransactionRowOutsideItsTable", [](Statement& s) { s.summary.transactions[2].row = 9; },
     false},
    {"TableWithoutLayout", [](Statement& s) { makeUnreadable(s.sheet); }, false},
    // Every figure of a transaction on its own row.
    {"DebitAndBalancePrinted", [](Statement& s) { s.summary.transactions[1].debit = 20.00; }, true},
    {"BalanceNotPrinted", [](Statement& s) { s.sheet.setCell(2, 3, emptyCell()); }, false},
    {"AmountNotPrinted", [](Statement& s) { s.summary.transactions[1].amount = -21.00; }, false},
    {"BalancePrintedBesideATransactionWithout",
     [](Statement& s) { s.summary.transactions[1].balance.reset(); }, false},
    {"EmptyBalanceTextBesideATransactionWithout",
     [](Statement& s) {
         s.summary.transactions[1].balance.reset();
         Cell blank;
         // This cell has its text set, while the next case uses emptyCell() and passes. Text that
         // is present counts as a printed balance even beside a transaction without one.
         blank.text = "";
         s.sheet.setCell(2, 3, blank);
     },
     false},
    {"NoBalanceBesideATransactionWithout",
     [](Statement& s) {
         s.summary.transactions[1].balance.reset();
         s.sheet.setCell(2, 3, emptyCell());
     },
     true},
    // Lines that gave no transaction.
    {"CarriedForwardLine",
     [](Statement& s) {
         // Has a date and an amount in its text like the next case, but its wording marks a
         // balance carried over, not a payment that was missed.
         s.addLine({"08/01/2024", "Balance brought forward 1,234.56", "", ""});
     },
     true},
    {"DatedLineWithAnAmountInItsText",
     [](Statement& s) {
         // A date together with an amount inside the description looks like a transaction that was
         // left out, so the statement can't count as fully copied.
         s.addLine({"08/01/2024", "Card payment 45.00", "", ""});
     },
     false},
    {"BalancedLineWithAnAmountInItsText",
     [](Statement& s) {
         // The figure in the balance column does here what the date did above: with it, an amount
         // in the text is taken for a missed transaction.
         s.addLine({"", "Card payment 45.00", "", "1,031.50"});
     },
     false},
    {"UndatedLineWithAnAmountInItsText",
     [](Statement& s) {
         // With neither a date nor a balance, an amount in running text is not enough to suspect a
         // missed transaction.
         s.addLine({"", "Card payment 45.00", "", ""});
     },
     true},
    {"GarbledMoneyCell",
     [](Statement& s) {
         // The text is no readable amount, but it stands in the amount column. It counts against
         // the statement even on a line without date or balance.
         s.addLine({"", "Fee", "1#2#5", ""});
     },
     false},
    {"GarbledMoneyCellOnASubtotalLine",
     [](Statement& s) {
         // The same garbled cell is harmless here, because a subtotal line is not expected to give
         // a transaction.
         s.addLine({"", "Subtotal", "1#2#5", ""});
     },
     true},
    {"GarbledMoneyCellOnATotalLine",
     [](Statement& s) {
         s.addLine({"", "TOTAL", "1#2#5", ""});
     },
     true},
    // A payee whose name opens like "Subtotal" is no total: its garbled amount
    // is a transaction left behind.
    {"GarbledMoneyCellOnAPayeeNamedLikeASubtotal",
     [](Statement& s) {
         s.addLine({"", "Subway", "1#2#5", ""});
     },
     false},
    {"ReferenceNumberInTheAmountColumn",
     [](Statement& s) {
         // Eleven digits without a decimal part are taken for a reference, not for a damaged
         // amount, though they stand in the amount column.
         s.addLine({"", "Ref", "12345678901", ""});
     },
     true},
    {"HeaderRowsAreNotExamined",
     [](Statement& s) {
         // These texts resemble the ones that fail on lines below the transactions; in row 0 they
         // are passed over.
         s.setText(0, 0, "12/03/2024");
         s.setText(0, 1, "Card payment 45.00");
         s.setText(0, 2, "1#2#5");
     },
     true},
    {"TablesWithoutTransactionsAreNotExamined",
     [](Statement& s) {
         // This line would count against the statement in the main table. Here no transaction of
         // the summary comes from the table, so its lines are not searched.
         StatementSheet other{{{"08/01/2024", "Card payment 45.00", "1#2#5", ""}}};
         s.otherTables.push_back(other.table());
     },
     true},
};

class AsPrinted : public ::testing::TestWithParam<AsPrintedCase> {};

TEST_P(AsPrinted, HoldsOnlyForRowsCopiedFromTheTextLayer) {
    Statement statement;
    GetParam().change(statement);
    EXPECT_EQ(StatementVerifier::readsAsPrinted(statement.summary, statement.tables()),
              GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, which new entries in the table must respect.
INSTANTIATE_TEST_SUITE_P(RowPasses, AsPrinted, ::testing::ValuesIn(kAsPrintedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two transactions whose amounts and balances are printed stacked in the cells
// of the second line, the first line holding only its date and description.
struct StackedStatement {
    // Declared before the summary because members are initialised in order and the summary's
    // initialiser calls this sheet.
    StatementSheet sheet{{
        {"05/01/2024", "Coffee shop", "", ""},
        {"06/01/2024", "Grocery store", "", ""},
    }};
    StatementSummary summary = summaryOf({
        sheet.transaction(1, "05/01/2024", "Coffee shop", -3.50, 96.50),
        sheet.transaction(2, "06/01/2024", "Grocery store", -20.00, 76.50),
    });

    // Row 1 keeps empty money cells, while row 2 receives both amounts and both balances. The
    // summary above already holds the figures as they belong to each transaction.
    StackedStatement() {
        sheet.setCell(2, 2, stacked(2, "-3.50", "-20.00"));
        sheet.setCell(2, 3, stacked(3, "96.50", "76.50"));
    }

    static Cell stacked(int column, const std::string& upper, const std::string& lower) {
        auto fragments = StatementSheet::cellAt(column, StatementSheet::lineY(1), upper).fragments;
        const auto below =
            StatementSheet::cellAt(column, StatementSheet::lineY(2), lower).fragments;
        fragments.insert(fragments.end(), below.begin(), below.end());
        return cellFromFragments(std::move(fragments));
    }
};

struct UnstackCase {
    std::string_view name;
    RuleSet rulesOff;
    // Stored on the sheet and so carried by its table, whereas rulesOff is switched off around the
    // whole run.
    RuleSet tableRulesOff;
    bool unstacked;
};

// The split needs both rules: verifierUnstack, and unstackRows, which can be off for the run or
// for the single table.
const std::vector<UnstackCase> kUnstackCases{
    {"Unstacked", {}, {}, true},
    {"VerifierUnstackingOff", {Rule::verifierUnstack}, {}, false},
    {"UnstackRowsOffForEveryTable", {Rule::unstackRows}, {}, false},
    {"UnstackRowsOffForTheTable", {}, {Rule::unstackRows}, false},
};

class WorkingCopy : public ::testing::TestWithParam<UnstackCase> {};

TEST_P(WorkingCopy, SplitsStackedMoneyCellsLikeTheExtractor) {
    StackedStatement statement;
    statement.sheet.rulesOff = GetParam().tableRulesOff;
    // The first date printed on the second line, beside the stacked amounts.
    statement.sheet.moveCell(1, 0, StatementSheet::lineY(2));
    const ExtractedTable table = statement.sheet.table();
    RuleSwitch::withRulesOff(GetParam().rulesOff, [&] {
        const std::vector<ExtractedTable> tables{table};
        const auto working = StatementVerifier::workingTables(tables);
        ASSERT_EQ(working.size(), 1u);
        const ExtractedTable& copy = working.at(table.id).table();
        const std::optional<std::string> upperAmount = copy.rows[1][2].text;
        if (GetParam().unstacked) {
            EXPECT_EQ(upperAmount, "-3.50");
            EXPECT_EQ(copy.rows[2][2].text, "-20.00");
        } else {
            // With the split off, the whole copy must equal the table as read, not just the amount
            // cell.
            EXPECT_EQ(copy.rows, table.rows);
        }
        // The first transaction's figures are on its own line only in the
        // unstacked copy.
        EXPECT_EQ(StatementVerifier::readsAsPrinted(statement.summary, {table}),
                  GetParam().unstacked);
        // Only there can its date be found away from its amounts; read as
        // stacked, its line prints no amount and is left out of the check.
        const auto misaligned = StatementVerifier::findMisalignedRows(
            statement.summary.transactions, {table}, false, std::nullopt);
        EXPECT_EQ(misaligned, GetParam().unstacked ? std::vector<int>{0} : std::vector<int>{});
    });
}

INSTANTIATE_TEST_SUITE_P(RowPasses, WorkingCopy, ::testing::ValuesIn(kUnstackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingCopy, FirstTableOfAnIdWinsAndTablesWithoutLayoutStayAsRead) {
    StackedStatement statement;
    const ExtractedTable table = statement.sheet.table();
    ExtractedTable sameId = table;
    // One row fewer makes the duplicate recognisable: the row count compared below shows which of
    // the two tables was kept.
    sameId.rows.pop_back();
    StatementSheet plain{{{"05/01/2024", "Note", "", ""}}};
    makeUnreadable(plain);
    const ExtractedTable withoutLayout = plain.table();

    const std::vector<ExtractedTable> tables{table, sameId, withoutLayout};
    const auto working = StatementVerifier::workingTables(tables);
    // Three tables give two entries, since the result is keyed by table id. The table without a
    // layout still gets its entry, so a lookup by id finds it.
    ASSERT_EQ(working.size(), 2u);
    EXPECT_EQ(working.at(table.id).table().rowCount(), table.rowCount());
    EXPECT_TRUE(working.at(table.id).layout.has_value());
    EXPECT_FALSE(working.at(withoutLayout.id).layout.has_value());
    EXPECT_EQ(working.at(withoutLayout.id).table(), withoutLayout);
}

} // namespace
} // namespace vx
