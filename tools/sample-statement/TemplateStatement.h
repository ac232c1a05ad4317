#pragma once

// A one-page statement laid out the way a statement template describes its
// layout: the template's page size, its anchors where it expects them, its
// column headings at its header line and a few transactions in its columns,
// dates and numbers, with a balance on every row. A statement that template
// reads, to check the program's reading by a shipped template.

#include <string>

#include "templates/StatementTemplate.h"

namespace vx::TemplateStatement {

// The PDF file. Throws vx::Error for a layout it cannot write.
std::string write(const StatementTemplate& statementTemplate);

} // namespace vx::TemplateStatement
