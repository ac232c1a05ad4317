#pragma once

// Statements in the layouts real banks print, written as text-layer PDFs with
// their transactions known exactly: descriptions wrapped over several lines
// with the amounts on the first, middle or last line, a payment-type code
// column, a second date column, location columns after the description, dates
// printed once a day, balances only at the end of a day, sections with
// totals, amounts signed in the ways statements sign them, ruled grids,
// letter-spaced headings, headings and labels broken inside their words, an
// account summary box, a payment-slip page, pages printed two-up on landscape
// sheets, and scanned pages whose text layer a recogniser wrote.
//
// The end-to-end tests build one statement per layout class and check every
// transaction the program reads against the entries written here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx::StatementPdf {

enum class AmountStyle {
    paidOutPaidIn,        // "Paid out" and "Paid in" columns, both unsigned
    signedMinus,          // one column, "-12.50" for money out
    creditMarker,         // one column, money in marked "12.50 CR"
    debitMarker,          // one column, money out marked "12.50 Dr", money in unsigned
    pointedMarkers,       // one column, "12.50 Dr." for money out and "12.50 Cr." for money in
    parenthesisedCredits, // one column, money out unsigned, money in "(12.50)"
    trailingSign,         // one column, "12,50-" and "12,50+"
    softHyphen,           // one column, a soft hyphen after money out
    letterSign,           // one column, "12,50 S" for money out and "12,50 H" for money in
    unsignedAmounts,      // one column, every amount unsigned: the section says which way
};

enum class NumberStyle {
    english,       // 1,234.56
    german,        // 1.234,56
    spaced,        // 1 234,56
    noBreakSpaced, // 1 234,56 with a no-break space (U+00A0)
    narrowSpaced,  // 1 234,56 with a narrow no-break space (U+202F)
    apostrophe,    // 1'234.56
    rightQuote,    // 1’234.56 (U+2019)
    indian,        // 1,23,456.78: lakhs and crores
};

// The line of a wrapped entry that carries its amounts.
enum class AmountLine { first, middle, last };

enum class SummaryFigure { opening, moneyIn, moneyOut, closing };

struct Entry {
    std::string date; // as printed
    std::string secondDate;
    std::string code;
    std::string description; // wrapped to the description column
    std::vector<std::string> locations;
    std::int64_t amountCents = 0; // money out negative
    std::string section;          // printed as a heading above the entry when it changes
    // A check's number: with Layout::checks set, the entry prints in the
    // checks table instead of the transactions.
    std::string checkNumber;
    // With Layout::cardDetail set: the card member (an index into its
    // members) and a line printed under the description (a phone number, a
    // category), none when empty.
    std::size_t member = 0;
    std::string secondLine;
};

// The checks of a statement in a table of their own under the transactions:
// check number, an optional description, date paid and the unsigned amount,
// in `groups` column groups side by side on each line. The checks fill the
// left group top to bottom before the next, in the order of the entries.
struct ChecksTable {
    std::string title = "CHECKS PAID";
    int groups = 1;
    bool descriptions = false;
    std::string numberHeading = "CHECK NO.";
    std::string descriptionHeading = "DESCRIPTION";
    std::string dateHeading = "DATE PAID";
    std::string amountHeading = "AMOUNT";
    // The line under the table with the checks' sum; none when empty.
    std::string totalLabel = "Total Checks Paid";
};

// A table that lists no transactions (reward points, instalment plans, an
// account summary): a title above column headings and rows of cells.
struct PrintedTable {
    std::string title;
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};

// A card member: the name and the last digits of the card, printed above the
// member's charges.
struct CardMember {
    std::string name;
    std::string cardEnding;
};

// A card statement whose detail runs over several pages: the first page holds
// the card's figures (new balance, minimum payment, credit limit) and an
// account summary; the detail pages list the payments and the credits, each
// under its heading with the card member's name in a column of its own and
// the amounts printed with a minus; then the new charges, unsigned, under each
// card member's name and "Card Ending" line, with the location and state in
// columns after the description; then the fees and an interest charge table.
// A summary of each group's subtotals per card member stands above its detail.
// The detail runs on over the page breaks, each page ending in "Continued on
// next page" and the next one opening with "Detail Continued" and the amount
// heading again. Entries whose section is empty are new charges; the others
// print in their section ("Payments", "Credits", "Fees").
struct CardDetail {
    std::vector<CardMember> members;
    // A page may end between an entry's line and its second line, which then
    // opens the next page under "Detail Continued" and the amount heading;
    // otherwise an entry that does not fit whole starts the next page.
    bool rowsSplitAtPageBreaks = false;
    std::string closingDate = "02/21/26";
    std::string paymentDueDate = "03/19/26";
    std::int64_t creditLimitCents = 2'390'000;
    // The first page's summary states a previous balance this much off the
    // real one, so that its figures do not add up with the detail's.
    std::int64_t summaryOffCents = 0;
};

