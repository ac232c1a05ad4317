#pragma once

// Turns the role-labelled tables of one statement into its transactions: each
// row is read as a transaction, a continuation of the previous description, an
// opening or closing balance line, or nothing; money cells are signed by their
// columns, an indicator column or the card convention; then the balance chain
// is checked and repaired over the finished list (SummaryCompletion.h).
//
// An undated line at the running balance whose misread words still hold a
// balance word carries the balance (Rule::provedCarryLines); a balance line
// without an amount takes the amount standing alone on the row below
// (Rule::balanceAmountBelow). Of two date columns, the one headed as the
// transaction's own date gives the row's date, not the one headed as the day
// it was posted, booked or valued (Rule::transactionDateColumn); words a
// printer cut at the description column's edge join again
// (Rule::cutWordWraps, WrappedDescriptions.h).
//
// A statement may hold several accounts, each printed with its own opening,
// rows and closing. The rows of a table under a new account's heading (the
// account-start tables) start the next account; so does a line that opens an
// account's balances where the account being read closed with its last row
// and the figure is not the one it closed at ("Opening balance 8,000.00"
// after "Closing balance 2,824.33"; Rule::openingStartsAccount). Each
// transaction carries its account, and each account its own opening and
// closing balance.

#include <optional>
#include <string_view>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "statement/BalanceChainRepair.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementExtractor {

// cardSignConvention: the statement is a card statement, on which a purchase is
// printed as a positive amount. monthFirst orders numeric dates when yearless
// dates are completed from statementPeriod. dotThousands, when given, is the
// decimal mark of every table ("." grouping thousands); otherwise each table's
// own texts settle it.
StatementSummary
extractTransactions(const std::vector<ExtractedTable>& tables, bool cardSignConvention,
                    const AccountStartTables& accountStartTables,
                    const std::optional<StatementDate::FoundPeriod>& statementPeriod,
                    bool monthFirst, std::optional<bool> dotThousands = std::nullopt);

// The value of a printed amount-column reading. Under the card convention a
// value is negated unless its text fixes the sign itself with a credit or debit
// marker ("1,001.92 CR" is money in on a card statement as anywhere else);
// minus signs and parentheses are relative to the column and are negated.
double signedAmountColumnValue(std::string_view printed, double value, bool cardSignConvention);

} // namespace vx::StatementExtractor
