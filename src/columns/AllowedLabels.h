#pragma once

// Before anybody is asked what a column holds, its body cells already rule
// most labels out: a column of dates cannot be a balance, a column of words
// cannot be a debit.

#include <set>

#include "columns/ColumnRoleQuestion.h"
#include "core/Table.h"

namespace vx::ColumnRoleQuestion {

// The labels the value kinds of the column's body cells (rows after the header
// rows) admit; all ten when the body has no filled cell. The column index must
// be valid in every row.
std::set<Label> allowedLabels(const ExtractedTable& table, int column, int headerRowCount);

// The column's allowed labels condensed into the kind of question to ask.
Kind columnKind(const ExtractedTable& table, int column, int headerRowCount);

} // namespace vx::ColumnRoleQuestion
