#pragma once

// The TrueType files embedded for text beyond ASCII (fonts/, made by
// fonts/make-subsets.sh), built into the library.

#include <string_view>

#include "statementpdf/PdfText.h"

namespace vx::StatementPdf::detail {

std::string_view embeddedFont(Face face);

} // namespace vx::StatementPdf::detail
