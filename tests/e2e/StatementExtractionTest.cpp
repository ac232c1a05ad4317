// Whole statements, generated as text-layer PDFs, read by the extraction
// pipeline and the development driver from file to tables and transactions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#include <opencv2/imgproc.hpp>

#include "core/Document.h"
#include "ocr/PPOCRv6Reader.h"
#include "ocr/PageRectifier.h"
#include "platform/image/ImageLoader.h"
#include "platform/pdf/PdfDocument.h"
#include "statementpdf/StatementPdf.h"
#include "vx-extract/Driver.h"
#include "vx-extract/PipelineSeams.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

fs::path writeStatement(const StatementPdf::Statement& statement, const std::string& name) {
    const fs::path folder = fs::path(VX_TEST_OUTPUT_DIR);
    fs::create_directories(folder);
    const fs::path file = folder / name;
    std::ofstream(file, std::ios::binary) << StatementPdf::write(statement);
    return file;
}

std::vector<std::string> rowTexts(const std::vector<Cell>& row) {
    std::vector<std::string> texts;
    for (const auto& cell : row)
        texts.push_back(cell.text.value_or(""));
    return texts;
}

// The rows a reader of the printed statement sees, header first.
std::vector<std::vector<std::string>> expectedRows(const StatementPdf::Statement& statement) {
    using StatementPdf::formatMoney;
    const bool single = statement.amountColumns == StatementPdf::AmountColumns::single;
    std::vector<std::vector<std::string>> rows;
    rows.push_back(
        single ? std::vector<std::string>{"Date", "Description", "Amount", "Balance"}
               : std::vector<std::string>{"Date", "Description", "Paid out", "Paid in", "Balance"});
    const auto balances = StatementPdf::runningBalances(statement);
    for (std::size_t i = 0; i < statement.transactions.size(); ++i) {
        const auto& transaction = statement.transactions[i];
        const std::string amount = formatMoney(std::llabs(transaction.amountCents));
        if (single)
            rows.push_back({transaction.date, transaction.description,
                            formatMoney(transaction.amountCents), formatMoney(balances[i])});
        else
            rows.push_back({transaction.date, transaction.description,
                            transaction.amountCents < 0 ? amount : "",
                            transaction.amountCents < 0 ? "" : amount, formatMoney(balances[i])});
    }
    return rows;
}

struct LayoutCase {
    std::string_view name;
    StatementPdf::AmountColumns amountColumns;
    bool rulings;
    std::vector<ColumnRole> roles;
};

const LayoutCase layoutCases[] = {
    {"PaidOutPaidIn",
     StatementPdf::AmountColumns::debitCredit,
     false,
     {ColumnRole::date, ColumnRole::description, ColumnRole::debit, ColumnRole::credit,
      ColumnRole::balance}},
    {"PaidOutPaidInRuled",
     StatementPdf::AmountColumns::debitCredit,
     true,
     {ColumnRole::date, ColumnRole::description, ColumnRole::debit, ColumnRole::credit,
      ColumnRole::balance}},
    {"SignedAmount",
     StatementPdf::AmountColumns::single,
     false,
     {ColumnRole::date, ColumnRole::description, ColumnRole::amount, ColumnRole::balance}},
};

class GeneratedStatements : public ::testing::TestWithParam<LayoutCase> {};

