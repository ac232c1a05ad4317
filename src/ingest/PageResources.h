#pragma once

// The resource dictionary that applies to a page: its own, or the nearest one
// it inherits from the page tree.

#include "platform/pdf/PdfDocument.h"

namespace vx::ingest {

pdf::PdfObject pageResources(const pdf::PdfPage& page);

} // namespace vx::ingest