struct Layout {
    // Columns, left to right: date, second date, code, description, locations,
    // one or two amount columns, balance. An empty heading leaves its column out.
    std::string dateHeading = "Date";
    std::string secondDateHeading;
    std::string codeHeading;
    std::string descriptionHeading = "Description";
    std::vector<std::string> locationHeadings;
    std::vector<std::string> amountHeadings{"Paid out", "Paid in"};
    std::string balanceHeading = "Balance";
    AmountStyle amounts = AmountStyle::paidOutPaidIn;
    NumberStyle numbers = NumberStyle::english;
    AmountLine amountLine = AmountLine::first;
    double descriptionWidth = 200; // points
    bool dateOncePerDay = false;
    bool balanceAtDayEnd = false;
    // Printed after the magnitude of an overdrawn balance ("916.42 D"); a
    // minus before it when empty.
    std::string overdrawnMark;
    bool ruled = false;
    bool spacedEntries = true; // extra space between entries
    double entrySpacing = 4;   // that space, in points (also between ruled rows)
    bool letterSpacedHeadings = false;
    // Extra space between the column headings and the first row, in points.
    double headingGap = 0;
    // The column headings and summary labels of the first page come apart
    // inside their words ("Pa id o ut"); later pages print them whole.
    bool brokenFirstPageWords = false;
    // Each page break closes the page with a carried-forward row and opens the
    // next with a brought-forward row, both with the balance at the break.
    bool pageCarryLines = false;
    std::string carriedForwardLabel = "BALANCE CARRIED FORWARD";
    std::string broughtForwardLabel = "BALANCE BROUGHT FORWARD";
    // Later pages repeat the account holder, period and account number above
    // the table, which then starts well below the top of the page.
    bool accountLinesOnEveryPage = false;
    // A ruled box of interest rates under the last page's transactions.
    bool ratesBox = false;
    // Each page of transactions drawn inside a ruled frame round the whole page.
    bool pageFrame = false;
    // A ruled box round the table, with no rules between its rows or columns.
    bool tableBox = false;
    // A line of prose on the line under the last page's last row, at the
    // pitch of a wrapped line; none when empty.
    std::string noteUnderTable;
    // The payment-type codes stand in a column of their own with no heading:
    // the description's heading starts over them and names both ("Payment
    // type and details").
    bool codesUnderDescriptionHeading = false;
    std::string openingLabel; // a row above the first entry with the opening balance
    std::string openingDate;  // printed in the date column of that row
    std::string closingLabel; // a row below the last entry with the closing balance
    bool sectionTotals = false;
    // Each section's heading line carries the section's total after dot
    // leaders ("DEPOSITS .......... 1,234.56").
    bool sectionTotalInHeading = false;
    // The column headings print under each section's heading instead of above
    // the table, as one line of their words joined by dot leaders, as a line
    // printer sets them ("DATE..........AMOUNT.DESCRIPTION").
    bool dottedHeadingsUnderSections = false;
    // The label of a section's total line, "{}" standing for the section.
    std::string sectionTotalLabel = "TOTAL {} FOR THIS PERIOD";
    std::string summaryTitle = "Account Summary";
    std::vector<std::pair<std::string, SummaryFigure>> summary;
    // The summary stands in a panel at the right of the first page, from the
    // top of the table down beside its rows, which end before it; above the
    // table when false.
    bool summaryBeside = false;
    // With summaryBeside, the panel stands at the left of the rows instead.
    bool summaryOnTheLeft = false;
    // The summary's figures stand side by side on one row, each under its
    // label, a label of two or more words set on two lines ("Payment/" over
    // "Credits"), and the title centred over the box.
    bool summaryUnderLabels = false;
    // The summary prints the closing balance rounded down to whole units, so
    // that its figures do not add up.
    bool summaryClosingWhole = false;
    // A last page without transactions (a payment slip): rows of cell texts.
    std::vector<std::vector<std::string>> paymentSlip;
    // Under the last transactions, the balance at the end of each day (days in
    // the order they first appear) as date and balance pairs side by side, this
    // many pairs to a line; none when 0.
    int dailyBalancePairs = 0;
    // The checks table, above the daily balances; none when empty.
    std::optional<ChecksTable> checks;
    // Whether "DATE" and "AMOUNT" head each pair of the daily balances.
    bool dailyBalanceHeadings = true;
    // Tables under the last transactions (after the daily balances), the first
    // column set at the left and the others right-aligned across the page.
    std::vector<PrintedTable> tablesAfter;
    // Pages after the transactions that list them all again under this title,
    // money in before money out, each group under its heading; none when empty.
    std::string listingTitle;
    // A page after the transactions that prints the first this many entries
    // again, at their balances, each description followed by repeatedMark;
    // none when 0.
    int repeatedEntries = 0;
    std::string repeatedMark;
    int entriesPerPage = 20;
    // Pages printed two to a landscape sheet, side by side, each half with
    // its own column header line (entriesPerPage is then per half). The
    // account block runs across the top of the first sheet; there is no
    // summary box and no payment slip.
    bool twoUp = false;
    // Scanned pages read by a recogniser (not with twoUp): each page draws a
    // picture of the whole page and sets its text invisibly over it, word by
    // word, as the recogniser read it (PageContent::recognised). A printed word
    // listed here is read as the text beside it, a space in that text standing
    // for a break the recogniser put inside the word ("21/03", "21 /03").
    bool scanned = false;
    std::vector<std::pair<std::string, std::string>> misreadings;
    // The detail pages of a card statement instead of the columns above.
    std::optional<CardDetail> cardDetail;
    // A currency code or symbol printed with every amount and balance of the
    // table, before the number ("CHF 1'234.50") or after it ("1 234,56 €").
    std::string currencyBefore;
    std::string currencyAfter;
    // Descriptions wrapped as a fixed-width printer wraps them: a word that
    // does not fit the line starts the next one, a break may follow a
    // hyphen, and a word longer than the column is cut where the line is full.
    bool cutLongWords = false;
    // The width of each date column, in points (more where its heading needs it).
    double dateWidth = 54;
    // The opening and closing balance rows print their figure in the amount
    // column (the paid-in column of two) even where a balance column stands.
    bool balanceRowsInAmountColumn = false;
    std::string closingDate; // printed in the date column of the closing row
    // The closing balance row prints, beside the balance, the total of money
    // out and of money in in the paid-out and paid-in columns.
    bool closingRowTotals = false;
};

