// Statements in the layouts real banks print, one per layout class, written
// as text-layer PDFs and read from file to transactions and verdict: every
// transaction's date, amount, balance and description must come out as
// printed, and the verdict must be the one the reading deserves.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "statementpdf/StatementLayouts.h"
#include "verification/StatementAnalysis.h"
#include "verification/TransactionExport.h"
#include "vx-extract/PipelineSeams.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using StatementPdf::AmountLine;
using StatementPdf::AmountStyle;
using StatementPdf::Entry;
using StatementPdf::LaidOutStatement;
using StatementPdf::NumberStyle;
using StatementPdf::SummaryFigure;

enum class DateStyle {
    dayMonth,         // "02 Jan"
    dayMonthYear,     // "02 Jan 2026"
    dotted,           // "02.01.2026"
    monthDay,         // "01/02"
    daySlashMonth,    // "02/01"
    monthDayYear,     // "01/02/26"
    spacedSlashes,    // "02 / 01 / 2026"
    spacedPoints,     // "02 . 01 . 2026"
    dashed,           // "02-01-2026"
    monthNameDay,     // "Jan 02"
    dayMonthCapitals, // "02 JAN"
    frenchDayMonth,   // "02 janv."
    germanDayMonth,   // "02. Jan."
    spanishDayMonth,  // "02 ene"
    dayPointMonth,    // "02.01."
};

