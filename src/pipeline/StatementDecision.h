#pragma once

// Tables with a date, a running balance and a money column are what a bank
// statement is made of: that evidence may promote the document to a bank
// statement, or let an undecided document count as one, before the statement
// rules run over its tables.

#include <vector>

#include "core/Document.h"
#include "pipeline/AssemblyQuestions.h"
#include "pipeline/PipelineOptions.h"

namespace vx::StatementDecision {

// Some table has date, balance and a debit, credit or amount role.
bool hasStatementRoleTable(const std::vector<Page>& pages);
// Such a table with at least three rows below its header rows.
bool hasStatementRoleTableWithBody(const std::vector<Page>& pages);

// May set `kind.documentType` to bank statement and, for a statement with
// `options.carryForwardDates` on, carries its dates down
// (StatementRules::carryDatesDown), every table in place. Before that, the tables of a
// statement or of an undecided document that print a transaction's amounts on
// its last line get one row per transaction. Hands out the "docType" (when the
// roles settled the kind) and "dateCarry" trace records.
void decideStatement(std::vector<Page>& pages, AssemblyQuestions::DocumentKind& kind,
                     const PipelineOptions& options);

} // namespace vx::StatementDecision
