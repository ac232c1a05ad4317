/*
 * Follows checked statement transactions into their CSV, JSON, table and workbook forms. Most
 * tests use a hand-made analysis with one statement table in which every cell has its own box, so
 * a box in the exported table tells which statement cell it came from. One test runs the real
 * analysis on a small statement instead, and the last ones write files through a chooser callback
 * into a folder of their own. Rows and pages in the data are zero-based; the exports print pages
 * from one.
 */
#include "export/TransactionExports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "verification/analysis/StatementFixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace TransactionExport;
using testing::fragment;
using Flag = StatementVerification::Flag;
using R = ColumnRole;

// A different box for every row and column: row 1, column 2 is at x 0.41 and y 0.23. Column 4 ends
// at 0.87, still inside the page width of 1.
BoundingBox columnBox(int row, int column) {
    return {0.05 + 0.18 * column, 0.2 + 0.03 * row, 0.1, 0.02};
}

// A statement table on page 2 (index 1) whose every cell is one fragment.
ExtractedTable fragmentStatementTable() {
    const std::vector<std::vector<std::string>> texts{
        {"Date", "Description", "Paid out", "Paid in", "Balance"},
        {"01/03/2024", "Coffee, large", "3.20", "", "996.80"},
        {"", "Shop \"Best\"", "", "1,500.00", ""},
    };
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < static_cast<int>(texts.size()); ++r) {
        std::vector<Cell> cells;
        for (int c = 0; c < static_cast<int>(texts[static_cast<std::size_t>(r)].size()); ++c) {
            const auto& text = texts[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Blank texts become cells without fragments, so a lookup has no provenance to find in
            // them. The fallback tests depend on that.
            cells.push_back(text.empty()
                                ? emptyCell()
                                : cellFromFragments({fragment(text, 1, 0.8, TextSource::textLayer,
                                                              columnBox(r, c))}));
        }
        rows.push_back(std::move(cells));
    }
    auto table = makeExtractedTable(Uuid::random(), {1}, std::nullopt, std::move(rows), 1, false,
                                    std::nullopt);
    std::vector<ColumnRoleGuess> roles;
    // One role for each column, in column order. Debit and credit are separate here, while the
    // export has one amount column.
    for (const auto role : {R::date, R::description, R::debit, R::credit, R::balance})
        roles.push_back({role, 0.9, "header"});
    table.columnRoles = roles;
    return table;
}

StatementTransaction transaction(std::optional<std::string> date, std::string description,
                                 double amount, std::optional<double> balance, Uuid table, int row,
                                 std::optional<int> page) {
    StatementTransaction t;
    t.date = std::move(date);
    // Copied from t.date, since the parameter was moved from on the line above.
    t.printedDate = t.date;
    t.description = std::move(description);
    t.amount = amount;
    // Money out is a negative amount and a positive debit: -3.204 gives a debit of 3.204. Zero
    // counts as credit.
    if (amount < 0)
        t.debit = -amount;
    else
        t.credit = amount;
    t.balance = balance;
    t.table = table;
    t.row = row;
    t.page = page;
    return t;
}

StatementAnalysis statementAnalysis() {
    StatementAnalysis analysis;
    analysis.tables = {fragmentStatementTable()};
    // Transactions find their table by this id, so it is taken from the table already stored in
    // the analysis.
    const Uuid id = analysis.tables[0].id;
    auto& transactions = analysis.summary.transactions;
    // The amounts have a third decimal to test rounding: -3.204 becomes -3.20 and 996.796 becomes
    // 996.80. Row 1 is the first row below the header.
    transactions.push_back(transaction("01/03/2024", "Coffee, large", -3.204, 996.796, id, 1, 1));
    transactions.push_back(
        transaction(std::nullopt, "Shop \"Best\"", 1500, std::nullopt, id, 2, std::nullopt));
    // Its table is gone from the analysis.
    transactions.push_back(
        transaction("2024-03-05", " Rent", -0.004, std::nullopt, Uuid::random(), 4, 3));
    // Set on the transaction itself, not in the verification rows; the exports show it as
    // yearFromPeriod.
    transactions[2].dateYearInferred = true;
    // Both entries start with the same 0 and 1. The exports show the flags of the first, and
    // missingDate appears nowhere.
    analysis.verification.rows = {{0, 1, {Flag::balanceBreak, Flag::unconfirmedRead}},
                                  {0, 1, {Flag::missingDate}}};
    return analysis;
}

