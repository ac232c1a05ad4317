#pragma once

// Writes bank statements as text-layer PDFs: a running header and footer on
// every page, an account block on the first page, the transactions in
// columns continued from page to page under a repeated header row, and an
// optional closing page of prose. The sample statement that ships with the
// program, the end-to-end tests and the benchmarks are all made with it, so
// the expected transactions of every generated file are known exactly.
//
// Text is set in the standard sans-serif Type1 faces with their real
// advances, so column edges and right-aligned amounts land where a typeset
// statement puts them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::StatementPdf {

// A description the writer cannot set: text outside printable ASCII, or more
// rows per page than a page holds.
class InvalidStatement : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Transaction {
    std::string date;
    std::string description;
    // Negative for money paid out.
    std::int64_t amountCents = 0;

    friend bool operator==(const Transaction&, const Transaction&) = default;
};

enum class AmountColumns {
    debitCredit, // "Paid out" and "Paid in", both unsigned
    single,      // one signed "Amount" column
};

struct Statement {
    std::string bankName = "Harbour Lane Bank";
    std::string accountHolder = "Ms Jane Example";
    std::string accountNumber = "40-12-76 31926819";
    std::string periodText = "1 March 2026 to 31 March 2026";
    std::int64_t openingCents = 0;
    std::vector<Transaction> transactions;
    // Transaction rows on each page; at least 1, at most maxRowsPerPage.
    int rowsPerPage = 25;
    AmountColumns amountColumns = AmountColumns::debitCredit;
    // Thin lines under the header row and between transaction rows.
    bool rulings = false;
    std::string footerText = "Harbour Lane Bank plc. Registered office: 1 Harbour Lane, Portsby.";
    // Paragraphs of a last page without a table; no such page when empty.
    std::vector<std::string> prosePage;
    // The transaction whose printed balance is misprinted, 1.00 too high (for
    // tests of a broken balance chain); none prints every balance as it runs.
    std::optional<int> misprintedBalance;
    // The page (counted from 1) whose text layer a broken character map spoils
    // while the page shows the real text: letters and digits read as other
    // letters and digits, full stops as private-use characters. None leaves
    // every page's text layer as printed.
    std::optional<int> scrambledTextLayerPage;
};

inline constexpr int maxRowsPerPage = 30;

// The balance after each transaction, from the opening balance.
std::vector<std::int64_t> runningBalances(const Statement& statement);
std::int64_t closingCents(const Statement& statement);
// "1,234.56", with a leading "-" for negative amounts.
std::string formatMoney(std::int64_t cents);
// Pages the statement takes: the table pages, plus one for the prose.
int pageCount(const Statement& statement);

// The PDF file. Throws InvalidStatement.
std::string write(const Statement& statement);

// The small clean two-page statement bundled with the program.
Statement sampleStatement();
// A statement of `transactionCount` deterministic transactions over
// consecutive days from 1 January 2026, with a varied mix of payments.
Statement generatedStatement(int transactionCount, int rowsPerPage = 25);

} // namespace vx::StatementPdf
