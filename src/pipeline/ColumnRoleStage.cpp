#include "pipeline/ColumnRoleStage.h"

namespace vx::ColumnRoleStage {

bool qualifies(const ExtractedTable& table) {
    return table.columnCount() >= 2 && table.rowCount() - table.headerRowCount >= 3 &&
           table.columnRoles.has_value();
}

void classifyColumnRoles(std::vector<Page>&, const std::optional<DocumentType>&,
                         const ExtractionPipeline&, std::stop_token) {}

} // namespace vx::ColumnRoleStage
