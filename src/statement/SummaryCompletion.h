#pragma once

// The tail of transaction extraction: once every row has been read, the
// balance-chain passes run over the finished list, the chain is counted, the
// statement is reconciled from its opening to its closing balance, readings
// nobody confirmed are listed and yearless dates take their year from the
// statement period.
//
// A day-first date a scan read with a comma or space for a point is written
// with points (Rule::scannedDatePoints).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "statement/BalanceChainRepair.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementExtractor {

// A date whose marks a recogniser misread ("07107" for "07/07", "21 /07") is
// written in the shape of the statement's other dates where the dates around
// it prove that reading (Rule::ocrDateMarks).

// What the row-by-row reading of a statement's tables leaves behind.
struct ExtractionRun {
    std::vector<StatementTransaction> transactions;
    // The balances of the account being read; those of the accounts read
    // before it, in order, are in finishedAccounts.
    std::optional<double> openingBalance;
    std::optional<double> closingBalance;
    std::vector<AccountBalances> finishedAccounts;
    int accountFirst = 0; // the first transaction of the account being read
    // The number of transactions read when the closing balance was: a closing
    // read after the last transaction closes the account.
    std::size_t closingAfter = 0;
    // A next account whose first transaction is still to come, with the
    // opening balance its lines printed so far.
    struct PendingAccount {
        std::optional<double> opening;
    };
    std::optional<PendingAccount> pendingAccount;
    bool closingPending = false;     // a carried-forward closing a later transaction withdraws
    bool continuationClosed = false; // a total stands between the last transaction and here
    SourceColumnsByRow sourceColumns;
    CandidatesByRow amountCandidates;
    CandidatesByRow balanceCandidates;
    std::vector<UnreadAmount> unreadAmounts; // ascending by index
    // Amounts whose debit letter a scan read as a digit, as read with the letter:
    // repairs once the statement reconciles from its opening to its closing balance.
    std::vector<ChainRepair> letterReadings;
    // The opening balance line's figure read with the decimal mark a scan lost;
    // it becomes the opening balance only where a carry line or the closing
    // balance proves it.
    std::optional<double> unreadOpening;
    std::vector<Uuid> repeatedListings; // later tables that list earlier transactions again
    int repeatedListingRows = 0;
    std::optional<ColumnRole> section; // the direction the last section heading gave
    // A balance line read with no amount on its own row ("Neuer Kontostand vom
    // 30.06.2023"), whose amount a slanted page may have set on the row below.
    struct ValuelessBalanceLine {
        Uuid table;
        int row = 0;
        std::string text; // lower-cased
    };
    std::optional<ValuelessBalanceLine> valuelessBalanceLine;
    // Where the last transaction's description ends: the cell of its last line.
    struct DescriptionEnd {
        Uuid table;
        int row = 0;
        int column = 0;
    };
    std::optional<DescriptionEnd> descriptionEnd;
    // The text the last transaction's description takes from the columns after
    // its first, and where the first column's text ends: a line wrapped under
    // the first column joins it there, before the columns to its right
    // (Rule::continuationBeforeLaterColumns).
    struct LaterColumnsText {
        DescriptionEnd firstColumnEnd;
        std::string text;
    };
    std::optional<LaterColumnsText> laterColumnsText;
};

// The sum of the transactions' amounts.
double amountSum(const std::vector<StatementTransaction>& transactions);

// The sum of the positive amounts (money in) and of the magnitudes of the
// negative ones (money out), each added in row order.
struct MoneySums {
    double in = 0;
    double out = 0;
};
MoneySums moneySums(const std::vector<StatementTransaction>& transactions);

// The sum of the amounts of the account being read.
double accountAmountSum(const ExtractionRun& run);

// Whether the account being read has no transaction yet, or a next account
// waits for its first one.
bool accountIsEmpty(const ExtractionRun& run);

// Closes the account being read and opens the pending one: balances, section
// and continuation state start afresh, the opening from the pending account.
void startAccount(ExtractionRun& run);

// A table as every statement pass reads it: unstacked when Rule::unstackRows is on
// for it, with its layout's roles, header rows and thousands convention: the
// one its own texts settle, or `dotThousands` when the caller settled the
// decimal mark for the whole statement. Nothing for a table that has no
// statement layout. The entry reads `table`, which must outlive it.
std::optional<StatementTableEntry>
prepareTableEntry(const ExtractedTable& table, std::optional<bool> dotThousands = std::nullopt);

// One entry per table that has a layout, in table order; the entries read
// `tables`, which must outlive them.
std::vector<StatementTableEntry> statementTableEntries(const std::vector<ExtractedTable>& tables);

// Runs the chain passes over the run's transactions (changing them in place)
// and builds the summary; `entries` are the tables' entries, in table order.
StatementSummary completeSummary(ExtractionRun run, const std::vector<StatementTableEntry>& entries,
                                 bool cardSignConvention,
                                 const AccountStartTables& accountStartTables,
                                 const std::optional<StatementDate::FoundPeriod>& statementPeriod,
                                 bool monthFirst);

} // namespace vx::StatementExtractor
