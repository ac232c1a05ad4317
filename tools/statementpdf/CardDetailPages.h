#pragma once

// The writer of a card statement whose detail runs over several pages
// (Layout::cardDetail), apart from the column layouts the other statements use.

#include <string>
#include <utility>
#include <vector>

#include "statementpdf/StatementLayouts.h"

namespace vx::StatementPdf::detail {

// The PDF file. Throws InvalidStatement when a member index is out of range
// or an entry does not fit a page.
std::string writeCardDetail(const LaidOutStatement& statement);

std::vector<std::pair<int, int>> cardDetailEntryPages(const LaidOutStatement& statement);

} // namespace vx::StatementPdf::detail
