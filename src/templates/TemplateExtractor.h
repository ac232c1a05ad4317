#pragma once

// Reads a bank statement by a matched statement template: walks the text lines
// of every page from top to bottom, gives each line one kind (column header,
// balance, skipped, section heading, total, continuation, transaction row) and
// builds the statement's tables, transactions, balances, printed totals and
// the checks the template gate judges the reading by. Pure: keeps nothing
// between calls, writes no log and throws nothing. A page that does not fit
// the template gives no reading at all.
//
// Its rules are asked at every decision, not once per reading.

#include <optional>
#include <vector>

#include "core/Document.h"
#include "templates/StatementTemplate.h"
#include "templates/TemplateExtractionResult.h"

namespace vx::TemplateExtractor {

// Only each page's fragments are read; a page's number in the result is its
// position in the list, counted from 0.
std::optional<TemplateExtractionResult>
extractWithTemplate(const std::vector<Page>& pages, const StatementTemplate& statementTemplate,
                    const std::optional<DocumentMetadata>& metadata) noexcept;

std::optional<TemplateExtractionResult>
extractDocumentWithTemplate(const Document& document,
                            const StatementTemplate& statementTemplate) noexcept;

} // namespace vx::TemplateExtractor
