#pragma once

// Decides the column roles of every sizeable table once more, with the whole
// table in view: the earlier guesses, the balance judge and, when a model is
// loaded, the column-role classifier, combined as the options' mode says.

#include <optional>
#include <stop_token>
#include <vector>

#include "core/Document.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx::ColumnRoleStage {

// At least two columns, three rows below the header rows and roles present.
bool qualifies(const ExtractedTable& table);

// Replaces the roles of qualifying tables in place; hands out the "columnRoles"
// trace record when the options carry a callback. Model failures fall back per
// table; throws Cancelled before pages and tables.
void classifyColumnRoles(std::vector<Page>& pages, const std::optional<DocumentType>& documentType,
                         const ExtractionPipeline& pipeline, std::stop_token stop = {});

} // namespace vx::ColumnRoleStage
