#pragma once

// The verifier's own row passes. It reads the tables again the way the
// extractor read them (its working copy, with stacked money cells split), and
// finds the transactions whose date or description is printed on another line
// than their amounts: the sign of a transaction stitched together from the
// wrong lines.
//
// The working copy is unstacked while Rule::verifierUnstack is on and, per
// table, Rule::unstackRows; descriptions wrapped around the amount line count
// as aligned while Rule::wrappedRowAlignment is on.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/StatementColumnLayout.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementVerifier {

// One table as the verifier reads it: the layout the extractor used, and the
// rows the transactions' row indices point at. Only a table whose stacked
// money cells are split is copied; any other is read where it is, in the list
// the working tables were made from, which must outlive them.
struct WorkingTable {
    const ExtractedTable* read = nullptr;
    std::optional<ExtractedTable> unstacked;
    std::optional<StatementExtractor::StatementLayout> layout;

    const ExtractedTable& table() const { return unstacked ? *unstacked : *read; }
};

// The table with its stacked money cells split, when it has a layout, both
// unstacking switches are on for it and some cell is split; nothing
// otherwise, and the table is read as it is.
std::optional<ExtractedTable>
unstackedCopy(const ExtractedTable& table,
              const std::optional<StatementExtractor::StatementLayout>& layout);

// Every table's working form by id; of two tables with one id the first wins.
// The result refers to `tables`.
std::unordered_map<Uuid, WorkingTable> workingTables(const std::vector<ExtractedTable>& tables);

// The amounts a row prints: each cell text, then each of its space-separated
// words, read with the table's thousands convention.
std::vector<double> amountsPrintedInRow(const std::vector<Cell>& cells, bool dotThousands);

// Whether some amount the row prints (as above) has the magnitude of `amount`,
// to within half a cent.
bool rowPrintsAmount(const std::vector<Cell>& cells, double amount, bool dotThousands);

// Indices (ascending, each once) of the transactions whose row prints their
// amount but whose date or description stands on another line. Rows whose
// amount is not printed on their own line are never flagged.
std::vector<int> findMisalignedRows(const std::vector<StatementTransaction>& transactions,
                                    const std::vector<ExtractedTable>& tables, bool monthFirst,
                                    const std::optional<StatementDate::Period>& period);

// The name the verdict's row flags use for the same pass.
inline std::vector<int> rowAlignmentCheck(const std::vector<StatementTransaction>& transactions,
                                          const std::vector<ExtractedTable>& tables,
                                          bool monthFirst,
                                          const std::optional<StatementDate::Period>& period) {
    return findMisalignedRows(transactions, tables, monthFirst, period);
}

// Whether a statement writes its numeric dates month first (true), day first
// (false) or leaves it open; the date-order vote under the name the statement
// analysis asks by.
std::optional<bool> inferMonthFirst(const std::vector<std::string>& texts, int minimumVotes);

} // namespace vx::StatementVerifier
