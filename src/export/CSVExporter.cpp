/*
 * Joins quoted fields into rows; the quoting is given the separator too, so it can follow
 * whichever one is set.
 */
#include "export/CSVExporter.h"

#include "core/CSVQuote.h"

namespace vx {

std::string CSVExporter::csvText(const ExtractedTable& table) const {
    std::string csv;
    for (const auto& row : table.textGrid()) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                csv += separator;
            csv += CSVQuote::quoteField(row[c], separator);
        }
        csv += lineEnding;
    }
    return csv;
}

} // namespace vx
