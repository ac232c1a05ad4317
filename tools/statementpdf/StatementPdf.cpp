/*
 * Turns a Statement into a text-layer PDF and builds Statement values to feed it. Amounts are
 * signed cents with money out negative, and balances are not stored: one running sum from
 * openingCents supplies both the row balances and the closing figure in the account block. write
 * checks the page size, counts the pages, then walks the transactions once with a cursor, handing
 * each finished page to the PdfWriter before starting the next. generatedStatement and
 * sampleStatement only fill in data and draw nothing.
 */
#include "statementpdf/StatementPdf.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ingest/PdfWriter.h"
#include "statementpdf/PdfText.h"

namespace vx::StatementPdf {

namespace {

using detail::Face;
using detail::leftMargin;
using detail::number;
using detail::PageContent;
using detail::rightMargin;
using detail::wrapped;

constexpr double rowHeight = 16;
constexpr double tableFontSize = 9;

struct Column {
    std::string header;
    double x; // left edge, or right edge when right-aligned
    bool rightAligned;
};

// The order here must match the order of the texts from rowTexts, since writeRow pairs the two by
// index. A column added to one needs its cell in the other.
std::vector<Column> columns(AmountColumns amountColumns) {
    if (amountColumns == AmountColumns::single)
        return {{"Date", leftMargin, false},
                {"Description", 125, false},
                {"Amount", 460, true},
                {"Balance", rightMargin, true}};
    return {{"Date", leftMargin, false},
            {"Description", 125, false},
            {"Paid out", 395, true},
            {"Paid in", 475, true},
            {"Balance", rightMargin, true}};
}

// With two amount columns the sign picks the column and the magnitude is printed: -4'317 gives
// "43.17" under "Paid out" and an empty "Paid in". A zero amount counts as paid in. The single
// column keeps the minus instead.
std::vector<std::string> rowTexts(const Transaction& transaction, std::int64_t balance,
                                  AmountColumns amountColumns) {
    if (amountColumns == AmountColumns::single)
        return {transaction.date, transaction.description, formatMoney(transaction.amountCents),
                formatMoney(balance)};
    const bool paidOut = transaction.amountCents < 0;
    const std::string amount = formatMoney(std::llabs(transaction.amountCents));
    return {transaction.date, transaction.description, paidOut ? amount : "", paidOut ? "" : amount,
            formatMoney(balance)};
}

// Texts must hold at least as many cells as the layout has columns, because the loop runs over the
// layout.
void writeRow(PageContent& page, const std::vector<Column>& layout,
              const std::vector<std::string>& texts, double y, Face face) {
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // An empty cell puts nothing in the page's text, so the unused one of the two amount
        // columns leaves no trace on its row.
        if (texts[i].empty())
            continue;
        if (layout[i].rightAligned)
            page.rightAligned(texts[i], layout[i].x, y, face, tableFontSize);
        else
            page.text(texts[i], layout[i].x, y, face, tableFontSize);
    }
}

void writeFurniture(PageContent& page, const Statement& statement, int pageNumber, int pages) {
    detail::writeRunningLines(page, statement.bankName, statement.accountNumber,
                              statement.footerText, pageNumber, pages);
}

// Top of the table on the first page, below the account block.
double writeAccountBlock(PageContent& page, const Statement& statement) {
    page.text("Statement of account", leftMargin, 712, Face::bold, 16);
    const std::vector<std::pair<std::string, std::string>> lines{
        {"Account holder", statement.accountHolder},
        {"Statement period", statement.periodText},
        {"Opening balance", formatMoney(statement.openingCents)},
        {"Closing balance", formatMoney(closingCents(statement))},
    };
    double y = 684;
    for (const auto& [label, value] : lines) {
        page.text(label, leftMargin, y, Face::bold, 10);
        page.text(value, 180, y, Face::regular, 10);
        y -= 15;
    }
    // Four lines of 15 points bring y from 684 to 624, so the column headings stand at 600 on the
    // first page, against 712 on later ones.
    return y - 24;
}

} // namespace

// Gives one balance per transaction, in the same order, which lets write look up a row's balance
// by the transaction's index.
std::vector<std::int64_t> runningBalances(const Statement& statement) {
    std::vector<std::int64_t> balances;
    std::int64_t balance = statement.openingCents;
    for (const auto& transaction : statement.transactions) {
        balance += transaction.amountCents;
        balances.push_back(balance);
    }
    return balances;
}

std::int64_t closingCents(const Statement& statement) {
    const auto balances = runningBalances(statement);
    // Without transactions there is no last balance, and calling back() on the empty vector would
    // be undefined, so the opening balance stands.
    return balances.empty() ? statement.openingCents : balances.back();
}

