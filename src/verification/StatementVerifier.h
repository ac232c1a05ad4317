#pragma once

// The statement check: whether each row's balance follows from the row before,
// which rows print no balance or no date, whether the dates run in one order
// within the statement period, whether the amounts reconcile, which values were
// repaired or could not be read, and, without a running balance, whether the
// printed totals match. From what it finds it decides the import verdict.
//
// Most of the verification rules come in as VerifierRules, read once per
// check (currentVerifierRules); the row passes ask theirs themselves.

#include <optional>
#include <unordered_set>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "verification/StatementVerification.h"

namespace vx::StatementVerifier {

// Checks one reading of a statement. `tables` are the tables of the document or
// reading, in page order; the transactions' tables are among them.
// `accountStartTables` are the tables above which a new account is printed;
// `unusedLineCount` is how many text lines outside the tables read like a
// transaction (0 when the caller did not look). `rules` must be built with
// currentVerifierRules() right before the call. Pure; never fails or throws.
StatementVerification verifyStatement(const StatementSummary& summary,
                                      const std::vector<ExtractedTable>& tables, bool monthFirst,
                                      const std::optional<PrintedTotals>& totals,
                                      const std::unordered_set<Uuid>& accountStartTables,
                                      int unusedLineCount,
                                      const std::optional<StatementDate::Period>& period,
                                      bool cardConvention, const VerifierRules& rules);

} // namespace vx::StatementVerifier
