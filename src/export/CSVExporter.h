#pragma once

#include <string>

#include "core/Table.h"

namespace vx {

// Comma-separated values (or any separator) with quoting where a field needs it.
struct CSVExporter {
    std::string separator = ",";
    std::string lineEnding = "\r\n";

    // One line per row, each ended by the line ending; rows keep their own
    // cell counts. A table without rows gives the empty text.
    std::string csvText(const ExtractedTable& table) const;
};

} // namespace vx
