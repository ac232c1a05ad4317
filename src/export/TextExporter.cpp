/*
 * Builds the text in one pass over the table's text grid, with a tab before every cell but a row's
 * first.
 */
#include "export/TextExporter.h"

namespace vx::TextExporter {

std::string tsvText(const ExtractedTable& table) {
    std::string tsv;
    for (const auto& row : table.textGrid()) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                tsv.push_back('\t');
            tsv += row[c];
        }
        tsv.push_back('\n');
    }
    return tsv;
}

} // namespace vx::TextExporter
