#pragma once

// Tables printed without ruling lines, found from where the recognised words
// stand: lines of text whose words fall into the same columns, with white
// space between the columns that stays clear from line to line. A line that
// fills only one column continues the row above it, so a description wrapped
// over several lines stays one cell.

#include <cstddef>
#include <vector>

#include "ocr/DocumentRecognizer.h"

namespace vx::UnruledTables {

struct Options {
    // Lines with words in at least minColumns columns a table needs.
    int minRows = 4;
    int minColumns = 3;
    // Factor of the median word height: a horizontal gap at least this wide
    // parts two columns.
    double columnGap = 0.8;
    // Factor of the median word height: a larger vertical gap between two
    // lines ends a table.
    double lineGap = 2.0;
    // Pages with more words than this are not searched (limit
    // "unruled-table-words"), so that hostile input cannot make the search
    // expensive.
    std::size_t maxWords = 20000;
};

// The unruled tables among `words` (page fractions, top-left origin), top to
// bottom. Words whose flag in `taken` is set (a ruled table holds them) take no
// part. `aspectRatio` is the page's width divided by its height, to compare
// horizontal gaps with word heights. Cells hold their words grouped by line;
// cell boxes tile the table.
std::vector<DocumentObservation::Table> findTables(const std::vector<PositionedWord>& words,
                                                   const std::vector<bool>& taken,
                                                   double aspectRatio, const Options& options = {});

} // namespace vx::UnruledTables
