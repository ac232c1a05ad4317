#pragma once

// Two tests the template reader asks of a line before it becomes a row: is it
// the column-header line, and does it only continue the description of the
// row before.
//
// With Rule::templateHeaderWordRuns a header label may span up to six fragments
// instead of three.

#include <optional>
#include <vector>

#include "core/Table.h"
#include "templates/StatementTemplate.h"

namespace vx::TemplateExtractor {

// True when every header-signature word, or else every column name, is found
// on the line (case ignored, a plural "s" allowed) above its column.
bool isTemplateColumnHeaderLine(const std::vector<TextFragment>& line,
                                const StatementTemplate& statementTemplate,
                                const std::vector<TemplateColumn>& columns);

// `indentReference`: the left edge of the previous row's description, for
// the indentation rule.
bool isTemplateContinuationRow(const std::vector<Cell>& cells,
                               const std::vector<TemplateColumn>& columns, RowContinuationRule rule,
                               std::optional<double> indentReference);

} // namespace vx::TemplateExtractor