// Flags are joined by a space inside one field. An amount of -0.004 rounds to 0.00 without a minus
// sign, and the leading space in " Rent" brings quotes.
TEST(TransactionsCSV, QuotesFieldsAndWritesTwoDecimalsAndFlags) {
    EXPECT_EQ(exportTransactionsCSV(statementAnalysis()),
              "date,description,amount,balance,page,flags\n"
              "01/03/2024,\"Coffee, large\",-3.20,996.80,2,balanceBreak unconfirmedRead\n"
              ",\"Shop \"\"Best\"\"\",1500.00,,,\n"
              "2024-03-05,\" Rent\",0.00,,4,yearFromPeriod\n");
}

TEST(TransactionsCSV, LargeValuesKeepEveryDigitAndNoGrouping) {
    StatementAnalysis analysis;
    // Shows that 1e15 is written out in full and not with an exponent. The table id matches
    // nothing in the analysis, which the CSV does not need.
    analysis.summary.transactions.push_back(
        transaction("01/03/2024", "Big", 1e15, 1234567.891, Uuid::random(), 1, 0));
    EXPECT_EQ(exportTransactionsCSV(analysis),
              "date,description,amount,balance,page,flags\n"
              "01/03/2024,Big,1000000000000000.00,1234567.89,1,\n");
}

TEST(TransactionsJSON, SortedKeysAndAbsentValuesLeftOut) {
    const auto bytes = exportTransactionsJSON(statementAnalysis());
    // Stops the test here, as reading an empty optional on the next line would be undefined.
    ASSERT_TRUE(bytes);
    const std::string text = testing::textOf(*bytes);
    // Compared by structure; the export leaves whitespace and number text open.
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(R"([
        {"amount": -3.2, "balance": 996.8, "date": "01/03/2024", "description": "Coffee, large",
         "flags": ["balanceBreak", "unconfirmedRead"], "page": 2},
        {"amount": 1500.0, "description": "Shop \"Best\"", "flags": []},
        {"amount": 0.0, "date": "2024-03-05", "description": " Rent",
         "flags": ["yearFromPeriod"], "page": 4}])"));
    // Order has to be checked in the text, because nlohmann::json sorts keys when it parses. Each
    // find stops in the first object, which has all of these members.
    EXPECT_LT(text.find("\"amount\""), text.find("\"balance\""));
    EXPECT_LT(text.find("\"balance\""), text.find("\"date\""));
    EXPECT_LT(text.find("\"flags\""), text.find("\"page\""));

    auto broken = statementAnalysis();
    // NaN has no JSON form. The direct export answers with no value, while transactionsData turns
    // the same failure into an exception.
    broken.summary.transactions[0].amount = std::nan("");
    EXPECT_EQ(exportTransactionsJSON(broken), std::nullopt);
    EXPECT_THROW(transactionsData(broken, TransactionExportFormat::json), EncodingError);
}

TEST(TransactionsExport, EmptyStatementGivesTheHeaderOnly) {
    StatementAnalysis analysis;
    EXPECT_EQ(exportTransactionsCSV(analysis), "date,description,amount,balance,page,flags\n");
    EXPECT_EQ(nlohmann::json::parse(testing::textOf(*exportTransactionsJSON(analysis))),
              nlohmann::json::array());
    const auto table = exportTransactionsTable(analysis);
    EXPECT_EQ(table.textGrid(),
              (std::vector<std::vector<std::string>>{
                  {"Date", "Description", "Amount", "Balance", "Page", "Flags"}}));
    // One page, index 0, when the analysis has no table to take a page from.
    EXPECT_EQ(table.pages, std::vector{0});

    // With a table but still no transactions, the page comes from the statement table.
    analysis.tables = {fragmentStatementTable()};
    EXPECT_EQ(exportTransactionsTable(analysis).pages, std::vector{1});
}