// The sign comes from the cents, not from the whole units, so -5 still prints as "-0.05".
std::string formatMoney(std::int64_t cents) {
    const std::int64_t magnitude = std::llabs(cents);
    const std::string whole = std::to_string(magnitude / 100);
    std::string money = cents < 0 ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for 1'234'567 cents the
        // whole part is "12345", and at i = 2 three digits remain, giving "12,345.67". The test i
        // > 0 prevents a leading comma on "123".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            money += ',';
        money += whole[i];
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%02d", static_cast<int>(magnitude % 100));
    money += fraction;
    return money;
}

// Must agree with the pages write really draws. The division rounds up, so 18 rows at 12 a page
// make (18 + 11) / 12 = 2 pages; no rows still make one. The prose adds a single page however many
// paragraphs it has. With rows present, rowsPerPage must not be zero, which write checks before
// calling.
int pageCount(const Statement& statement) {
    const int rows = static_cast<int>(statement.transactions.size());
    const int tablePages =
        rows == 0 ? 1 : (rows + statement.rowsPerPage - 1) / statement.rowsPerPage;
    return tablePages + (statement.prosePage.empty() ? 0 : 1);
}

std::string write(const Statement& statement) {
    if (statement.rowsPerPage < 1 || statement.rowsPerPage > maxRowsPerPage)
        throw InvalidStatement("rows per page must be between 1 and " +
                               std::to_string(maxRowsPerPage));
    testing::PdfWriter writer;
    // The frame is added to the writer once, and every page then refers to the same resources and
    // media box.
    const auto [resources, mediaBox] = statement.scrambledTextLayerPage
                                           ? detail::addScrambledPageFrame(writer)
                                           : detail::addPageFrame(writer);
    // Page numbers count from 1 here, and the prose page can be the scrambled one too.
    const auto pageStream = [&statement](const PageContent& page, int number) {
        return statement.scrambledTextLayerPage == number ? detail::scrambled(page.stream())
                                                          : page.stream();
    };

    // Needed before the first page is drawn, since each page's running lines are given the total.
    const int pages = pageCount(statement);
    const auto layout = columns(statement.amountColumns);
    std::vector<std::string> headers;
    for (const auto& column : layout)
        headers.push_back(column.header);
    const auto balances = runningBalances(statement);
    const std::size_t rows = statement.transactions.size();
    const std::size_t perPage = static_cast<std::size_t>(statement.rowsPerPage);

    int pageNumber = 0;
    std::size_t next = 0;
    // The body runs once even with no transactions, so an empty statement still gets its account
    // block and column headings.
    do {
        ++pageNumber;
        PageContent page;
        writeFurniture(page, statement, pageNumber, pages);
        double y = pageNumber == 1 ? writeAccountBlock(page, statement) : 712;
        writeRow(page, layout, headers, y, Face::bold);
        if (statement.rulings)
            page.line(leftMargin, y - 5, rightMargin, y - 5);
        // The same row limit holds on every page, although the first page's table starts 112
        // points lower; a higher limit has to fit there.
        const std::size_t end = std::min(rows, next + perPage);
        for (; next < end; ++next) {
            y -= rowHeight;
            // A misprinted balance, picked by zero-based index, is printed 100 cents too high on
            // that row alone. The stored balances stay as they are, so the following rows and the
            // closing balance remain correct.
            writeRow(page, layout,
                     rowTexts(statement.transactions[next],
                              balances[next] + (statement.misprintedBalance &&
                                                        static_cast<std::size_t>(
                                                            *statement.misprintedBalance) == next
                                                    ? 100
                                                    : 0),
                              statement.amountColumns),
                     y, Face::regular);
            if (statement.rulings)
                page.line(leftMargin, y - 5, rightMargin, y - 5);
        }
        writer.addPage(pageStream(page, pageNumber), resources, mediaBox);
    } while (next < rows);

    if (!statement.prosePage.empty()) {
        ++pageNumber;
        PageContent page;
        writeFurniture(page, statement, pageNumber, pages);
        page.text("Important information about your account", leftMargin, 712, Face::bold, 12);
        double y = 688;
        for (const auto& paragraph : statement.prosePage) {
            // The size passed for wrapping must equal the size the line is set in, or lines would
            // miss the right margin.
            for (const auto& line : wrapped(paragraph, rightMargin - leftMargin, 10)) {
                page.text(line, leftMargin, y, Face::regular, 10);
                y -= 13;
            }
            y -= 9;
        }
        writer.addPage(pageStream(page, pageNumber), resources, mediaBox);
    }
    return writer.build();
}