// Two table pages and a closing page of prose: the table continued across the
// page break comes out as one table without its repeated header, the running
// header and footer are cut out, the header row and roles are found, the prose
// page has no table, and the document is taken for a bank statement.
TEST_P(GeneratedStatements, ComeOutAsOneContinuedTable) {
    const auto& param = GetParam();
    StatementPdf::Statement statement = StatementPdf::sampleStatement();
    statement.amountColumns = param.amountColumns;
    statement.rulings = param.rulings;
    statement.prosePage = {
        "Please check this statement and tell us at once about any entry you do not recognise.",
        "Interest rates may change; we will write to you two months before any change."};
    const fs::path file = writeStatement(statement, std::string(param.name) + ".pdf");

    const ExtractionResult result = extractdriver::pipelineSeams().extract(file, {});
    const Document& document = result.document;
    ASSERT_EQ(document.pages.size(), 3u);
    EXPECT_EQ(result.pages.size(), 3u);
    EXPECT_EQ(document.documentType, DocumentType::bankStatement);
    EXPECT_TRUE(document.pages[2].tables.empty());

    // The account block above the table may come out as a small table of its
    // own; the transactions are in exactly one, with a date column.
    std::vector<ExtractedTable> transactionTables;
    for (const auto& table : allTables(document)) {
        for (const auto& row : table.rows)
            for (const auto& cell : row) {
                const std::string text = cell.text.value_or("");
                EXPECT_EQ(text.find(statement.bankName), std::string::npos) << text;
                EXPECT_EQ(text.find("Page "), std::string::npos) << text;
            }
        const auto& guesses = table.columnRoles.value_or(std::vector<ColumnRoleGuess>{});
        if (std::any_of(guesses.begin(), guesses.end(),
                        [](const auto& guess) { return guess.role == ColumnRole::date; }))
            transactionTables.push_back(table);
    }
    ASSERT_TRUE(document.metadata.has_value());
    EXPECT_NE(std::find(document.metadata->headerLines.begin(),
                        document.metadata->headerLines.end(), statement.bankName),
              document.metadata->headerLines.end());
    EXPECT_EQ(document.metadata->footerLines, std::vector<std::string>{statement.footerText});
    ASSERT_EQ(transactionTables.size(), 1u);
    const ExtractedTable& table = transactionTables[0];
    EXPECT_EQ(table.pages, (std::vector<int>{0, 1}));
    EXPECT_EQ(table.headerRowCount, 1);
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : table.rows)
        rows.push_back(rowTexts(row));
    // No running header or footer text and no second header row among the rows.
    EXPECT_EQ(rows, expectedRows(statement));
    std::vector<ColumnRole> roles;
    for (const auto& guess : table.columnRoles.value_or(std::vector<ColumnRoleGuess>{}))
        roles.push_back(guess.role);
    EXPECT_EQ(roles, param.roles);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, GeneratedStatements, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string expectedTransactionsCsv(const StatementPdf::Statement& statement) {
    std::string csv = "date,description,amount,balance,page,flags\n";
    const auto balances = StatementPdf::runningBalances(statement);
    for (std::size_t i = 0; i < statement.transactions.size(); ++i) {
        const auto& transaction = statement.transactions[i];
        char amounts[64];
        std::snprintf(amounts, sizeof amounts, "%.2f,%.2f",
                      static_cast<double>(transaction.amountCents) / 100,
                      static_cast<double>(balances[i]) / 100);
        const std::size_t page = i / static_cast<std::size_t>(statement.rowsPerPage) + 1;
        csv += transaction.date + "," + transaction.description + "," + amounts + "," +
               std::to_string(page) + ",\n";
    }
    return csv;
}

TEST(EndToEnd, DriverListsTheTransactionsOfACleanStatementWithItsVerdict) {
    const StatementPdf::Statement statement = StatementPdf::sampleStatement();
    const fs::path file = writeStatement(statement, "clean.pdf");
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        extractdriver::run({.mode = extractdriver::DriverMode::transactions, .files = {file}},
                           extractdriver::pipelineSeams(), out, err);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(), expectedTransactionsCsv(statement));
    EXPECT_TRUE(err.str().starts_with("verdict: safe\n")) << err.str();
}