TEST(TransactionsTable, CellsPointBackAtTheStatementCells) {
    const auto analysis = statementAnalysis();
    const auto table = exportTransactionsTable(analysis);
    EXPECT_EQ(table.textGrid(), (std::vector<std::vector<std::string>>{
                                    {"Date", "Description", "Amount", "Balance", "Page", "Flags"},
                                    {"01/03/2024", "Coffee, large", "-3.20", "996.80", "2",
                                     "balanceBreak unconfirmedRead"},
                                    {"", "Shop \"Best\"", "1500.00", "", "", ""},
                                    // Cells hold their text trimmed, unlike the CSV field.
                                    {"2024-03-05", "Rent", "0.00", "", "4", "yearFromPeriod"}}));
    EXPECT_EQ(table.headerRowCount, 1);
    // Distinct page indexes in ascending order. The second transaction has no page and adds
    // nothing.
    EXPECT_EQ(table.pages, (std::vector{1, 3}));
    ASSERT_TRUE(table.columnRoles);
    std::vector<ColumnRoleGuess> roles;
    // The role list follows the export's own columns: the page number counts as other and the
    // flags as description.
    for (const auto role :
         {R::date, R::description, R::amount, R::balance, R::other, R::description})
        roles.push_back({role, 1.0, "statement"});
    EXPECT_EQ(*table.columnRoles, roles);

    // Uses at(0), so a cell without fragments throws and fails the test, where plain indexing
    // would be undefined.
    const auto boxOf = [&](int row, int column) {
        return table.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
            .fragments.at(0)
            .provenance.bbox;
    };
    EXPECT_EQ(boxOf(0, 0), columnBox(0, 0)); // the header points at the statement's header
    EXPECT_EQ(boxOf(1, 0), columnBox(1, 0));
    EXPECT_EQ(boxOf(1, 2), columnBox(1, 2)); // money out: the paid-out cell
    // Balance is column 3 in the export but column 4 in the statement, so the match goes by role
    // and not by position.
    EXPECT_EQ(boxOf(1, 3), columnBox(1, 4));
    EXPECT_EQ(boxOf(2, 2), columnBox(2, 3)); // money in: the paid-in cell
    EXPECT_EQ(boxOf(2, 1), columnBox(2, 1));
    // Page and flags cells have no cell of their own.
    EXPECT_EQ(boxOf(1, 4), BoundingBox{});
    // The page cell still gets the page of its transaction and the 0.8 that the statement's
    // fragments have.
    EXPECT_EQ(table.rows[1][4].fragments.at(0).provenance.page, 1);
    EXPECT_DOUBLE_EQ(table.rows[1][4].fragments.at(0).provenance.confidence, 0.8);

    // A transaction whose table is gone gets a provenance made up from itself.
    const auto& rent = table.rows[3][2].fragments.at(0).provenance;
    // Page 3 is the transaction's own, the box is empty and the confidence full, as there is no
    // cell left to ask.
    EXPECT_EQ(rent, Provenance(3, BoundingBox{}, TextSource::textLayer, 1.0));
}

TEST(TransactionsTable, SourceCellFallsBackToTheExportColumnThenTheFirstCellWithText) {
    auto analysis = statementAnalysis();
    const auto& coffee = analysis.summary.transactions[0];
    // No reference column: the cell at the export's own column index.
    EXPECT_EQ(sourceCellProvenance(coffee, {R::reference}, 2, analysis).bbox, columnBox(1, 2));
    // Row 2 has no text at column 0: its first cell with text.
    EXPECT_EQ(
        sourceCellProvenance(analysis.summary.transactions[1], {R::reference}, 0, analysis).bbox,
        columnBox(2, 1));
    // A copy, so the analysis stays as it was.
    auto filled = coffee;
    // Far past the table's three rows, so no cell can be found. The expected page is then 1, where
    // the table lies, and the source tells that the date was filled down.
    filled.row = 40;
    filled.page = std::nullopt;
    filled.dateFilledDown = true;
    EXPECT_EQ(sourceCellProvenance(filled, {R::date}, 0, analysis),
              Provenance(1, BoundingBox{}, TextSource::filledDown, 1.0));
}

TEST(CellProvenance, SumsUpTheFragments) {
    EXPECT_EQ(cellProvenance(emptyCell()), std::nullopt);
    // The fragments differ in every respect, so each summed-up value shows where it came from. The
    // page is the first fragment's, and the source is ocr although the filled-down fragment comes
    // first. The confidence is the lower one, 0.6.
    const Cell mixed =
        cellFromFragments({fragment("12", 2, 0.6, TextSource::filledDown, {0.25, 0.19, 0.05, 0.03}),
                           fragment("34", 5, 0.9, TextSource::ocr, {0.1, 0.2, 0.1, 0.02})});
    const auto provenance = cellProvenance(mixed);
    ASSERT_TRUE(provenance);
    EXPECT_EQ(provenance->page, 2);
    // The box encloses both fragments: x runs from 0.1 to 0.25 + 0.05 = 0.3, and y from 0.19 to
    // 0.22. These sums are not exact in binary, hence the comparison with a tolerance.
    EXPECT_DOUBLE_EQ(provenance->bbox.x, 0.1);
    EXPECT_DOUBLE_EQ(provenance->bbox.y, 0.19);
    EXPECT_DOUBLE_EQ(provenance->bbox.maxX(), 0.3);
    EXPECT_DOUBLE_EQ(provenance->bbox.maxY(), 0.22);
    EXPECT_EQ(provenance->source, TextSource::ocr);
    EXPECT_DOUBLE_EQ(provenance->confidence, 0.6);

    Cell edited = cellFromFragments({fragment("7", 0, 1.0, TextSource::userEdit)});
    // Set on the field after construction; the summary has to bring 1.5 down to 1.0.
    edited.fragments[0].provenance.confidence = 1.5;
    EXPECT_EQ(cellProvenance(edited)->source, TextSource::userEdit);
    EXPECT_DOUBLE_EQ(cellProvenance(edited)->confidence, 1.0);
}