std::string printed(year_month_day day, DateStyle style) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr const char* capitals[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static constexpr const char* french[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                             "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    static constexpr const char* german[] = {"Jan.", "Feb.", "März",  "Apr.", "Mai",  "Juni",
                                             "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
    static constexpr const char* spanish[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                              "jul", "ago", "sep", "oct", "nov", "dic"};
    const auto d = static_cast<unsigned>(day.day());
    const auto m = static_cast<unsigned>(day.month());
    const int y = static_cast<int>(day.year());
    char text[32];
    switch (style) {
    case DateStyle::dayMonth:
        std::snprintf(text, sizeof text, "%02u %s", d, months[m - 1]);
        break;
    case DateStyle::dayMonthYear:
        std::snprintf(text, sizeof text, "%02u %s %d", d, months[m - 1], y);
        break;
    case DateStyle::dotted:
        std::snprintf(text, sizeof text, "%02u.%02u.%d", d, m, y);
        break;
    case DateStyle::monthDay:
        std::snprintf(text, sizeof text, "%02u/%02u", m, d);
        break;
    case DateStyle::daySlashMonth:
        std::snprintf(text, sizeof text, "%02u/%02u", d, m);
        break;
    case DateStyle::monthDayYear:
        std::snprintf(text, sizeof text, "%02u/%02u/%02d", m, d, y % 100);
        break;
    case DateStyle::spacedSlashes:
        std::snprintf(text, sizeof text, "%02u / %02u / %d", d, m, y);
        break;
    case DateStyle::spacedPoints:
        std::snprintf(text, sizeof text, "%02u . %02u . %d", d, m, y);
        break;
    case DateStyle::dashed:
        std::snprintf(text, sizeof text, "%02u-%02u-%d", d, m, y);
        break;
    case DateStyle::monthNameDay:
        std::snprintf(text, sizeof text, "%s %02u", months[m - 1], d);
        break;
    case DateStyle::dayMonthCapitals:
        std::snprintf(text, sizeof text, "%02u %s", d, capitals[m - 1]);
        break;
    case DateStyle::frenchDayMonth:
        std::snprintf(text, sizeof text, "%02u %s", d, french[m - 1]);
        break;
    case DateStyle::germanDayMonth:
        std::snprintf(text, sizeof text, "%02u. %s", d, german[m - 1]);
        break;
    case DateStyle::spanishDayMonth:
        std::snprintf(text, sizeof text, "%02u %s", d, spanish[m - 1]);
        break;
    case DateStyle::dayPointMonth:
        std::snprintf(text, sizeof text, "%02u.%02u.", d, m);
        break;
    }
    return text;
}

// One transaction of a case: its day (counted from the statement's first
// day) and what the layout prints of it.
struct Item {
    int day;
    std::string description;
    std::int64_t cents;
    std::string code;
    std::vector<std::string> locations;
    std::string section;
};

struct Built {
    LaidOutStatement statement;
    std::vector<year_month_day> days;                     // of each entry
    std::vector<std::vector<year_month_day>> furtherDays; // of each further account's entries
};

Built built(LaidOutStatement statement, year_month_day first, DateStyle style,
            const std::vector<Item>& items) {
    Built result{std::move(statement), {}};
    for (const auto& item : items) {
        const year_month_day day{sys_days{first} + days{item.day}};
        Entry entry{printed(day, style), "",         item.code,   item.description,
                    item.locations,      item.cents, item.section};
        if (!result.statement.layout.secondDateHeading.empty())
            entry.secondDate = printed(year_month_day{sys_days{day} + days{1}}, style);
        result.statement.entries.push_back(std::move(entry));
        result.days.push_back(day);
    }
    return result;
}

// Payments of a current account with descriptions that wrap, spread over the
// days of a month.
std::vector<Item> currentAccountItems(int spreadDays = 28) {
    const std::vector<Item> pool{
        {0, "CARD PAYMENT TO GREENWAY GROCERS HIGH STREET BRANCH", -4'317, "VIS"},
        {0, "DIRECT DEBIT NORTHFIELD ENERGY REF 88213374", -8'950, "DD"},
        {0, "SALARY ARDEN LOGISTICS LTD", 245'000, "CR"},
        {0, "CASH WITHDRAWAL HIGH STREET", -6'000, "ATM"},
        {0, "STANDING ORDER RENT ELM COURT FLAT 2", -95'000, "SO"},
        {0, "CONTACTLESS CORNER CAFE", -645, ")))"},
        {0, "BILL PAYMENT TO WESTGATE MOBILE REF 1234", -2'400, "BP"},
        {0, "FASTER PAYMENT FROM J SMITH REF DINNER", 3'250, "CR"},
        {0, "CARD PAYMENT TO RAILWAY TICKETS ONLINE BOOKING", -3'420, "VIS"},
        {0, "REFUND LUMEN BOOKS", 1'899, "CR"},
    };
    std::vector<Item> items;
    for (int i = 0; i < 26; ++i) {
        Item item = pool[static_cast<std::size_t>(i * 7 % 10)];
        item.day = i * spreadDays / 26;
        item.cents += item.cents < 0 ? -(i * 37 % 500) : i * 53 % 700;
        items.push_back(item);
    }
    return items;
}

LaidOutStatement currentAccount() {
    LaidOutStatement statement;
    statement.openingCents = 152'345;
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    statement.layout.descriptionWidth = 150;
    statement.layout.openingLabel = "BALANCE BROUGHT FORWARD";
    statement.layout.entriesPerPage = 14;
    return statement;
}

Built amountsOnTheLastLine() {
    LaidOutStatement statement = currentAccount();
    statement.layout.amountLine = AmountLine::last;
    statement.layout.dateOncePerDay = true;
    statement.layout.spacedEntries = false;
    auto items = currentAccountItems();
    for (auto& item : items)
        item.code.clear();
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, items);
}

// A current account that prints a day's date on its first row and its balance
// on its last, amounts on a wrapped entry's last line, under a summary box.
LaidOutStatement dayEndBalanceAccount() {
    LaidOutStatement statement = currentAccount();
    auto& layout = statement.layout;
    layout.amountLine = AmountLine::last;
    layout.dateOncePerDay = true;
    layout.balanceAtDayEnd = true;
    layout.summary = {{"Opening Balance", SummaryFigure::opening},
                      {"Payments In", SummaryFigure::moneyIn},
                      {"Payments Out", SummaryFigure::moneyOut},
                      {"Closing Balance", SummaryFigure::closing}};
    return statement;
}

LaidOutStatement codeColumnStatement() {
    LaidOutStatement statement = dayEndBalanceAccount();
    auto& layout = statement.layout;
    layout.codeHeading = "Type";
    layout.descriptionHeading = "Details";
    layout.amountHeadings = {"Payments Out", "Payments In"};
    layout.letterSpacedHeadings = true;
    return statement;
}

Built codeColumnCurrentAccount() {
    return built(codeColumnStatement(), 2026y / March / 2, DateStyle::dayMonthYear,
                 currentAccountItems());
}

// A current account whose descriptions end in the short forms of brought and
// carried forward ("B/F", "C/F") on rows that pay money out: they stay
// transactions.
Built carryAbbreviationsInDescriptions() {
    Built result = codeColumnCurrentAccount();
    auto& entries = result.statement.entries;
    entries[3].description = "SPORTS & LEISURE CLUB B/F";
    entries[8].description = "WESTGATE MOBILE C/F";
    return result;
}

// A current account that prints a day's date once, on its first row, carries
// its balance over each page break and repeats its account lines above each
// page's table.
LaidOutStatement carriedOverPagesAccount() {
    LaidOutStatement statement = dayEndBalanceAccount();
    statement.layout.descriptionHeading = "Payment type and details";
    statement.layout.pageCarryLines = true;
    statement.layout.accountLinesOnEveryPage = true;
    return statement;
}

std::vector<Item> itemsWithoutCodes() {
    auto items = currentAccountItems();
    for (auto& item : items)
        item.code.clear();
    return items;
}

// A day runs over a page break: the next page opens with rows of the day before.
Built dayOverAPageBreak() {
    auto items = itemsWithoutCodes();
    items[14].day = items[13].day;
    items[15].day = items[13].day;
    return built(carriedOverPagesAccount(), 2026y / March / 2, DateStyle::dayMonth, items);
}

// The last page holds one transaction between the balance brought forward and
// the balance carried forward, above a ruled box of interest rates.
Built oneTransactionOnTheLastPage() {
    LaidOutStatement statement = carriedOverPagesAccount();
    statement.layout.closingLabel = "BALANCE CARRIED FORWARD";
    statement.layout.ratesBox = true;
    auto items = itemsWithoutCodes();
    items.resize(15);
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, items);
}

// Headings and summary labels that the first page's text layer breaks inside
// their words, whole on the later pages.
Built brokenWordsOnTheFirstPage() {
    LaidOutStatement statement = dayEndBalanceAccount();
    auto& layout = statement.layout;
    layout.descriptionHeading = "Payment type and details";
    layout.brokenFirstPageWords = true;
    layout.closingLabel = "BALANCE CARRIED FORWARD";
    auto items = currentAccountItems();
    for (auto& item : items)
        item.code.clear();
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, items);
}

// Payment-type codes under the description's heading, and a last page that
// pays nothing in: its "Paid in" heading stands over no figure at all.
Built pageWithoutMoneyIn() {
    LaidOutStatement statement = carriedOverPagesAccount();
    statement.layout.codesUnderDescriptionHeading = true;
    auto items = currentAccountItems();
    for (std::size_t i = 14; i < items.size(); ++i)
        items[i].cents = -std::abs(items[i].cents);
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, items);
}

// A current account printed two pages to a landscape sheet, side by side,
// each half under its own column headings: the left half is read before the
// right one.
Built twoUpSheets(int spreadDays = 28) {
    LaidOutStatement statement = currentAccount();
    auto& layout = statement.layout;
    layout.twoUp = true;
    layout.amountHeadings = {"Amount"};
    layout.amounts = AmountStyle::signedMinus;
    layout.descriptionWidth = 140;
    layout.entriesPerPage = 8;
    auto items = currentAccountItems(spreadDays);
    for (auto& item : items)
        item.code.clear();
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, items);
}

Built twelveMonths() {
    LaidOutStatement statement = currentAccount();
    statement.periodText = "01 Oct 2025 to 30 Sep 2026";
    statement.layout.entriesPerPage = 16;
    auto items = currentAccountItems(363);
    items.front().day = 2;
    items.back().day = 362;
    return built(statement, 2025y / October / 1, DateStyle::dayMonth, items);
}

Built ruledCentredRows() {
    LaidOutStatement statement = currentAccount();
    statement.layout.ruled = true;
    statement.layout.amountLine = AmountLine::middle;
    statement.layout.descriptionWidth = 110;
    statement.layout.entriesPerPage = 11;
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, currentAccountItems());
}

// A table in a ruled box, each page drawn inside a ruled frame round it: the
// frame's region holds the table's, and each row is still read once.
Built boxedTableInAPageFrame() {
    LaidOutStatement statement = currentAccount();
    statement.layout.tableBox = true;
    statement.layout.pageFrame = true;
    statement.layout.entriesPerPage = 11;
    // Descriptions of one line: the box is the class here, not wrapped lines.
    auto items = currentAccountItems();
    for (auto& item : items)
        item.description = item.description.substr(0, item.description.find(' ', 12));
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, items);
}

// A page after the transactions prints the first four again, at the balances
// they stand at, under other descriptions: the same rows listed twice.
Built firstRowsPrintedAgain() {
    LaidOutStatement statement = currentAccount();
    statement.layout.repeatedEntries = 4;
    statement.layout.repeatedMark = " COPY";
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, currentAccountItems());
}

// A card statement's purchases and payments; payments first when in sections.
std::vector<Item> cardItems(bool sections, int spreadDays = 30) {
    const std::vector<std::string> merchants{
        "AMAZON MKTPLACE PMTS", "UBER TRIP HELP", "NETFLIX.COM", "SHELL OIL 57444",
        "WHOLEFDS MKT 10233",   "DELTA AIR",      "BLUE BOTTLE", "TARGET 00023"};
    std::vector<Item> items;
    if (sections) {
        items.push_back({3, "PAYMENT - THANK YOU", 48'405, "", {}, "PAYMENTS AND OTHER CREDITS"});
        items.push_back({9, "RETURN TARGET 00023", 8'459, "", {}, "PAYMENTS AND OTHER CREDITS"});
    }
    for (int i = 0; i < 18; ++i)
        items.push_back({i * spreadDays / 18,
                         merchants[static_cast<std::size_t>(i % 8)],
                         -(1'250 + i * 731 % 9'000),
                         "",
                         {},
                         sections ? "PURCHASES" : ""});
    if (!sections)
        items.insert(items.begin() + 6, Item{8, "PAYMENT RECEIVED - THANK YOU", 41'216});
    return items;
}

LaidOutStatement cardStatement() {
    LaidOutStatement statement;
    statement.bankName = "Beacon Card Services";
    statement.accountNumber = "ending 6644";
    statement.openingCents = 48'405;
    statement.balanceOwed = true;
    statement.layout.dateHeading = "Trans date";
    statement.layout.secondDateHeading = "Post date";
    statement.layout.amountHeadings = {"Amount"};
    statement.layout.balanceHeading.clear();
    statement.layout.amounts = AmountStyle::creditMarker;
    statement.layout.descriptionWidth = 200;
    statement.layout.entriesPerPage = 14;
    statement.accountLines = {{"Credit limit", "7,500.00"},
                              {"Minimum payment due", "35.00"},
                              {"Payment due date", "15 Apr 2026"}};
    statement.layout.summary = {{"Previous balance", SummaryFigure::opening},
                                {"Payments and credits", SummaryFigure::moneyIn},
                                {"Purchases", SummaryFigure::moneyOut},
                                {"New balance", SummaryFigure::closing}};
    return statement;
}

Built cardSectionsAcrossAYearEnd() {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "16 Dec 2025 to 15 Jan 2026";
    statement.layout.sectionTotals = true;
    return built(statement, 2025y / December / 16, DateStyle::dayMonth, cardItems(true));
}

Built ruledCardSections() {
    Built result = cardSectionsAcrossAYearEnd();
    result.statement.layout.ruled = true;
    return result;
}

Built unsignedPurchasesParenthesisedPayments() {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    auto& layout = statement.layout;
    layout.dateHeading = "Date";
    layout.secondDateHeading.clear();
    layout.locationHeadings = {"City", "Country"};
    layout.descriptionWidth = 150;
    layout.amounts = AmountStyle::parenthesisedCredits;
    layout.openingLabel = "LAST MONTH'S BALANCE";
    auto items = cardItems(false);
    const std::vector<std::vector<std::string>> places{
        {"LONDON", "GB"}, {"PARIS", "FR"}, {"DUBLIN", "IE"}, {"MADRID", "ES"}};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].cents < 0)
            items[i].locations = places[i % places.size()];
    return built(statement, 2026y / March / 1, DateStyle::dayMonth, items);
}

Built creditCardWithPaymentSlip() {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    statement.accountNumber = "4929 **** **** 9012";
    auto& layout = statement.layout;
    layout.dateHeading = "Received\nBy Us";
    layout.secondDateHeading = "Transaction\nDate";
    layout.descriptionHeading = "Details";
    layout.descriptionWidth = 170;
    layout.summary = {{"Previous Balance", SummaryFigure::opening},
                      {"Debits", SummaryFigure::moneyOut},
                      {"Credits", SummaryFigure::moneyIn},
                      {"New Balance", SummaryFigure::closing}};
    layout.paymentSlip = {{"Bank Giro Credit", "Date 15/04/2026", "Amount due 35.00"},
                          {"Sort code", "40-12-76", "Account number", "94582870"},
                          {"BIC", "HLBKGB2L", "IBAN", "GB29 HLBK 4012 7694 5828 70"},
                          {"15/04/2026", "40-12-76", "94582870", "9458287"},
                          {"Reference", "4929 1234 5678 9012", "Paid in by", ""}};
    return built(statement, 2026y / March / 1, DateStyle::dayMonth, cardItems(false));
}

// A card statement whose column headings stand well above the first row, so
// that they head no table, and whose first page holds only purchases: its one
// money column, unsigned there, holds the amounts all the same.
Built cardHeadingsAboveAGap() {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    statement.layout.headingGap = 40;
    auto items = cardItems(false);
    const Item payment = items[6];
    items.erase(items.begin() + 6);
    items.insert(items.begin() + 16, payment);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].day = static_cast<int>(i) * 30 / 19;
    return built(statement, 2026y / March / 1, DateStyle::dayMonth, items);
}

// A card statement without a summary box or card words: purchases unsigned,
// payments in parentheses, last month's balance above the rows and the amount
// due below them. Only these two figures tell the card's signs.
Built cardSignsFromTheBalanceOwed() {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    statement.accountLines = {{"Credit limit", "7,500.00"}};
    auto& layout = statement.layout;
    layout.dateHeading = "Date";
    layout.secondDateHeading.clear();
    layout.summary.clear();
    layout.amounts = AmountStyle::parenthesisedCredits;
    layout.openingLabel = "LAST MONTH'S BALANCE";
    layout.closingLabel = "TOTAL AMOUNT DUE";
    return built(statement, 2026y / March / 1, DateStyle::dayMonth, cardItems(false));
}

// A card statement in French: the summary box, the headings and the account
// lines name no card in English, purchases print unsigned and payments in
// parentheses. Only the box's figures ("Ancien solde", "Vos paiements", "Vos
// achats", "Nouveau solde") tell the card's signs.
Built frenchCardStatement() {
    LaidOutStatement statement = cardStatement();
    statement.bankName = "Banque du Littoral";
    statement.periodLabel = "Période du";
    statement.periodText = "01 mars 2026 au 31 mars 2026";
    statement.accountLines = {{"Plafond", "7 500,00"}, {"Date d'échéance", "15/04/2026"}};
    auto& layout = statement.layout;
    layout.dateHeading = "Date";
    layout.secondDateHeading.clear();
    layout.descriptionHeading = "Libellé";
    layout.amountHeadings = {"Montant"};
    layout.amounts = AmountStyle::parenthesisedCredits;
    layout.numbers = NumberStyle::spaced;
    layout.summaryTitle = "Récapitulatif";
    layout.summary = {{"Ancien solde", SummaryFigure::opening},
                      {"Vos paiements", SummaryFigure::moneyIn},
                      {"Vos achats", SummaryFigure::moneyOut},
                      {"Nouveau solde", SummaryFigure::closing}};
    return built(statement, 2026y / March / 1, DateStyle::frenchDayMonth, cardItems(false));
}

// A card statement whose summary stands in a panel beside the rows, at the
// right of the first page (or at its left), and one money column signed by
// marks: payments marked "CR", purchases marked "Dr" or payments in
// parentheses. The panel's lines share the rows' heights but belong to none
// of them.
Built cardSummaryBesideTheRows(AmountStyle amounts, bool onTheLeft = false) {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    auto& layout = statement.layout;
    layout.dateHeading = "Date";
    layout.secondDateHeading.clear();
    layout.descriptionWidth = 150;
    layout.amounts = amounts;
    layout.summaryBeside = true;
    layout.summaryOnTheLeft = onTheLeft;
    return built(statement, 2026y / March / 1, DateStyle::dayMonth, cardItems(false));
}

// A card statement whose summary prints its figures side by side on a row,
// each under a label of two lines, the new balance in whole units so that it
// disagrees with the others: only the totals prove the reading. Payments
// carry a credit mark and purchases none.
Built cardSummaryUnderItsLabels() {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    auto& layout = statement.layout;
    layout.dateHeading = "Date";
    layout.secondDateHeading.clear();
    layout.summaryUnderLabels = true;
    layout.summaryClosingWhole = true;
    layout.summary = {{"Opening Balance", SummaryFigure::opening},
                      {"Payment/ Credits", SummaryFigure::moneyIn},
                      {"Purchase/ Debits", SummaryFigure::moneyOut},
                      {"Total Dues", SummaryFigure::closing}};
    return built(statement, 2026y / March / 1, DateStyle::dayMonth, cardItems(false));
}

// A card statement that prints no summary figures and no balance: payments
// carry a credit mark, purchases none, so the bare amounts are money out.
Built creditMarksOnlyWithoutFigures() {
    Built result = cardSummaryUnderItsLabels();
    result.statement.layout.summary.clear();
    return result;
}

// A card statement whose last page is a payment slip and a table of the
// numbers to pay to: card numbers, sort codes and account numbers printed
// without decimals in columns of their own, and the amount due again.
Built cardPaymentDetails() {
    Built result = creditCardWithPaymentSlip();
    result.statement.layout.paymentSlip = {
        {"Payment due", "Card number", "Amount due", "Minimum payment"},
        {"15/04/2026", "4929 1234 5678 9012", "702.10", "35.00"},
        {"Type of card", "Card number begins", "Sort code", "Account number"},
        {"Visa", "454638", "40 42 46", "09003649"},
        {"Mastercard", "543460", "40 11 71", "29004734"},
        {"Gold Visa", "494120", "40 42 46", "69005161"}};
    return result;
}

// A current account whose last pages list every transaction again, money in
// before money out; two equal payments on one day are both transactions.
Built listedAgainByType() {
    LaidOutStatement statement = currentAccount();
    statement.layout.listingTitle = "Your transactions by type";
    auto items = currentAccountItems();
    items.insert(items.begin() + 4, items[3]);
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, items);
}

// A checking account that prints its transactions in sections with unsigned
// amounts, money in or out by the section's heading, and under them the
// balance at the end of each day as date and balance pairs side by side.
Built checkingSectionsAndDailyBalances() {
    LaidOutStatement statement;
    statement.bankName = "Prairie National Bank";
    statement.accountNumber = "000000123456789";
    statement.periodText = "March 1, 2026 through March 31, 2026";
    statement.openingCents = 523'411;
    auto& layout = statement.layout;
    layout.amountHeadings = {"Amount"};
    layout.amounts = AmountStyle::unsignedAmounts;
    layout.balanceHeading.clear();
    layout.sectionTotals = true;
    layout.summaryTitle = "CHECKING SUMMARY";
    layout.summary = {{"Beginning Balance", SummaryFigure::opening},
                      {"Deposits and Additions", SummaryFigure::moneyIn},
                      {"Total Withdrawals", SummaryFigure::moneyOut},
                      {"Ending Balance", SummaryFigure::closing}};
    layout.dailyBalancePairs = 3;
    layout.entriesPerPage = 24;
    std::vector<Item> items;
    for (int i = 0; i < 4; ++i)
        items.push_back({i * 8,
                         i % 2 ? "REMOTE ONLINE DEPOSIT" : "PAYROLL ARDEN LOGISTICS",
                         180'000 + i * 1'234,
                         "",
                         {},
                         "DEPOSITS AND ADDITIONS"});
    for (int i = 0; i < 4; ++i)
        items.push_back({2 + i * 6,
                         "CHECK " + std::to_string(1041 + i),
                         -(12'500 + i * 3'011),
                         "",
                         {},
                         "CHECKS PAID"});
    const std::vector<std::string> merchants{"CARD PURCHASE CORNER MARKET",
                                             "ATM WITHDRAWAL MAIN ST", "CARD PURCHASE CITY FUEL"};
    for (int i = 0; i < 6; ++i)
        items.push_back({1 + i * 5,
                         merchants[static_cast<std::size_t>(i % 3)],
                         -(2'000 + i * 947),
                         "",
                         {},
                         "ATM & DEBIT CARD WITHDRAWALS"});
    return built(statement, 2026y / March / 1, DateStyle::monthDay, items);
}

// A checking account whose checks stand in a table of their own under the
// other sections: check number, (description,) date paid and amount, in one
// column group or several side by side, with the checks' total under it.
// Every check is money out; the table is read a group at a time, left group
// before right.
Built checksPaidTable(int groups, bool descriptions, bool total = true) {
    Built result = checkingSectionsAndDailyBalances();
    LaidOutStatement& statement = result.statement;
    StatementPdf::ChecksTable checks;
    checks.groups = groups;
    checks.descriptions = descriptions;
    if (!total)
        checks.totalLabel.clear();
    // Narrower headings where three groups, or two with descriptions, share a line.
    if (groups > 2 || (groups > 1 && descriptions)) {
        checks.numberHeading = "CHECK #";
        checks.dateHeading = "DATE";
    }
    statement.layout.checks = checks;
    std::vector<Entry> others;
    std::vector<year_month_day> otherDays;
    for (std::size_t i = 0; i < statement.entries.size(); ++i)
        if (statement.entries[i].section != "CHECKS PAID") {
            others.push_back(statement.entries[i]);
            otherDays.push_back(result.days[i]);
        }
    const std::vector<std::string> payees{"ELM COURT", "CITY WATER", "DR A PATEL", "LAKE SCHOOL"};
    for (int i = 0; i < 7; ++i) {
        const year_month_day day{sys_days{2026y / March / 3} + days{i * 4}};
        Entry check{printed(day, DateStyle::monthDay), "", "", "", {}, -(4'825 + i * 37'113), ""};
        check.checkNumber = std::to_string(1041 + i);
        check.description = descriptions ? payees[static_cast<std::size_t>(i) % payees.size()] : "";
        others.push_back(check);
        otherDays.push_back(day);
    }
    statement.entries = std::move(others);
    result.days = std::move(otherDays);
    return result;
}

// The checking account above as a line printer prints it: each section's
// heading, then the column headings as one line of their words joined by dot
// leaders, then its rows; each heading may carry the section's total after
// dot leaders, which the rows must add up to.
// The checking account above with each section's heading inside the table,
// its total after dot leaders on the heading's line, and no total line under
// the section.
Built sectionTotalsOnTheirHeadings() {
    Built result = checkingSectionsAndDailyBalances();
    result.statement.layout.sectionTotalInHeading = true;
    result.statement.layout.sectionTotals = false;
    return result;
}

Built lineprinterSections(bool totalInHeading) {
    Built result = checkingSectionsAndDailyBalances();
    auto& layout = result.statement.layout;
    layout.dottedHeadingsUnderSections = true;
    layout.sectionTotalInHeading = totalInHeading;
    layout.sectionTotals = false;
    layout.dailyBalancePairs = 0;
    return result;
}

LaidOutStatement germanAccount(AmountStyle style) {
    LaidOutStatement statement;
    statement.bankName = "Stadtbank Talheim AG";
    statement.accountNumber = "DE72 4322 9210 7143 2181 76";
    statement.periodText = "01.03.2026 bis 31.03.2026";
    statement.openingCents = 361'270;
    auto& layout = statement.layout;
    layout.dateHeading = "Buchungstag";
    layout.secondDateHeading = "Valuta";
    layout.descriptionHeading = "Verwendungszweck";
    layout.amountHeadings = {"Betrag (EUR)"};
    layout.balanceHeading.clear();
    layout.amounts = style;
    layout.numbers = NumberStyle::german;
    layout.openingLabel = "Alter Kontostand";
    layout.closingLabel = "Neuer Kontostand";
    layout.summaryTitle = "Umsatzsummen";
    layout.summary = {{"Summe Soll", SummaryFigure::moneyOut},
                      {"Summe Haben", SummaryFigure::moneyIn}};
    layout.descriptionWidth = 170;
    layout.entriesPerPage = 14;
    return statement;
}

// An account without a balance column whose opening and closing balances
// print in the credit column on lines of their own; without a running
// balance nothing proves the rows, so the verdict stays review.
Built balanceLinesWithoutBalanceColumn(std::string openingLabel, std::string closingLabel) {
    LaidOutStatement statement = germanAccount(AmountStyle::paidOutPaidIn);
    auto& layout = statement.layout;
    layout.dateHeading = "Date";
    layout.secondDateHeading.clear();
    layout.descriptionHeading = "Libelle";
    layout.amountHeadings = {"Debit", "Credit"};
    layout.openingLabel = std::move(openingLabel);
    layout.closingLabel = std::move(closingLabel);
    layout.summary.clear();
    auto items = currentAccountItems();
    for (auto& item : items)
        item.code.clear();
    return built(statement, 2026y / March / 2, DateStyle::dotted, items);
}

Built germanSigns(AmountStyle style) {
    auto items = currentAccountItems();
    for (auto& item : items)
        item.code.clear();
    return built(germanAccount(style), 2026y / March / 2, DateStyle::dotted, items);
}

// The names a statement in another language prints for the same sections,
// their total lines and its summary of money in and out.
struct SectionNames {
    std::string deposits;
    std::string checks;
    std::string withdrawals;
    std::string totalLabel;
    std::string summaryTitle;
    std::string moneyInLabel;
    std::string moneyOutLabel;
};

// The checking account above printed in another language, amounts and dates
// as that language writes them.
Built sectionsSignedByTheirHeadings(const SectionNames& names) {
    Built english = checkingSectionsAndDailyBalances();
    LaidOutStatement statement = english.statement;
    statement.periodText = "01.03.2026 - 31.03.2026";
    auto& layout = statement.layout;
    layout.numbers = NumberStyle::german;
    layout.sectionTotalLabel = names.totalLabel;
    layout.summaryTitle = names.summaryTitle;
    layout.summary = {{names.moneyInLabel, SummaryFigure::moneyIn},
                      {names.moneyOutLabel, SummaryFigure::moneyOut}};
    statement.entries.clear();
    std::vector<Item> items;
    for (std::size_t i = 0; i < english.statement.entries.size(); ++i) {
        const Entry& entry = english.statement.entries[i];
        const int day = static_cast<int>(static_cast<unsigned>(english.days[i].day())) - 1;
        const std::string& section = entry.section == "DEPOSITS AND ADDITIONS" ? names.deposits
                                     : entry.section == "CHECKS PAID"          ? names.checks
                                                                               : names.withdrawals;
        items.push_back({day, entry.description, entry.amountCents, "", {}, section});
    }
    return built(statement, 2026y / March / 1, DateStyle::dotted, items);
}

// The checking account above as a Vietnamese statement prints it: its
// headings, sections, descriptions, summary and the opening and closing
// balance lines around the transactions all in Vietnamese letters.
Built vietnameseSections() {
    Built result =
        sectionsSignedByTheirHeadings({"TIỀN VÀO", "RÚT TIỀN", "TIỀN RA", "TỔNG {}",
                                       "Tóm tắt tài khoản", "Tổng tiền vào", "Tổng tiền ra"});
    LaidOutStatement& statement = result.statement;
    statement.bankName = "Ngân hàng Sông Hồng";
    statement.accountHolder = "Nguyễn Thị Lan";
    statement.periodText = "01/03/2026 - 31/03/2026";
    auto& layout = statement.layout;
    layout.dateHeading = "Ngày giao dịch";
    layout.descriptionHeading = "Nội dung";
    layout.amountHeadings = {"Số tiền"};
    layout.openingLabel = "Số dư đầu kỳ";
    layout.closingLabel = "Số dư cuối kỳ";
    layout.summary = {{"Số dư đầu kỳ", SummaryFigure::opening},
                      {"Tổng tiền vào", SummaryFigure::moneyIn},
                      {"Tổng tiền ra", SummaryFigure::moneyOut},
                      {"Số dư cuối kỳ", SummaryFigure::closing}};
    layout.dailyBalancePairs = 0;
    const std::vector<std::string> descriptions{
        "LƯƠNG CÔNG TY AN PHÁT", "NỘP TIỀN MẶT TẠI QUẦY",    "LƯƠNG CÔNG TY AN PHÁT",
        "NỘP TIỀN MẶT TẠI QUẦY", "ATM HOÀN KIẾM 1041",       "ATM HOÀN KIẾM 1042",
        "ATM HOÀN KIẾM 1043",    "ATM HOÀN KIẾM 1044",       "THANH TOÁN SIÊU THỊ HÒA BÌNH",
        "CHUYỂN KHOẢN ĐIỆN LỰC", "THANH TOÁN XĂNG DẦU SỐ 5", "THANH TOÁN SIÊU THỊ HÒA BÌNH",
        "CHUYỂN KHOẢN ĐIỆN LỰC", "THANH TOÁN XĂNG DẦU SỐ 5"};
    for (std::size_t i = 0; i < statement.entries.size(); ++i)
        statement.entries[i].description = descriptions.at(i);
    return result;
}

// A card statement that ends with its reward points and a table of the
// instalment plans still being paid: neither lists a transaction.
Built cardRewardsAndInstalmentPlans() {
    Built result = cardSectionsAcrossAYearEnd();
    result.statement.layout.tablesAfter = {
        {"REWARDS SUMMARY",
         {"Points", "This period"},
         {{"Points brought forward", "12,450"},
          {"Points earned", "1,032"},
          {"Points redeemed", "5,000"},
          {"Points balance", "8,482"}}},
        {"INSTALMENT PLANS",
         {"Plan", "Start date", "Original amount", "Monthly payment", "Balance remaining"},
         {{"SOFA WORLD", "05 Oct", "1,200.00", "100.00", "700.00"},
          {"TECH STORE", "12 Nov", "899.00", "74.92", "749.20"}}}};
    return result;
}

// A current account whose last page lists the holder's accounts with their
// balances at the start and end of the period.
Built accountBalancesTable() {
    Built result = codeColumnCurrentAccount();
    result.statement.layout.tablesAfter = {
        {"YOUR ACCOUNTS",
         {"Account", "Balance on 01 Mar 2026", "Balance on 31 Mar 2026"},
         {{"Current account 31926819", "1,523.45", "2,000.00"},
          {"Instant saver 55501234", "8,000.00", "8,012.00"}}}};
    return result;
}

// A current account with a balance column whose last page gives the balance
// at the end of each day in pairs side by side, with no column headings.
Built dailyBalancesWithoutHeadings() {
    Built result = codeColumnCurrentAccount();
    result.statement.entries.resize(12);
    result.days.resize(12);
    result.statement.layout.dailyBalancePairs = 2;
    result.statement.layout.dailyBalanceHeadings = false;
    return result;
}

// One day's payments under a payment-type code column, each wrapped over two
// lines or more with its amount on the last, the date printed once and the
// day running on over the page break. Only the first entry and the headings
// fill three columns of a line, too few lines for a table of lined-up words:
// the page is read by the page-wide grid, where the code on an entry's first
// line, not its date, tells where each transaction starts.
Built oneDayOfWrappedEntries() {
    LaidOutStatement statement = carriedOverPagesAccount();
    statement.layout.codesUnderDescriptionHeading = true;
    statement.layout.spacedEntries = false;
    statement.layout.descriptionWidth = 120;
    statement.layout.entriesPerPage = 10;
    statement.layout.openingDate = "01 Mar";
    std::vector<Item> items{
        {0, "DIRECT DEBIT 4005883", -56'659, "DD"},
        {0, "BILL PAYMENT WESTGATE MOBILE REF 626963", -2'997, "BP"},
        {0, "BILL PAYMENT WESTGATE MOBILE REF 643389", -150, "BP"},
        {0, "CARD PAYMENT GREENWAY GROCERS 828", -5'814, "VIS"},
        {0, "CARD PAYMENT RAILWAY TICKETS ONLINE", -2'515, "VIS"},
        {0, "CONTACTLESS CORNER CAFE HIGH STREET", -531, ")))"},
        {0, "FASTER PAYMENT FROM J SMITH DINNER", 3'250, "CR"},
        {0, "CARD PAYMENT CITY FUEL STATION 57", -4'500, "VIS"},
        {0, "BILL PAYMENT ELM COURT RENT REF 1204", -9'772, "BP"},
        {0, "CONTACTLESS NORTH ROAD BAKERY 22", -960, ")))"},
        {0, "CARD PAYMENT LUMEN BOOKS MARKET SQUARE", -799, "VIS"},
    };
    auto later = currentAccountItems();
    later.resize(12);
    for (auto& item : later)
        item.day += 1;
    items.insert(items.end(), later.begin(), later.end());
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, items);
}

// A current account that goes overdrawn and back: its balance column prints
// an overdrawn balance as its magnitude followed by "D".
Built overdrawnBalancesMarkedD() {
    LaidOutStatement statement = dayEndBalanceAccount();
    statement.openingCents = 20'000;
    statement.layout.overdrawnMark = "D";
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, itemsWithoutCodes());
}

// Ruled rows set well apart, the date printed once a day and each amount on
// its entry's last line: a day's second entry whose description wraps opens
// with a line under the description alone, right under the day's dated row;
// one such entry opens the second page, right under the column names.
Built ruledDaysOfWrappedEntries() {
    LaidOutStatement statement = currentAccount();
    statement.layout.ruled = true;
    statement.layout.entrySpacing = 8;
    statement.layout.amountLine = AmountLine::last;
    statement.layout.dateOncePerDay = true;
    auto items = itemsWithoutCodes();
    for (std::size_t i = 2; i < items.size(); i += 2)
        items[i].day = items[i - 1].day;
    return built(statement, 2026y / March / 2, DateStyle::dayMonth, items);
}

// Date, description and amount only, each description wrapped over three
// lines (a direct debit's references), and a line of prose close under the
// last row, wider than the description column.
Built referencesAboveANote() {
    LaidOutStatement statement = germanAccount(AmountStyle::trailingSign);
    statement.layout.secondDateHeading.clear();
    statement.layout.descriptionWidth = 200;
    statement.layout.noteUnderTable = "Der Rechnungsabschluss gilt als genehmigt, wenn Sie nicht "
                                      "innerhalb von sechs Wochen widersprechen.";
    std::vector<Item> items;
    const std::vector<std::string> payees{"NORTHFIELD ENERGY GMBH", "WESTGATE MOBILE GMBH",
                                          "HUK VERSICHERUNG AG", "STADTWERKE TALHEIM"};
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(20260302881544LL + i * 7919);
        items.push_back({i * 3,
                         "LASTSCHRIFT " + payees[static_cast<std::size_t>(i % 4)] + " EREF: " + n +
                             " MREF: M78341" + std::to_string(i) + " CRED: DE98ZZZ0999999999" +
                             std::to_string(i),
                         -(2'000 + i * 1'237)});
    }
    items[5].cents = 250'000;
    return built(statement, 2026y / March / 2, DateStyle::dotted, items);
}

// The card statement whose balance owed tells its signs, scanned, with the
// text layer a recogniser wrote over the scan and the misreadings such layers
// hold: a date's slash read as a "1", a date, an amount and the amount due
// broken at their marks.
Built recognisedScanOfACard() {
    LaidOutStatement statement = cardSignsFromTheBalanceOwed().statement;
    statement.entries.clear();
    Built result = built(statement, 2026y / March / 1, DateStyle::daySlashMonth, cardItems(false));
    auto& layout = result.statement.layout;
    const auto brokenAtPoint = [](std::string text) { return text.insert(text.rfind('.'), " "); };
    const std::string due = StatementPdf::numberText(StatementPdf::closingCents(result.statement),
                                                     NumberStyle::english);
    const std::string purchase = StatementPdf::amountText(result.statement.entries[10].amountCents,
                                                          layout.amounts, layout.numbers);
    layout.scanned = true;
    layout.misreadings = {{"07/03", "07103"},
                          {"22/03", "22 /03"},
                          {purchase, brokenAtPoint(purchase)},
                          {due, brokenAtPoint(due)}};
    return result;
}

// A card statement of two card members whose detail runs over several pages:
// a payment and a credit printed with a minus under their own headings, each
// row naming its card member in a column of its own; the new charges unsigned
// under each member's name and "Card Ending" line, with location and state
// columns after the description and a second line (a phone number, a
// category) under it; "Continued on next page" and "Detail Continued" at the
// page breaks, the second member's charges starting mid-page; a fee under its
// heading, and an interest charge table whose rate rows carry a date. With
// `rowsSplit`, a page may end after an entry's first line, its second line
// opening the next page under the repeated amount heading.
Built cardDetailOverPages(std::int64_t summaryOffCents = 0, bool rowsSplit = false) {
    LaidOutStatement statement;
    statement.bankName = "Meridian Card Services";
    statement.accountHolder = "GRETA M HOLLOWAY";
    statement.accountNumber = "9-41077";
    statement.openingCents = 610'845;
    statement.balanceOwed = true;
    StatementPdf::CardDetail detail;
    detail.members = {{"GRETA M HOLLOWAY", "9-41077"}, {"SAMUEL T ORCHARD", "5-38810"}};
    detail.summaryOffCents = summaryOffCents;
    detail.rowsSplitAtPageBreaks = rowsSplit;
    statement.layout.cardDetail = detail;
    const std::vector<std::pair<std::string, std::vector<std::string>>> merchants{
        {"AplPay THE LANTERN BAKERY K", {"ORLANDO", "FL"}},
        {"NORTHWIND OUTFITTERS", {"PORTLAND", "OR"}},
        {"TST* HARBOR NOODLE BAR 00820484", {"SAN FRANCISCO", "CA"}},
        {"AMAZON MARKETPLACE NA PA", {"AMZN.COM/BILL", "WA"}},
        {"AplPay BT*DD *DOORDASH PIESNMORE", {"SAN FRANCISCO", "CA"}},
        {"CEDAR HILL PEDIATRIC DENTIST", {"SURREY", "UK"}},
        {"AplPay PEVERAL MARKET", {"GODRICS", "WA"}},
        {"KINDLE SVCS*C832E77T1", {"888-301-3323", "WA"}},
    };
    const std::vector<std::string> secondLines{"839-203-0194", "MERCHANDISE",
                                               "RESTAURANT",   "squareup.com/receipts",
                                               "+14159664133", "DIGITAL GOODS: MEDIA"};
    std::vector<Item> items{
        {23, "AUTOPAY PAYMENT RECEIVED - THANK YOU", 1'924'601, "", {}, "Payments"},
        {28, "RUNSIGNUP*SIGNUP *RIDESANTA", 1'000, "", {}, "Credits"}};
    std::vector<std::size_t> members{0, 1};
    for (int i = 0; i < 46; ++i) {
        const auto& [name, place] = merchants[static_cast<std::size_t>(i) % merchants.size()];
        const int member = i < 30 ? 0 : 1;
        items.push_back({1 + (member ? i - 30 : i) * 27 / 30, name, -(1'250 + i * 7'331 % 48'000),
                         "", place, ""});
        members.push_back(static_cast<std::size_t>(member));
    }
    items.push_back({29, "ANNUAL MEMBERSHIP FEE", -35'000, "", {}, "Fees"});
    members.push_back(0);
    Built result = built(statement, 2026y / January / 23, DateStyle::monthDayYear, items);
    auto& entries = result.statement.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].member = members[i];
        if (entries[i].section != "Fees")
            entries[i].secondLine = secondLines[i % secondLines.size()];
    }
    return result;
}

// A current account whose dates print spaces around their separators
// ("02 / 03 / 2026", "02 . 03 . 2026").
Built spacedDateSeparators(DateStyle style) {
    LaidOutStatement statement = currentAccount();
    statement.layout.dateWidth = 76;
    return built(statement, 2026y / March / 2, style, itemsWithoutCodes());
}

// A current account over a year end whose dates print a month name and no
// year: each takes its year from the statement period, December's the
// earlier one.
Built yearlessMonthNamesOverAYearEnd(DateStyle style, std::string periodLabel,
                                     std::string periodText) {
    LaidOutStatement statement = currentAccount();
    statement.periodLabel = std::move(periodLabel);
    statement.periodText = std::move(periodText);
    return built(statement, 2025y / December / 16, style, itemsWithoutCodes());
}

// A German current account printed as a letter: the bank's sender line and
// the holder's address window stand above the statement's heading, which
// prints the period as "vom ... bis ..." with no label before it. Booking and
// value dates print day and month, each with a point after it, and no year
// ("16.12."), over a year end.
Built yearlessDayPointMonthUnderALetterHead() {
    LaidOutStatement statement = germanAccount(AmountStyle::paidOutPaidIn);
    statement.periodLabel = "Kontoauszug";
    statement.periodText = "vom 16.12.2025 bis 15.01.2026";
    statement.accountBlockDrop = 140;
    auto& layout = statement.layout;
    layout.dateHeading = "Buchung";
    layout.secondDateHeading = "Wert";
    layout.descriptionHeading = "Vorgang/Buchungsinformation";
    layout.amountHeadings = {"Soll", "Haben"};
    layout.entriesPerPage = 10;
    return built(statement, 2025y / December / 16, DateStyle::dayPointMonth, itemsWithoutCodes());
}

// A statement with two date columns whose first is the posting, booking or
// value date and whose second is the transaction's own date: the row's date
// is the transaction's, and the other date is neither a row nor part of the
// description.
Built transactionDateSecond(std::string firstHeading, std::string secondHeading, DateStyle style) {
    LaidOutStatement statement = cardStatement();
    statement.periodText = "16 Dec 2025 to 15 Jan 2026";
    statement.layout.dateHeading = std::move(firstHeading);
    statement.layout.secondDateHeading = std::move(secondHeading);
    Built result = built(statement, 2025y / December / 16, style, cardItems(false));
    for (auto& entry : result.statement.entries)
        std::swap(entry.date, entry.secondDate);
    return result;
}

// A current account whose amounts and balances group their thousands in the
// way of `numbers`, with a currency code or symbol before or after each, and
// whose descriptions end in a number of their own (a reference, a day).
Built groupedAmounts(NumberStyle numbers, std::string before, std::string after) {
    LaidOutStatement statement = currentAccount();
    statement.openingCents = 2'234'567;
    statement.layout.dateWidth = 64;
    statement.layout.numbers = numbers;
    statement.layout.currencyBefore = std::move(before);
    statement.layout.currencyAfter = std::move(after);
    auto items = itemsWithoutCodes();
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].cents *= i % 3 == 0 ? 31 : 1;
        items[i].description += " " + std::to_string(10 + i * 7 % 23);
    }
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, items);
}

// An account that prints its references as one long word, which the
// printer cuts wherever the description column is full (or after a hyphen
// inside it); other descriptions wrap at their spaces. Amounts group in
// lakhs, dates print with dashes.
Built referencesCutAtTheColumnEdge() {
    LaidOutStatement statement = currentAccount();
    statement.periodText = "01 Mar 2026 to 31 Mar 2026";
    statement.openingCents = 12'345'678;
    statement.layout.descriptionHeading = "Particulars";
    statement.layout.amountHeadings = {"Withdrawals", "Deposits"};
    statement.layout.openingLabel = "Opening Balance";
    statement.layout.numbers = NumberStyle::indian;
    statement.layout.cutLongWords = true;
    statement.layout.descriptionWidth = 170;
    statement.layout.entriesPerPage = 10;
    const std::vector<std::string> payees{"NORTH MART",  "CITY FUEL", "ELM COURT",
                                          "LUMEN BOOKS", "RIVERSIDE", "J SMITH"};
    std::vector<Item> items;
    for (int i = 0; i < 18; ++i) {
        const std::string number = std::to_string(194'892'411'578LL + i * 7'919'331LL);
        const std::string payee = payees[static_cast<std::size_t>(i) % payees.size()];
        std::string description;
        std::int64_t cents = -(8'133 + i * 97'531 % 2'500'000);
        switch (i % 4) {
        case 0:
            description = "UPI/DR/" + number + "/" + payee + "/TXN/**15659@WALLET/UPI//REF" +
                          std::to_string(62'387'784 + i) + "E9BD0975D4A3513C8/0" +
                          std::to_string(1 + i % 9) + "/03/2026 01:51:33";
            break;
        case 1:
            description = "IMPS-CR/" + payee + "/" + number + "/4217610471/4285124000/12/03/2026";
            cents = 124'646 + i * 3'331;
            break;
        case 2:
            description = "UPI/DR/" + number + "/" + payee +
                          " STORE/PAY/**AIN-2@MERCHANT/UPI//REF" + std::to_string(7'797'034 + i) +
                          "F9AA045C148926EF0F7F5CFB0";
            break;
        default:
            description = "SALARY FOR THE MONTH OF MARCH FROM ARDEN LOGISTICS PRIVATE LIMITED";
            cents = 4'512'000 + i * 100;
            break;
        }
        items.push_back({i * 29 / 18, description, cents});
    }
    return built(statement, 2026y / March / 1, DateStyle::dashed, items);
}

// A current account whose opening and closing balances print as dated rows
// of the table under the given labels, in a language's headings and numbers.
struct BalanceRows {
    std::string openingLabel;
    std::string closingLabel;
    std::vector<std::string> headings; // date, description, paid out, paid in, balance
    NumberStyle numbers = NumberStyle::english;
    bool inAmountColumn = false; // the balances in the paid-in column
    bool closingTotals = false;  // the closing row also totals money out and in
};

Built balanceRowsInTheTable(const BalanceRows& rows) {
    LaidOutStatement statement = currentAccount();
    statement.periodText = "01/03/2026 - 31/03/2026";
    auto& layout = statement.layout;
    layout.dateHeading = rows.headings.at(0);
    layout.descriptionHeading = rows.headings.at(1);
    layout.amountHeadings = {rows.headings.at(2), rows.headings.at(3)};
    layout.balanceHeading = rows.headings.at(4);
    layout.numbers = rows.numbers;
    layout.openingLabel = rows.openingLabel;
    layout.closingLabel = rows.closingLabel;
    layout.openingDate = "01/03/2026";
    layout.closingDate = "31/03/2026";
    layout.balanceRowsInAmountColumn = rows.inAmountColumn;
    layout.closingRowTotals = rows.closingTotals;
    return built(statement, 2026y / March / 2, DateStyle::dotted, itemsWithoutCodes());
}

const std::vector<std::string> kEnglishHeadings{"Date", "Description", "Paid out", "Paid in",
                                                "Balance"};

// The account above with its balance carried over each page break in the
// paid-in column, under a language's words for the balance carried on and
// brought over: balance rows, no money paid in.
Built carriedOverInTheMoneyColumn(const BalanceRows& rows, std::string carried,
                                  std::string brought) {
    Built result = balanceRowsInTheTable(rows);
    auto& layout = result.statement.layout;
    layout.pageCarryLines = true;
    layout.carriedForwardLabel = std::move(carried);
    layout.broughtForwardLabel = std::move(brought);
    return result;
}

// A savings account's few entries over the month.
std::vector<Item> savingsItems() {
    return {{3, "TRANSFER FROM CURRENT ACCOUNT", 20'000},
            {9, "TRANSFER TO CURRENT ACCOUNT", -5'000},
            {16, "STANDING ORDER SAVINGS POT", 15'000},
            {28, "INTEREST", 1'237}};
}

// A statement of two accounts, a current and a savings account, each with its
// own heading, opening row, entries and closing row; the second from a new
// page or under the first on the same page.
Built twoAccounts(const BalanceRows& rows, bool samePage) {
    Built result = balanceRowsInTheTable(rows);
    auto& statement = result.statement;
    if (samePage) {
        statement.entries.resize(12);
        result.days.resize(12);
    }
    const Built savings = built({}, 2026y / March / 2, DateStyle::dotted, savingsItems());
    StatementPdf::FurtherAccount account;
    account.openingCents = 812'450;
    account.entries = savings.statement.entries;
    account.samePage = samePage;
    statement.furtherAccounts.push_back(account);
    result.furtherDays.push_back(savings.days);
    return result;
}

// A card statement with its summary box, followed by a list of the purchases
// in instalments still to be billed: dated and priced, but no transactions of
// this statement, as its printed figures show.
Built cardWithInstalmentsToCome(const std::string& title,
                                const std::vector<std::string>& headings) {
    Built result = cardSectionsAcrossAYearEnd();
    result.statement.layout.tablesAfter = {{title,
                                            headings,
                                            {{"15/02/2026", "SOFA WORLD 4/10", "100.00"},
                                             {"15/02/2026", "TECH STORE 3/12", "74.92"},
                                             {"15/03/2026", "SOFA WORLD 5/10", "100.00"},
                                             {"15/03/2026", "TECH STORE 4/12", "74.92"}}}};
    return result;
}

// A current account whose last page works an example through under its own
// heading: dated and priced rows of an account that is not this one.
Built workedExampleAfterTheTransactions(const std::string& title) {
    LaidOutStatement statement = currentAccount();
    statement.layout.closingLabel = "CLOSING BALANCE";
    statement.layout.tablesAfter = {{title,
                                     {"Date", "Description", "Amount"},
                                     {{"01/04/2026", "OVERDRAFT 500.00 FOR 30 DAYS", "-16.40"},
                                      {"01/05/2026", "OVERDRAFT 500.00 FOR 31 DAYS", "-16.95"}}}};
    return built(statement, 2026y / March / 2, DateStyle::dayMonthYear, itemsWithoutCodes());
}

struct PrintedLayoutCase {
    std::string_view name;
    std::function<Built()> build;
    ImportVerdict verdict;
};

const PrintedLayoutCase kLayoutCases[] = {
    {"AmountsOnTheLastLine", amountsOnTheLastLine, ImportVerdict::safe},
    {"CodeColumnCurrentAccount", codeColumnCurrentAccount, ImportVerdict::safe},
    {"BrokenWordsOnTheFirstPage", brokenWordsOnTheFirstPage, ImportVerdict::safe},
    {"CarryAbbreviationsInDescriptions", carryAbbreviationsInDescriptions, ImportVerdict::safe},
    {"DayOverAPageBreak", dayOverAPageBreak, ImportVerdict::checkRows},
    {"OneTransactionOnTheLastPage", oneTransactionOnTheLastPage, ImportVerdict::safe},
    {"PageWithoutMoneyIn", pageWithoutMoneyIn, ImportVerdict::safe},
    {"OneDayOfWrappedEntries", oneDayOfWrappedEntries, ImportVerdict::checkRows},
    {"OverdrawnBalancesMarkedD", overdrawnBalancesMarkedD, ImportVerdict::safe},
    {"RuledDaysOfWrappedEntries", ruledDaysOfWrappedEntries, ImportVerdict::safe},
    {"ReferencesAboveANote", referencesAboveANote, ImportVerdict::checkRows},
    {"CardSectionsAcrossAYearEnd", cardSectionsAcrossAYearEnd, ImportVerdict::checkRows},
    {"TrailingSigns", [] { return germanSigns(AmountStyle::trailingSign); },
     ImportVerdict::checkRows},
    {"SoftHyphenSigns", [] { return germanSigns(AmountStyle::softHyphen); },
     ImportVerdict::checkRows},
    {"SollHabenLetters", [] { return germanSigns(AmountStyle::letterSign); },
     ImportVerdict::checkRows},
    {"UnsignedPurchasesParenthesisedPayments", unsignedPurchasesParenthesisedPayments,
     ImportVerdict::checkRows},
    {"CreditCardWithPaymentSlip", creditCardWithPaymentSlip, ImportVerdict::checkRows},
    {"CardSignsFromTheBalanceOwed", cardSignsFromTheBalanceOwed, ImportVerdict::review},
    {"FrenchCardSignsFromItsSummary", frenchCardStatement, ImportVerdict::checkRows},
    {"CardHeadingsAboveAGap", cardHeadingsAboveAGap, ImportVerdict::checkRows},
    {"CardSummaryBesideTheRows", [] { return cardSummaryBesideTheRows(AmountStyle::creditMarker); },
     ImportVerdict::checkRows},
    {"CardSummaryBesideDebitMarks",
     [] { return cardSummaryBesideTheRows(AmountStyle::debitMarker); }, ImportVerdict::checkRows},
    {"CardSummaryBesideMarksWithAPoint",
     [] { return cardSummaryBesideTheRows(AmountStyle::pointedMarkers); },
     ImportVerdict::checkRows},
    {"CardSummaryBesideParenthesisedCredits",
     [] { return cardSummaryBesideTheRows(AmountStyle::parenthesisedCredits); },
     ImportVerdict::checkRows},
    {"CardSummaryLeftOfTheRows",
     [] { return cardSummaryBesideTheRows(AmountStyle::creditMarker, true); },
     ImportVerdict::checkRows},
    {"CardSummaryUnderItsLabels", cardSummaryUnderItsLabels, ImportVerdict::checkRows},
    {"CreditMarksOnlyWithoutFigures", creditMarksOnlyWithoutFigures, ImportVerdict::review},
    {"CardPaymentDetails", cardPaymentDetails, ImportVerdict::checkRows},
    {"ListedAgainByType", listedAgainByType, ImportVerdict::safe},
    {"CardRewardsAndInstalmentPlans", cardRewardsAndInstalmentPlans, ImportVerdict::checkRows},
    {"AccountBalancesTable", accountBalancesTable, ImportVerdict::safe},
    {"DailyBalancesWithoutHeadings", dailyBalancesWithoutHeadings, ImportVerdict::safe},
    {"CheckingSectionsAndDailyBalances", checkingSectionsAndDailyBalances,
     ImportVerdict::checkRows},
    {"LineprinterSections", [] { return lineprinterSections(false); }, ImportVerdict::checkRows},
    {"LineprinterSectionsWithTotals", [] { return lineprinterSections(true); },
     ImportVerdict::checkRows},
    {"SectionTotalsOnTheirHeadings", sectionTotalsOnTheirHeadings, ImportVerdict::checkRows},
    {"ChecksPaidTable", [] { return checksPaidTable(1, true); }, ImportVerdict::checkRows},
    {"ChecksPaidWithoutDescriptions", [] { return checksPaidTable(1, false); },
     ImportVerdict::checkRows},
    {"ChecksPaidTwoGroups", [] { return checksPaidTable(2, false); }, ImportVerdict::checkRows},
    {"ChecksPaidThreeGroups", [] { return checksPaidTable(3, false); }, ImportVerdict::checkRows},
    {"ChecksPaidTwoGroupsWithDescriptions", [] { return checksPaidTable(2, true); },
     ImportVerdict::checkRows},
    {"ChecksPaidThreeGroupsWithoutTotal", [] { return checksPaidTable(3, false, false); },
     ImportVerdict::checkRows},
    {"TwelveMonths", twelveMonths, ImportVerdict::safe},
    {"TwoUpSheets", [] { return twoUpSheets(); }, ImportVerdict::safe},
    {"BalancesAtADate",
     [] {
         return balanceLinesWithoutBalanceColumn("SOLDE CREDITEUR AU 28/02/2026",
                                                 "SOLDE CREDITEUR AU 31/03/2026");
     },
     ImportVerdict::review},
    {"AccentedBalancesAtADate",
     [] {
         return balanceLinesWithoutBalanceColumn("SOLDE CRÉDITEUR AU 28/02/2026",
                                                 "SOLDE CRÉDITEUR AU 31/03/2026");
     },
     ImportVerdict::review},
    {"PortugueseBalancesAtADate",
     [] {
         return balanceLinesWithoutBalanceColumn("Saldo disponível em 28/02/2026",
                                                 "Saldo disponível em 31/03/2026");
     },
     ImportVerdict::review},
    {"OldAndNewBalances",
     [] { return balanceLinesWithoutBalanceColumn("Saldo anterior", "Saldo final"); },
     ImportVerdict::review},
    {"RuledCardSections", ruledCardSections, ImportVerdict::checkRows},
    {"RuledCentredRows", ruledCentredRows, ImportVerdict::safe},
    {"BoxedTableInAPageFrame", boxedTableInAPageFrame, ImportVerdict::safe},
    {"FirstRowsPrintedAgain", firstRowsPrintedAgain, ImportVerdict::safe},
    {"GermanSections",
     [] {
         return sectionsSignedByTheirHeadings({"GUTSCHRIFTEN", "SCHECKS", "LASTSCHRIFTEN",
                                               "SUMME {}", "Kontoubersicht", "Summe Haben",
                                               "Summe Soll"});
     },
     ImportVerdict::checkRows},
    {"FrenchSections",
     [] {
         return sectionsSignedByTheirHeadings({"VERSEMENTS", "CHEQUES PAYES", "PRELEVEMENTS",
                                               "TOTAL DES {}", "Recapitulatif", "Total des credits",
                                               "Total des debits"});
     },
     ImportVerdict::checkRows},
    {"SpanishSections",
     [] {
         return sectionsSignedByTheirHeadings({"ABONOS", "CHEQUES PAGADOS", "CARGOS", "TOTAL {}",
                                               "Resumen", "Total abonos", "Total cargos"});
     },
     ImportVerdict::checkRows},
    {"VietnameseSections", vietnameseSections, ImportVerdict::checkRows},
    {"PortugueseSections",
     [] {
         return sectionsSignedByTheirHeadings({"DEPOSITOS", "CHEQUES PAGOS", "SAQUES E RETIRADAS",
                                               "TOTAL DE {}", "Resumo", "Total de creditos",
                                               "Total de debitos"});
     },
     ImportVerdict::checkRows},
    {"RecognisedScanOfACard", recognisedScanOfACard, ImportVerdict::review},
    {"SpacedDateSlashes", [] { return spacedDateSeparators(DateStyle::spacedSlashes); },
     ImportVerdict::safe},
    {"SpacedDatePoints", [] { return spacedDateSeparators(DateStyle::spacedPoints); },
     ImportVerdict::safe},
    {"YearlessMonthFirstNames",
     [] {
         return yearlessMonthNamesOverAYearEnd(DateStyle::monthNameDay, "Statement period",
                                               "16 Dec 2025 to 15 Jan 2026");
     },
     ImportVerdict::safe},
    {"YearlessCapitalMonthNames",
     [] {
         return yearlessMonthNamesOverAYearEnd(DateStyle::dayMonthCapitals, "Statement period",
                                               "16 Dec 2025 to 15 Jan 2026");
     },
     ImportVerdict::safe},
    {"YearlessFrenchMonthNames",
     [] {
         return yearlessMonthNamesOverAYearEnd(DateStyle::frenchDayMonth, "Période du",
                                               "16 déc. 2025 au 15 janv. 2026");
     },
     ImportVerdict::safe},
    {"YearlessGermanMonthNames",
     [] {
         return yearlessMonthNamesOverAYearEnd(DateStyle::germanDayMonth, "Zeitraum",
                                               "16. Dez. 2025 bis 15. Jan. 2026");
     },
     ImportVerdict::safe},
    {"YearlessSpanishMonthNames",
     [] {
         return yearlessMonthNamesOverAYearEnd(DateStyle::spanishDayMonth, "Periodo del",
                                               "16 dic 2025 al 15 ene 2026");
     },
     ImportVerdict::safe},
    {"YearlessDayPointMonthUnderALetterHead", yearlessDayPointMonthUnderALetterHead,
     ImportVerdict::checkRows},
    {"YearlessDatesPlacedByTheStatementDate",
     [] {
         return yearlessMonthNamesOverAYearEnd(DateStyle::monthNameDay, "Statement date",
                                               "15 Jan 2026");
     },
     ImportVerdict::safe},
    {"PostingDateBeforeTransactionDate",
     [] {
         return transactionDateSecond("Posting date", "Transaction date", DateStyle::monthNameDay);
     },
     ImportVerdict::checkRows},
    {"BookingDateBeforePurchaseDate",
     [] { return transactionDateSecond("Booking date", "Purchase date", DateStyle::dayMonth); },
     ImportVerdict::checkRows},
    {"ValueDateBeforeOperationDate",
     [] {
         return transactionDateSecond("Date valeur", "Date opération", DateStyle::frenchDayMonth);
     },
     ImportVerdict::checkRows},
    {"SpaceGroupedAmounts", [] { return groupedAmounts(NumberStyle::spaced, "", " €"); },
     ImportVerdict::safe},
    {"NoBreakSpaceGroupedAmounts",
     [] { return groupedAmounts(NumberStyle::noBreakSpaced, "", "\u00A0€"); }, ImportVerdict::safe},
    {"NarrowSpaceGroupedAmounts",
     [] { return groupedAmounts(NumberStyle::narrowSpaced, "", "\u202F€"); }, ImportVerdict::safe},
    {"ApostropheGroupedAmounts", [] { return groupedAmounts(NumberStyle::apostrophe, "CHF ", ""); },
     ImportVerdict::safe},
    {"RightQuoteGroupedAmounts", [] { return groupedAmounts(NumberStyle::rightQuote, "CHF ", ""); },
     ImportVerdict::safe},
    {"CodeAfterDotGroupedAmounts", [] { return groupedAmounts(NumberStyle::german, "", " EUR"); },
     ImportVerdict::safe},
    {"RealSignBeforeAmounts", [] { return groupedAmounts(NumberStyle::german, "R$ ", ""); },
     ImportVerdict::safe},
    {"RupeeSignLakhAmounts", [] { return groupedAmounts(NumberStyle::indian, "\u20B9", ""); },
     ImportVerdict::safe},
    {"ReferencesCutAtTheColumnEdge", referencesCutAtTheColumnEdge, ImportVerdict::safe},
    {"BareBalanceRowsInTheMoneyColumn",
     [] {
         return balanceRowsInTheTable({"SALDO",
                                       "SALDO",
                                       {"Data", "Historico", "Debito", "Credito", "Saldo"},
                                       NumberStyle::german,
                                       true});
     },
     ImportVerdict::safe},
    {"BareBalanceRowsInTheBalanceColumn",
     [] {
         return balanceRowsInTheTable({"SOLDE",
                                       "SOLDE",
                                       {"Date", "Libelle", "Debit", "Credit", "Solde"},
                                       NumberStyle::german});
     },
     ImportVerdict::safe},
    {"CarriedOverAndFinalBalanceRows",
     [] {
         return balanceRowsInTheTable({"Saldovortrag",
                                       "Schlusssaldo",
                                       {"Datum", "Text", "Belastung", "Gutschrift", "Saldo"},
                                       NumberStyle::german});
     },
     ImportVerdict::safe},
    {"ClosingRowWithTotals",
     [] {
         return balanceRowsInTheTable({"Opening Balance", "Closing Balance", kEnglishHeadings,
                                       NumberStyle::english, false, true});
     },
     ImportVerdict::safe},
    {"CurrentAndSavingsAccounts",
     [] {
         return twoAccounts({"Opening Balance", "Closing Balance", kEnglishHeadings}, false);
     },
     ImportVerdict::safe},
    {"TwoAccountsOnOnePage",
     [] {
         return twoAccounts({"Saldo anterior",
                             "Saldo final",
                             {"Data", "Historico", "Debito", "Credito", "Saldo"},
                             NumberStyle::german},
                            true);
     },
     ImportVerdict::safe},
    {"TwoAccountsOpeningInTheMoneyColumn",
     [] {
         return twoAccounts({"Alter Kontostand",
                             "Neuer Kontostand",
                             {"Datum", "Text", "Soll", "Haben", "Saldo"},
                             NumberStyle::german,
                             true},
                            false);
     },
     ImportVerdict::safe},
    {"SpanishBalanceCarriedInTheMoneyColumn",
     [] {
         return carriedOverInTheMoneyColumn({"Saldo anterior",
                                             "Saldo final",
                                             {"Fecha", "Concepto", "Cargos", "Abonos", "Saldo"},
                                             NumberStyle::german,
                                             true},
                                            "SUMA Y SIGUE", "SUMA ANTERIOR");
     },
     ImportVerdict::safe},
    {"PortugueseBalanceCarriedInTheMoneyColumn",
     [] {
         return carriedOverInTheMoneyColumn({"Saldo anterior",
                                             "Saldo final",
                                             {"Data", "Historico", "Debito", "Credito", "Saldo"},
                                             NumberStyle::german,
                                             true},
                                            "A transportar", "Saldo transportado");
     },
     ImportVerdict::safe},
    {"CardWithInstalmentsToCome",
     [] {
         return cardWithInstalmentsToCome("Next invoices", {"Date", "Description", "Amount"});
     },
     ImportVerdict::checkRows},
    {"CardWithFutureInstalmentsInPortuguese",
     [] {
         return cardWithInstalmentsToCome("Compras parceladas - proximas faturas",
                                          {"Data", "Descricao", "Valor"});
     },
     ImportVerdict::checkRows},
    {"WorkedExample",
     [] { return workedExampleAfterTheTransactions("Example: what an overdraft costs"); },
     ImportVerdict::safe},
    {"WorkedExampleInGerman",
     [] { return workedExampleAfterTheTransactions("Beispiel: Kosten einer Kontoueberziehung"); },
     ImportVerdict::safe},
};

void PrintTo(const PrintedLayoutCase& layoutCase, std::ostream* out) {
    *out << layoutCase.name;
}

fs::path writeStatement(const LaidOutStatement& statement, std::string_view name) {
    const fs::path folder = fs::path(VX_TEST_OUTPUT_DIR) / "layouts";
    fs::create_directories(folder);
    const fs::path file = folder / (std::string(name) + ".pdf");
    std::ofstream(file, std::ios::binary) << StatementPdf::write(statement);
    return file;
}

class StatementLayouts : public ::testing::TestWithParam<PrintedLayoutCase> {};

// Every transaction read comes out as printed, in the order printed: its
// date, description, amount and balance (or none where the row prints none).
// Each account's transactions follow those of the account before, and carry
// their account.
void expectTransactionsAsPrinted(const Built& case_, const StatementAnalysis& analysis) {
    std::vector<LaidOutStatement> accounts{case_.statement};
    std::vector<std::vector<year_month_day>> days{case_.days};
    for (std::size_t k = 0; k < case_.statement.furtherAccounts.size(); ++k) {
        accounts.push_back(StatementPdf::furtherAccountStatement(case_.statement, k));
        days.push_back(case_.furtherDays.at(k));
    }
    std::size_t expected = 0;
    for (const auto& account : accounts)
        expected += account.entries.size();
    const auto rows = TransactionExport::exportedTransactions(analysis);
    ASSERT_EQ(rows.size(), expected);
    std::size_t i = 0;
    for (std::size_t k = 0; k < accounts.size(); ++k) {
        const LaidOutStatement& statement = accounts[k];
        const auto balances = StatementPdf::runningBalances(statement);
        for (std::size_t e = 0; e < statement.entries.size(); ++e, ++i) {
            SCOPED_TRACE(::testing::Message()
                         << "transaction " << i << " " << statement.entries[e].description);
            const Entry& entry = statement.entries[e];
            const auto& row = rows[i];
            const year_month_day day = days[k][e];
            ASSERT_TRUE(row.date);
            const auto date =
                StatementDate::parseStatementDate(*row.date, analysis.monthFirst, std::nullopt);
            ASSERT_TRUE(date) << *row.date;
            EXPECT_EQ(date->year, static_cast<int>(day.year())) << *row.date;
            EXPECT_EQ(date->month, static_cast<int>(static_cast<unsigned>(day.month())));
            EXPECT_EQ(date->day, static_cast<int>(static_cast<unsigned>(day.day())));
            std::string description = entry.description;
            for (const auto& place : entry.locations)
                description += " " + place;
            EXPECT_EQ(row.description, description);
            EXPECT_EQ(std::llround(row.amount * 100), entry.amountCents);
            if (StatementPdf::printsBalance(statement, e)) {
                ASSERT_TRUE(row.balance);
                EXPECT_EQ(std::llround(*row.balance * 100), balances[e]);
            } else {
                EXPECT_FALSE(row.balance);
            }
            EXPECT_EQ(analysis.summary.transactions.at(i).account, static_cast<int>(k));
        }
    }
}

TEST_P(StatementLayouts, ReadEveryTransactionAsPrinted) {
    const Built case_ = GetParam().build();
    const fs::path file = writeStatement(case_.statement, GetParam().name);
    const ExtractionResult result = extractdriver::pipelineSeams().extract(file, {});
    const StatementAnalysis analysis =
        StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
    expectTransactionsAsPrinted(case_, analysis);
    std::string reasons;
    for (const auto& reason : analysis.verification.reasons)
        reasons += reason + "\n";
    EXPECT_EQ(toRaw(analysis.verdict()), toRaw(GetParam().verdict)) << reasons;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, StatementLayouts, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages printed two-up with the date on a day's first entry only, the right
// page starting in the middle of a day: its first entries take the left
// page's last date.
TEST(StatementLayoutsTwoUp, ARightPageStartingMidDayTakesTheLeftPagesDate) {
    // Two or three entries a day, eight on the left page and six on the right.
    Built case_ = twoUpSheets(8);
    case_.statement.layout.dateOncePerDay = true;
    case_.statement.entries.resize(14);
    case_.days.resize(14);
    const fs::path file = writeStatement(case_.statement, "TwoUpSheetDatedOncePerDay");
    const auto analyse = [&] {
        const ExtractionResult result = extractdriver::pipelineSeams().extract(file, {});
        return StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
    };
    expectTransactionsAsPrinted(case_, analyse());

    const auto undated = RuleSwitch::withRulesOff(RuleSet{Rule::sideBySideTables}, [&] {
        return TransactionExport::exportedTransactions(analyse());
    });
    EXPECT_LT(std::count_if(undated.begin(), undated.end(),
                            [](const auto& row) { return row.date.has_value(); }),
              14);
}

// The card detail over several pages, read from its file: every row of both
// card members read once, dated, on the page of its date and amount, with the
// card's signs (charges out, the payment and the credit in), its second line
// joined to its description and never a row of its own, nor a section's
// heading or a card member's card number after the last row above it.
StatementAnalysis expectEveryRowOfTheCardDetail(const Built& case_, std::string_view name) {
    const fs::path file = writeStatement(case_.statement, name);
    const ExtractionResult result = extractdriver::pipelineSeams().extract(file, {});
    StatementAnalysis analysis =
        StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
    const auto rows = TransactionExport::exportedTransactions(analysis);
    const auto& entries = case_.statement.entries;
    const auto pages = StatementPdf::cardDetailEntryPages(case_.statement);
    EXPECT_EQ(rows.size(), entries.size());
    for (std::size_t i = 0; i < std::min(rows.size(), entries.size()); ++i) {
        SCOPED_TRACE(::testing::Message() << "transaction " << i << " " << entries[i].description);
        EXPECT_EQ(rows[i].page, pages[i].first);
        EXPECT_EQ(std::llround(rows[i].amount * 100), entries[i].amountCents);
        auto pieces = entries[i].locations;
        pieces.push_back(entries[i].description);
        pieces.push_back(entries[i].secondLine);
        for (const auto& piece : pieces)
            EXPECT_NE(rows[i].description.find(piece), std::string::npos) << rows[i].description;
        for (const auto& member : case_.statement.layout.cardDetail->members)
            EXPECT_EQ(rows[i].description.find(member.cardEnding), std::string::npos)
                << rows[i].description;
        for (const std::string heading : {"Credits", "Fees", "Interest", "Total"})
            EXPECT_EQ(rows[i].description.find(heading), std::string::npos) << rows[i].description;
        if (!rows[i].date) {
            ADD_FAILURE() << "no date";
            continue;
        }
        const auto date =
            StatementDate::parseStatementDate(*rows[i].date, analysis.monthFirst, std::nullopt);
        if (!date) {
            ADD_FAILURE() << *rows[i].date;
            continue;
        }
        EXPECT_EQ(date->year, static_cast<int>(case_.days[i].year()));
        EXPECT_EQ(date->month, static_cast<int>(static_cast<unsigned>(case_.days[i].month())));
        EXPECT_EQ(date->day, static_cast<int>(static_cast<unsigned>(case_.days[i].day())));
    }
    return analysis;
}

// The summary on the first page, off by a sum the rows cannot show, keeps
// the verdict from `safe` without losing a row.
TEST(StatementLayoutsCardDetail, EveryRowOfEachCardMemberReadWithTheCardSigns) {
    for (const std::int64_t summaryOff : {std::int64_t{0}, std::int64_t{-123'456}}) {
        SCOPED_TRACE(::testing::Message() << "summary off by " << summaryOff);
        const auto analysis = expectEveryRowOfTheCardDetail(cardDetailOverPages(summaryOff),
                                                            summaryOff ? "CardDetailSummaryOff"
                                                                       : "CardDetailOverPages");
        EXPECT_NE(toRaw(analysis.verdict()), toRaw(ImportVerdict::safe));
    }
}

// Pages that end after an entry's first line: its second line opens the next
// page under the amount heading printed again, and is read with the row on
// the page before, once.
TEST(StatementLayoutsCardDetail, ARowSplitByAPageBreakIsOneRowOnThePageOfItsDate) {
    const Built case_ = cardDetailOverPages(0, true);
    const auto pages = StatementPdf::cardDetailEntryPages(case_.statement);
    ASSERT_TRUE(std::any_of(pages.begin(), pages.end(),
                            [](const auto& page) { return page.first != page.second; }));
    expectEveryRowOfTheCardDetail(case_, "CardDetailRowsSplit");
}

// ---- Several statements in one file ------------------------------------------

// One month of a current account with its own summary box, `count` payments
// spread over the month, opening at `openingCents`.
Built monthOfAnAccount(year_month_day first, std::int64_t openingCents, int count,
                       const std::string& accountNumber = "31926819") {
    LaidOutStatement statement = currentAccount();
    statement.accountNumber = accountNumber;
    statement.openingCents = openingCents;
    const year_month_day last{sys_days{first + months{1}} - days{1}};
    statement.periodText =
        printed(first, DateStyle::dayMonthYear) + " to " + printed(last, DateStyle::dayMonthYear);
    statement.layout.summary = {{"Opening balance", SummaryFigure::opening},
                                {"Money in", SummaryFigure::moneyIn},
                                {"Money out", SummaryFigure::moneyOut},
                                {"Closing balance", SummaryFigure::closing}};
    const auto pool = currentAccountItems();
    std::vector<Item> items;
    const int spread = static_cast<int>(static_cast<unsigned>(last.day())) - 1;
    for (int i = 0; i < count; ++i) {
        Item item = pool[static_cast<std::size_t>(i) % pool.size()];
        item.day = i * spread / count;
        items.push_back(item);
    }
    return built(statement, first, DateStyle::dayMonthYear, items);
}

// Each month opens at the closing of the month before.
std::vector<Built> consecutiveMonths(const std::vector<int>& counts) {
    std::vector<Built> months;
    year_month_day first = 2026y / February / 1;
    std::int64_t opening = 152'345;
    for (const int count : counts) {
        months.push_back(monthOfAnAccount(first, opening, count));
        opening = StatementPdf::closingCents(months.back().statement);
        first = year_month_day{first + std::chrono::months{1}};
    }
    return months;
}

std::vector<Built> accountsOneAfterTheOther() {
    return {monthOfAnAccount(2026y / March / 1, 152'345, 12),
            monthOfAnAccount(2026y / March / 1, 812'450, 6, "55501234")};
}

struct FileCase {
    std::string_view name;
    std::function<std::vector<Built>()> build;
};

void PrintTo(const FileCase& fileCase, std::ostream* out) {
    *out << fileCase.name;
}

StatementAnalysis analysedFile(const std::vector<Built>& statements, std::string_view name) {
    std::vector<LaidOutStatement> laidOut;
    for (const auto& statement : statements)
        laidOut.push_back(statement.statement);
    const fs::path folder = fs::path(VX_TEST_OUTPUT_DIR) / "layouts";
    fs::create_directories(folder);
    const fs::path file = folder / (std::string(name) + ".pdf");
    std::ofstream(file, std::ios::binary) << StatementPdf::write(laidOut);
    const ExtractionResult result = extractdriver::pipelineSeams().extract(file, {});
    return StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
}

std::string reasonsOf(const StatementAnalysis& analysis) {
    std::string reasons;
    for (const auto& reason : analysis.verification.reasons)
        reasons += reason + "\n";
    return reasons;
}

class StatementsInOneFile : public ::testing::TestWithParam<FileCase> {};

// Every statement's rows are read, in order, as printed, and each statement's
// printed figures prove its own rows: nothing is left out and the file is safe.
TEST_P(StatementsInOneFile, AreReadWholeEachByItsOwnFigures) {
    const auto statements = GetParam().build();
    const auto analysis = analysedFile(statements, GetParam().name);
    const auto rows = TransactionExport::exportedTransactions(analysis);
    std::size_t expected = 0;
    for (const auto& statement : statements)
        expected += statement.statement.entries.size();
    ASSERT_EQ(rows.size(), expected) << reasonsOf(analysis);
    std::size_t i = 0;
    for (const auto& statement : statements) {
        const auto balances = StatementPdf::runningBalances(statement.statement);
        for (std::size_t e = 0; e < statement.statement.entries.size(); ++e, ++i) {
            SCOPED_TRACE(::testing::Message() << "transaction " << i);
            const Entry& entry = statement.statement.entries[e];
            EXPECT_EQ(rows[i].description, entry.description);
            EXPECT_EQ(std::llround(rows[i].amount * 100), entry.amountCents);
            ASSERT_TRUE(rows[i].balance);
            EXPECT_EQ(std::llround(*rows[i].balance * 100), balances[e]);
            const year_month_day day = statement.days[e];
            ASSERT_TRUE(rows[i].date);
            const auto date = StatementDate::parseStatementDate(*rows[i].date, false, std::nullopt);
            ASSERT_TRUE(date) << *rows[i].date;
            EXPECT_EQ(date->month, static_cast<int>(static_cast<unsigned>(day.month())));
            EXPECT_EQ(date->day, static_cast<int>(static_cast<unsigned>(day.day())));
        }
    }
    EXPECT_TRUE(analysis.leftOutRows.empty());
    EXPECT_EQ(toRaw(analysis.verdict()), toRaw(ImportVerdict::safe)) << reasonsOf(analysis);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, StatementsInOneFile,
                         ::testing::Values(FileCase{"TwoMonths",
                                                    [] {
                                                        return consecutiveMonths({18, 8});
                                                    }},
                                           FileCase{"ThreeMonths",
                                                    [] {
                                                        return consecutiveMonths({10, 16, 9});
                                                    }},
                                           FileCase{"TwoAccounts", accountsOneAfterTheOther}),
                         [](const auto& info) { return std::string(info.param.name); });

// A dated list after the transactions that the printed figures leave out is
// left out only under a heading that names it as no transaction of the
// statement; without one its rows stay in, and the verdict asks for them to
// be confirmed.
TEST(StatementLayoutsListsApart, LeaveOutOnlyAListTheirHeadingNames) {
    const std::vector<std::string> headings{"Date", "Description", "Amount"};
    const Built named = cardWithInstalmentsToCome("Next invoices", headings);
    const auto apart = analysedFile({named}, "ListApart");
    EXPECT_EQ(apart.summary.transactions.size(), named.statement.entries.size())
        << reasonsOf(apart);
    const auto leftOut = TransactionExport::exportedLeftOutRows(apart);
    ASSERT_EQ(leftOut.size(), 4U) << reasonsOf(apart);
    EXPECT_EQ(leftOut.front().description, "SOFA WORLD 4/10");
    for (const auto& row : leftOut)
        EXPECT_EQ(row.flags, std::vector<std::string>{std::string(TransactionExport::leftOutFlag)});

    const Built plain = cardWithInstalmentsToCome("Further details", headings);
    const auto kept = analysedFile({plain}, "ListKept");
    EXPECT_EQ(kept.summary.transactions.size(), plain.statement.entries.size() + 4)
        << reasonsOf(kept);
    EXPECT_TRUE(kept.leftOutRows.empty());
    EXPECT_LE(kept.verdict(), ImportVerdict::checkRows);
    EXPECT_NE(reasonsOf(kept).find("the rows stay in"), std::string::npos) << reasonsOf(kept);
}

// With the last page's lone transaction left unread, every balance read still links to the row
// before it; only the closing balance printed in the summary shows that a row is missing.
TEST(StatementLayoutsVerdict, RowsThatStopShortOfThePrintedClosingAreNeverSafe) {
    const fs::path file = writeStatement(oneTransactionOnTheLastPage().statement, "StopsShort");
    const auto analysis = RuleSwitch::withRulesOff(RuleSet{Rule::headedShortTransactionTable}, [&] {
        const ExtractionResult result = extractdriver::pipelineSeams().extract(file, {});
        return StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
    });
    const auto rows = TransactionExport::exportedTransactions(analysis);
    ASSERT_EQ(rows.size(), oneTransactionOnTheLastPage().statement.entries.size() - 1);
    EXPECT_NE(toRaw(analysis.verdict()), toRaw(ImportVerdict::safe));
}

} // namespace
} // namespace vx