// An account printed after the statement's first one, under a heading of its
// own, with its own opening and closing rows (the layout's labels), entries
// and balances, in the first account's layout.
struct FurtherAccount {
    std::string heading = "Savings account";
    std::string accountNumber = "55501234";
    std::int64_t openingCents = 0;
    std::vector<Entry> entries;
    // Under the table before it on the same page rather than from a new page.
    bool samePage = false;
};

struct LaidOutStatement {
    std::string bankName = "Harbour Lane Bank";
    std::string accountHolder = "Ms Jane Example";
    std::string accountNumber = "31926819";
    std::string periodText = "1 March 2026 to 31 March 2026";
    std::string footerText = "Harbour Lane Bank plc. Registered office: 1 Harbour Lane, Portsby.";
    // More lines of the account block, label and value ("Credit limit", ...).
    std::vector<std::pair<std::string, std::string>> accountLines;
    std::int64_t openingCents = 0;
    bool balanceOwed = false; // a card's balance: what is owed, raised by money out
    std::vector<Entry> entries;
    Layout layout;
    // The words before the period text in the account block.
    std::string periodLabel = "Statement period";
    // How far below its usual place the account block (and the table under
    // it) stands on the first page, in points: a letter's sender line and
    // address window above it.
    double accountBlockDrop = 0;
    std::vector<FurtherAccount> furtherAccounts;
};

// Further account `k` as a statement of its own: its number, opening and
// entries in the statement's layout.
LaidOutStatement furtherAccountStatement(const LaidOutStatement& statement, std::size_t k);

// The balance after each entry.
std::vector<std::int64_t> runningBalances(const LaidOutStatement& statement);
std::int64_t closingCents(const LaidOutStatement& statement);
// Whether entry `index` prints its balance.
bool printsBalance(const LaidOutStatement& statement, std::size_t index);
// An amount as the layout prints it in its amount column (the magnitude for
// paid-out and paid-in columns).
std::string amountText(std::int64_t cents, AmountStyle style, NumberStyle numbers);
// A magnitude grouped in the number style, with a "-" for negative values.
std::string numberText(std::int64_t cents, NumberStyle numbers);

// With Layout::cardDetail set, the pages (counted from 1) on which each
// entry's first and last line print; (0, 0) for an entry the detail leaves out.
std::vector<std::pair<int, int>> cardDetailEntryPages(const LaidOutStatement& statement);

// The PDF file. Throws InvalidStatement when the text cannot be set or the
// columns do not fit the page.
std::string write(const LaidOutStatement& statement);

// Several statements one after another in one file (the months of an account
// exported together, or the statements of several accounts), each with its
// own pages. Throws InvalidStatement for a two-up, card-detail or scanned one.
std::string write(const std::vector<LaidOutStatement>& statements);

} // namespace vx::StatementPdf