TEST(TransactionsExport, AnAnalysedStatementExportsItsCheckedRows) {
    // The balances add up: 1,000.00 - 25.50 = 974.50, then - 60.00 = 914.50, then + 1,500.00 =
    // 2,414.50, the closing balance in the text. The gas row has no date on purpose.
    const testing::Grid rows{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                             {"01 Mar 2024", "Balance brought forward", "", "", "1,000.00"},
                             {"01 Mar 2024", "CARD PAYMENT SHOP", "25.50", "", "974.50"},
                             {"", "DIRECT DEBIT GAS", "60.00", "", "914.50"},
                             {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00", "2,414.50"}};
    const auto document = testing::statementDocument(
        {{{"Opening balance 1,000.00", "Closing balance 2,414.50"},
          rows,
          std::vector{R::date, R::description, R::debit, R::credit, R::balance}}});
    const auto analysis = StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    // The brought-forward row is no transaction and is left out. The missing date stays empty and
    // is flagged, not filled from the row above.
    EXPECT_EQ(exportTransactionsCSV(analysis), "date,description,amount,balance,page,flags\n"
                                               "01 Mar 2024,CARD PAYMENT SHOP,-25.50,974.50,1,\n"
                                               ",DIRECT DEBIT GAS,-60.00,914.50,1,missingDate\n"
                                               "04 Mar 2024,SALARY ACME LTD,1500.00,2414.50,1,\n");
    // Each exported cell points at the statement cell it was read from.
    const auto table = exportTransactionsTable(analysis);
    const auto& source = document.pages[0].tables[0];
    // The description's words are one box together.
    const auto& words = source.rows[4][1].fragments;
    const auto& description = table.rows[3][1].fragments.at(0).provenance.bbox;
    // The exported box starts where the first word starts and ends where the last one ends.
    EXPECT_DOUBLE_EQ(description.x, words.front().bbox().x);
    EXPECT_DOUBLE_EQ(description.maxX(), words.back().bbox().maxX());
    EXPECT_EQ(table.rows[2][2].fragments.at(0).provenance.bbox,
              source.rows[3][2].fragments.at(0).provenance.bbox);
}

class TransactionsSave : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        folder = fs::path(::testing::TempDir()) /
                 ("transactions-save-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, so that each test
        // starts with an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string contents(const fs::path& path) {
        // Binary, so that line endings and workbook bytes arrive unchanged. A file that cannot be
        // opened reads as empty text.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder;
};

TEST_F(TransactionsSave, WritesTheChosenFormAtTheChosenPlace) {
    const auto analysis = statementAnalysis();
    std::vector<ExportFlows::SaveRequest> requests;
    // Stands in for the save dialog: it records each request and accepts the suggested name inside
    // the test folder.
    const auto choose = [&](const ExportFlows::SaveRequest& request) {
        requests.push_back(request);
        return std::optional(folder / request.suggestedName);
    };
    exportTransactions(analysis, "statement.pdf", TransactionExportFormat::csv, choose);
    exportTransactions(analysis, "statement.pdf", TransactionExportFormat::xlsx, choose);
    exportTransactions(analysis, "statement.pdf", TransactionExportFormat::json, choose);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (ExportFlows::SaveRequest{
                               "statement transactions.csv",
                               std::string(contentType(TransactionExportFormat::csv)), true}));
    EXPECT_EQ(requests[1].suggestedName, "statement transactions.xlsx");
    // The file must hold exactly what the in-memory export returns for the same analysis.
    EXPECT_EQ(contents(folder / "statement transactions.csv"), exportTransactionsCSV(analysis));
    EXPECT_EQ(contents(folder / "statement transactions.json"),
              testing::textOf(*exportTransactionsJSON(analysis)));

    const std::string workbook = contents(folder / "statement transactions.xlsx");
    // The constructor already checks the archive's structure and throws if its headers disagree.
    const testing::StoredZip zip(Bytes(workbook.begin(), workbook.end()));
    EXPECT_NE(zip.data("xl/workbook.xml").find("<sheet name=\"Transactions\""), std::string::npos);
    // Amounts are numbers in the workbook, not texts.
    EXPECT_NE(zip.data("xl/worksheets/sheet1.xml").find("<v>-3.20</v>"), std::string::npos);
}

TEST_F(TransactionsSave, CancellingWritesNothing) {
    // No path back from the chooser means cancelled. SetUp made the folder empty, so any file in
    // it would come from this call.
    exportTransactions(statementAnalysis(), "statement.pdf", TransactionExportFormat::csv,
                       [](const ExportFlows::SaveRequest&) { return std::nullopt; });
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
} // namespace vx