namespace {

struct Payee {
    std::string_view description;
    std::int64_t typicalCents; // negative for payments
};

constexpr std::array<Payee, 10> payees{{
    {"Card payment Greenway Grocers", -4'317},
    {"Direct debit Northfield Energy", -8'950},
    {"Card payment Corner Cafe", -645},
    {"Transfer to savings", -25'000},
    {"Cash withdrawal High Street", -6'000},
    {"Standing order Rent Elm Court", -95'000},
    {"Salary Arden Logistics Ltd", 245'000},
    {"Refund Lumen Books", 1'899},
    {"Card payment Railway Tickets", -3'420},
    {"Interest paid", 112},
}};

std::string dateText(std::chrono::sys_days day) {
    static constexpr std::array<std::string_view, 12> months{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::chrono::year_month_day date{day};
    char buffer[32];
    // Printing data() with %s works because each view covers a whole string literal, which ends in
    // a null character.
    std::snprintf(buffer, sizeof buffer, "%02u %s %d", static_cast<unsigned>(date.day()),
                  months.at(static_cast<unsigned>(date.month()) - 1).data(),
                  static_cast<int>(date.year()));
    return buffer;
}

} // namespace

// The start value is fixed, so the same arguments give the same statement on every run.
Statement generatedStatement(int transactionCount, int rowsPerPage) {
    using namespace std::chrono;
    Statement statement;
    statement.rowsPerPage = rowsPerPage;
    statement.openingCents = 152'345;
    const sys_days first = sys_days{year{2026} / January / 1};
    std::uint32_t state = 20'261'212;
    for (int i = 0; i < transactionCount; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on. The
        // low bits of such a generator repeat quickly, so the draws below shift them away.
        state = state * 1'664'525u + 1'013'904'223u;
        const Payee& payee = payees.at((state >> 8) % payees.size());
        // Vary the amounts, by up to a tenth, so rows rarely repeat one.
        const std::int64_t spread = std::max<std::int64_t>(1, std::llabs(payee.typicalCents) / 10);
        // For a typical 4'317 the spread is 431, so the variation is 0 to 430 and the magnitude
        // 4'317 to 4'747. The minimum spread of 1 keeps the remainder from dividing by zero.
        const std::int64_t variation = static_cast<std::int64_t>(state >> 16) % spread;
        const std::int64_t magnitude = std::llabs(payee.typicalCents) + variation;
        // Two transactions share each day, and the payee's sign is put back on the varied
        // magnitude.
        statement.transactions.push_back({dateText(first + days{i / 2}),
                                          std::string(payee.description),
                                          payee.typicalCents < 0 ? -magnitude : magnitude});
    }
    // Matches the date of the last transaction: five of them fall on days 0, 0, 1, 1 and 2, and (5
    // - 1) / 2 = 2. A count of zero or less ends the period on its first day.
    const sys_days last = first + days{transactionCount <= 0 ? 0 : (transactionCount - 1) / 2};
    statement.periodText = dateText(first) + " to " + dateText(last);
    return statement;
}

Statement sampleStatement() {
    Statement statement;
    statement.openingCents = 152'345;
    // The 18 transactions split into pages of 12 and 6.
    statement.rowsPerPage = 12;
    statement.periodText = "01 Jan 2026 to 31 Jan 2026";
    // The rent takes the balance to -10.24 on the last row of the first page, and the next row to
    // -44.44, so negative balances occur on both sides of the page break. The closing balance is
    // 2,477.22; changing an amount shifts every balance after it.
    statement.transactions = {
        {"02 Jan 2026", "Card payment Greenway Grocers", -4'317},
        {"03 Jan 2026", "Direct debit Northfield Energy", -8'950},
        {"05 Jan 2026", "Card payment Corner Cafe", -645},
        {"06 Jan 2026", "Transfer to savings", -25'000},
        {"08 Jan 2026", "Cash withdrawal High Street", -6'000},
        {"09 Jan 2026", "Card payment Railway Tickets", -3'420},
        {"12 Jan 2026", "Refund Lumen Books", 1'899},
        {"13 Jan 2026", "Card payment Greenway Grocers", -5'182},
        {"15 Jan 2026", "Card payment Corner Cafe", -490},
        {"16 Jan 2026", "Direct debit Westgate Mobile", -2'400},
        {"19 Jan 2026", "Card payment Greenway Grocers", -3'864},
        {"20 Jan 2026", "Standing order Rent Elm Court", -95'000},
        {"22 Jan 2026", "Card payment Railway Tickets", -3'420},
        {"23 Jan 2026", "Cheque deposit", 12'500},
        {"26 Jan 2026", "Card payment Greenway Grocers", -4'731},
        {"28 Jan 2026", "Salary Arden Logistics Ltd", 245'000},
        {"29 Jan 2026", "Card payment Corner Cafe", -715},
        {"30 Jan 2026", "Interest paid", 112},
    };
    return statement;
}

} // namespace vx::StatementPdf