// The driver names the process-wide PP-OCR reader without loading its models:
// a text-layer statement, and a scan whose page holds no ink, are read to their
// verdicts and nothing asks for them. Run in a fresh process, where no other
// test has asked for the reader yet.
TEST(EndToEnd, ADocumentWithoutInkToRecogniseLeavesTheOcrModelsUnloaded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path blankScan = fs::path(VX_TEST_OUTPUT_DIR) / "blank-scan.png";
    {
        fs::create_directories(blankScan.parent_path());
        const auto png = ImageLoader::encodePNG(Image(cv::Mat(40, 30, CV_8UC1, cv::Scalar(255))));
        std::ofstream(blankScan, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    const std::pair<fs::path, std::string> cases[] = {
        {writeStatement(StatementPdf::sampleStatement(), "text-only.pdf"), "verdict: safe\n"},
        {blankScan, "verdict: review\n"},
    };
    for (const auto& [file, verdict] : cases) {
        EXPECT_EXIT(
            {
                std::ostringstream out;
                std::ostringstream err;
                const int status = extractdriver::run(
                    {.mode = extractdriver::DriverMode::transactions, .files = {file}},
                    extractdriver::pipelineSeams(), out, err);
                const bool read = status == 0 && err.str().starts_with(verdict);
                std::_Exit(!read ? 2 : PPOCRv6Reader::sharedRequested() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << file.filename();
    }
}

// A statement whose file name is 240 bytes long: the transactions file keeps
// the whole name, and so does the writer's temporary file beside it (which
// did not fit the file system's 255 bytes before it was shortened).
TEST(EndToEnd, AStatementWithALongFileNameHasItsTransactionsWrittenUnderTheWholeName) {
    const std::string stem(236, 's');
    const fs::path file = writeStatement(StatementPdf::sampleStatement(), stem + ".pdf");
    const fs::path folder = fs::path(VX_TEST_OUTPUT_DIR) / "long-name";
    fs::remove_all(folder);
    std::ostringstream out;
    std::ostringstream err;
    const int status = extractdriver::run(
        {.mode = extractdriver::DriverMode::transactions, .out = folder, .files = {file}},
        extractdriver::pipelineSeams(), out, err);
    fs::remove(file);
    EXPECT_EQ(status, 0) << err.str();
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{stem + ".transactions.csv"});
}

// The fields of one line of the transactions CSV (quoted fields may hold
// commas and doubled quotes).
std::vector<std::string> csvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Each transaction's description and amount as the driver lists them.
std::vector<std::pair<std::string, std::string>> descriptionsAndAmounts(const Document& document) {
    const auto output =
        extractdriver::pipelineSeams().transactions(document, TransactionExportFormat::csv);
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream lines(std::string(output.data.begin(), output.data.end()));
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        const auto fields = csvFields(line);
        if (fields.size() >= 3)
            rows.emplace_back(fields[1], fields[2]);
    }
    return rows;
}

std::vector<std::pair<std::string, std::string>> descriptionsAndAmounts(const fs::path& file) {
    return descriptionsAndAmounts(extractdriver::pipelineSeams().extract(file, {}).document);
}

// A page whose text layer a broken character map spoils while the page shows
// the real text: the scan check finds the layer disagreeing with what the
// recogniser reads, the page is read by OCR, and the statement's
// transactions come out as printed.
TEST(EndToEnd, APageWithASpoiledTextLayerIsReadByOCRAsPrinted) {
    StatementPdf::Statement statement = StatementPdf::generatedStatement(12, 6);
    const auto printed = descriptionsAndAmounts(writeStatement(statement, "unspoiled.pdf"));
    ASSERT_EQ(printed.size(), 12u);
    statement.scrambledTextLayerPage = 2;
    const auto result =
        extractdriver::pipelineSeams().extract(writeStatement(statement, "spoiled.pdf"), {});
    ASSERT_EQ(result.pages.size(), 2u);
    EXPECT_EQ(result.pages[0].route, "textLayer");
    EXPECT_EQ(result.pages[1].textLayerVerdict, "uncertain");
    EXPECT_TRUE(result.pages[1].route.starts_with(
        "ocr (text layer rejected: needsOCR(reason: \"OCR agreement "))
        << result.pages[1].route;
    EXPECT_EQ(descriptionsAndAmounts(result.document), printed);
}

struct ScanCase {
    std::string_view name;
    double dotsPerInch;
    double degrees;
};

const ScanCase scanCases[] = {
    {"Scan300", 300, 1.0},
    {"Scan150", 150, 1.0},
    {"Scan300Counter", 300, -1.0},
};

class ScannedStatements : public ::testing::TestWithParam<ScanCase> {};

// A statement printed and scanned slightly turned reads as its text layer
// does: the same descriptions, words and spaces, and the same amounts.
TEST_P(ScannedStatements, ReadAsTheirTextLayer) {
    const auto& param = GetParam();
    StatementPdf::Statement statement = StatementPdf::generatedStatement(18, 30);
    // Capitals, as many banks print them: where the recogniser loses most spaces.
    for (auto& transaction : statement.transactions)
        for (char& c : transaction.description)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const fs::path pdf = writeStatement(statement, std::string(param.name) + ".pdf");
    const auto printed = descriptionsAndAmounts(pdf);
    ASSERT_EQ(printed.size(), statement.transactions.size());

    const pdf::PdfDocument document = pdf::PdfDocument::openFile(pdf);
    const pdf::Rect box = document.mediaBox(0);
    const double scale = param.dotsPerInch / 72;
    const auto rendered = document.render(0, scale, static_cast<int>(box.width * scale),
                                          static_cast<int>(box.height * scale));
    ASSERT_TRUE(rendered.has_value());
    cv::Mat rgb(rendered->height, rendered->width, CV_8UC3,
                const_cast<std::uint8_t*>(rendered->pixels.data()));
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    const auto turned =
        PageRectifier::rotateOnWhite(Image(grey.clone()), param.degrees * std::numbers::pi / 180);
    ASSERT_TRUE(turned.has_value());
    const fs::path scan = fs::path(VX_TEST_OUTPUT_DIR) / (std::string(param.name) + ".png");
    const auto png = ImageLoader::encodePNG(*turned);
    std::ofstream(scan, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    EXPECT_EQ(descriptionsAndAmounts(scan), printed);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ScannedStatements, ::testing::ValuesIn(scanCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
