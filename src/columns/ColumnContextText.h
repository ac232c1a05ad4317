#pragma once
// The context texts put to the on-device model with the column-role, header-row
// and transaction-list questions. The model reads nothing else about the table,
// so every separator, limit and sample choice here shapes its answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "columns/ColumnRoleQuestion.h"
#include "core/Table.h"

namespace vx::ColumnRoleQuestion {

// One column described for the general question: document kind, its own and
// its neighbours' headers, how full it is, which value kind dominates and up to
// `sampleLimit` sample cells, in the layout `style` names. The column must be
// valid in every row and `sampleLimit` at least 1.
std::string columnContextText(const ExtractedTable& table, int column, int headerRowCount,
                              const std::optional<std::string>& documentKind, int sampleLimit,
                              Style style);

// The column's header cells joined, "(none)" when empty, "-" beyond the table's
// edges; at most 24 characters.
std::string columnHeaderText(int column, const ExtractedTable& table, int headerRowCount,
                             const std::vector<std::vector<std::string>>& grid);

// The first four rows, one line each, for the header-rows question.
std::string tablePreviewText(const ExtractedTable& table);
// The document kind and the first five rows, for the transaction-list question.
std::string documentPreviewText(const ExtractedTable& table,
                                const std::optional<std::string>& documentKind);
// "row<n>: " and the cells joined with " | "; cells longer than `cellLimit` − 1
// characters are cut. The previews pass 19 and 17.
std::string previewRowLine(int rowIndex, const std::vector<std::string>& cells, int cellLimit);

// One line of facts about a column for the question by column kind: headers,
// position, fill, for number columns the signs and the row-to-row changes, and
// up to four samples.
std::string describeColumnForQuestion(const ExtractedTable& table, int column, int headerRowCount);
// The column's header cells joined, "none" when empty, "edge" beyond the
// table's edges; at most 20 characters.
std::string kindQuestionHeaderText(int column, const ExtractedTable& table, int headerRowCount,
                                   const std::vector<std::vector<std::string>>& grid);
// The absolute difference between each value and the one before it.
std::vector<double> rowToRowChanges(const std::vector<double>& values);

} // namespace vx::ColumnRoleQuestion
